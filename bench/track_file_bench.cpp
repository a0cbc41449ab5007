// A day of another logger's track: 86,400 points at 1 Hz as GPX 1.0 (about
// 20 MB, every point with time, elevation, speed, course, satellites and
// HDOP), read and analysed session by session, as `zr45 results` does it.
#include "analysis/log_sessions.h"
#include "largest_log.h"
#include "model/text.h"
#include "tracks/track_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

constexpr size_t kDay = 86400;

std::string gpx_day()
{
    const std::vector<zr45::SbpRecord> records = zr45::bench::largest_log(1);
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<gpx version=\"1.0\" creator=\"bench\" xmlns=\"http://www.topografix.com/GPX/1/0\">\n"
                       " <trk><trkseg>\n";
    for (size_t i = 0; i < kDay; ++i) {
        const zr45::GpsPoint p = zr45::gps_point_of(records[i]);
        const zr45::SbpTime t = zr45::sbp_time_at(p.ms);
        text += zr45::format(
            "  <trkpt lat=\"%.9f\" lon=\"%.9f\">\n    <ele>%.3f</ele>\n    <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n"
            "    <course>%.6f</course>\n    <speed>%.6f</speed>\n    <fix>3d</fix>\n    <sat>%d</sat>\n"
            "    <hdop>%.6f</hdop>\n  </trkpt>\n",
            p.lat * 1e-7, p.lon * 1e-7, double(p.elevation), 2000 + t.year, t.month, t.day, t.hour, t.minute,
            t.second, double(p.course), double(p.speed), p.satellites, double(p.hdop));
    }
    return text + " </trkseg></trk>\n</gpx>\n";
}

void read_and_analyse(benchmark::State& state, const std::string& path)
{
    for (auto _ : state) {
        zr45::TrackRead read = zr45::read_track(path);
        if (!read.ok)
            state.SkipWithError(read.error.c_str());
        const std::vector<zr45::GpsPoint>& points = read.file.points;
        for (const zr45::RecordSpan& span : zr45::cut_sessions(points.data(), points.size()))
            benchmark::DoNotOptimize(zr45::session_analysis(points.data(), span));
    }
}

void BM_GpxDayReadAndResults(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "zr45-bench-day.gpx").string();
    const std::string text = gpx_day();
    std::ofstream(path, std::ios::binary) << text;
    state.counters["MB"] = double(text.size()) / 1e6;
    read_and_analyse(state, path);
    std::filesystem::remove(path);
}
BENCHMARK(BM_GpxDayReadAndResults)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
