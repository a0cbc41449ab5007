#pragma once
// GPX 1.1 of a track's points: time, position, elevation, satellites and
// HDOP where known, and the recorded speed and course in the track point
// extension riders' tools read. Points without a position are left out.
#include "model/gps_point.h"

#include <string>
#include <vector>

namespace zr45 {

// The whole document; creator names the program that writes it, src (when
// not empty) the logger that recorded the track.
std::string gpx_document(const std::vector<GpsPoint>& points, const std::string& creator, const std::string& name,
                         const std::string& src = {});

}  // namespace zr45
