#pragma once
// GPX 1.0 and 1.1: the points of every track (trkpt), read with libxml2's
// streaming reader. A point's recorded speed is GPX 1.0's <speed> or a
// "speed" element in a GPX 1.1 extension (metres per second either way).
#include "tracks/track_file.h"

namespace zr45 {

class GpxReader final : public TrackReader {
public:
    bool recognises(std::string_view head) const override;
    TrackRead read(const std::string& path, const std::string& bytes) const override;
};

}  // namespace zr45
