// A day of another logger's track: 86,400 points at 1 Hz as GPX 1.0 (about
// 20 MB, every point with time, elevation, speed, course, satellites and
// HDOP), read and analysed session by session, as `zr45 results` does it;
// and the same day as a FIT file, which GPSBabel reads for us; and the GPX
// opened on the Browse page: its table of points and its newest session's
// results.
#include "analysis/log_sessions.h"
#include "core/session.h"
#include "host/process.h"
#include "log/browse.h"
#include "log/results.h"
#include "largest_log.h"
#include "model/text.h"
#include "tracks/track_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

namespace {

// One point per second for a day, taken as the first 86400 records of the 1 Hz largest log.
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
        // Latitude and longitude are stored as integers in units of 1e-7 degree and printed with
        // nine decimals. t.year counts from 2000, so 24 prints as 2024. Every point gets fix,
        // satellites and HDOP, making the file large like a real logger's.
        text += zr45::format(
            "  <trkpt lat=\"%.9f\" lon=\"%.9f\">\n    <ele>%.3f</ele>\n    <time>%04d-%02d-%02dT%02d:%02d:%02dZ</time>\n"
            "    <course>%.6f</course>\n    <speed>%.6f</speed>\n    <fix>3d</fix>\n    <sat>%d</sat>\n"
            "    <hdop>%.6f</hdop>\n  </trkpt>\n",
            p.lat * 1e-7, p.lon * 1e-7, double(p.elevation), 2000 + t.year, t.month, t.day, t.hour, t.minute,
            t.second, double(p.course), double(p.speed), p.satellites, double(p.hdop));
    }
    return text + " </trkseg></trk>\n</gpx>\n";
}

// Each iteration reads the file anew, cuts its points into sessions and analyses each one. A
// failed read marks the run failed, but the loop still goes on to cut and analyse whatever points
// the read holds.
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

// The GPX is written once, before timing. MB is its text size in decimal megabytes, about 20 here.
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

// A fresh Session each iteration, so every open starts from an empty browser. The timing covers
// loading the GPX into the table and analysing its records.
void BM_GpxDayOnBrowse(benchmark::State& state)
{
    const std::string path = (std::filesystem::temp_directory_path() / "zr45-bench-browse-day.gpx").string();
    std::ofstream(path, std::ios::binary) << gpx_day();
    for (auto _ : state) {
        zr45::Session s;
        if (zr45::open_chosen_log_file(s, path) != 0)
            state.SkipWithError("the GPX did not load");
        zr45::analyse_browser_records(s);
        benchmark::DoNotOptimize(s.analysis);
    }
    std::filesystem::remove(path);
}
BENCHMARK(BM_GpxDayOnBrowse)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FitDayReadAndResults(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::string gpx = (dir / "zr45-bench-fit-day.gpx").string();
    const std::string fit = (dir / "zr45-bench-day.fit").string();
    std::ofstream(gpx, std::ios::binary) << gpx_day();
    // GPSBabel converts the same GPX to FIT before timing. The GPX is removed whether or not this
    // worked. Without a FIT file the benchmark is skipped and runs no iterations.
    const bool made =
        zr45::run_program_and_wait("gpsbabel", {"-i", "gpx", "-f", gpx, "-o", "garmin_fit", "-F", fit}, {}).succeeded();
    std::filesystem::remove(gpx);
    if (!made) {
        state.SkipWithError("GPSBabel made no FIT file");
        return;
    }
    // Here MB is the FIT file's size on disk, for comparison with the GPX's text size.
    state.counters["MB"] = double(std::filesystem::file_size(fit)) / 1e6;
    read_and_analyse(state, fit);
    std::filesystem::remove(fit);
}
BENCHMARK(BM_FitDayReadAndResults)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
