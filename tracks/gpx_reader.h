#pragma once
// GPX 1.0 and 1.1: the points of every track (trkpt), read with libxml2's
// streaming reader. A point's recorded speed is GPX 1.0's <speed> or a
// "speed" element in a GPX 1.1 extension (metres per second either way).
#include "tracks/track_file.h"

namespace zr45 {

// A GPX document's track points, with the waypoints and route points it
// holds beside them (which a file without track points names). read.ok is
// false only for a document that is no GPX at all; a document that breaks
// off keeps the points before the break and says where it broke (read.note).
struct GpxContents {
    TrackRead read;
    size_t waypoints = 0;
    size_t route_points = 0;
};
GpxContents read_gpx(const std::string& path, const std::string& bytes);

class GpxReader final : public TrackReader {
public:
    bool recognises(std::string_view head) const override;
    TrackRead read(const std::string& path, const std::string& bytes) const override;
};

}  // namespace zr45
