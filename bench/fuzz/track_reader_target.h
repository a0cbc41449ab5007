#pragma once
// What a track file of another logger is put through, as one fuzz input:
// its reader, the speeds and courses from positions, the sessions and the
// speed results of each.
#include "analysis/log_sessions.h"
#include "tracks/track_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr45::fuzz {

inline void read_and_analyse(const TrackReader& reader, const uint8_t* data, size_t size)
{
    TrackRead read = reader.read("fuzz", std::string(reinterpret_cast<const char*>(data), size));
    if (!read.ok)
        return;
    fill_from_positions(read.file.points, kPauseSeconds);
    const std::vector<GpsPoint>& points = read.file.points;
    for (const RecordSpan& span : cut_sessions(points.data(), points.size()))
        session_analysis(points.data(), span);
}

}  // namespace zr45::fuzz
