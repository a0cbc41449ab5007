// Arbitrary bytes as a GPX file, through what such a file is put through:
// its reader, the speeds and courses from positions, the sessions and the
// speed results of each.
#include "analysis/log_sessions.h"
#include "tracks/gpx_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    zr45::TrackRead read = zr45::GpxReader().read("fuzz", bytes);
    if (!read.ok)
        return 0;
    zr45::fill_from_positions(read.file.points, zr45::kPauseSeconds);
    const std::vector<zr45::GpsPoint>& points = read.file.points;
    for (const zr45::RecordSpan& span : zr45::cut_sessions(points.data(), points.size()))
        zr45::session_analysis(points.data(), span);
    return 0;
}
