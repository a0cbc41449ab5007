// Speed results of the largest log file (262,144 records at 1 Hz or 5 Hz),
// from the records in memory to every result with its top five, and the turns.
#include "analysis/speed_results.h"
#include "largest_log.h"

#include <benchmark/benchmark.h>

namespace {

using zr45::bench::largest_log;

// The argument is the record rate in hertz, 1 or 5, passed to largest_log. Each iteration runs the
// whole speed_analysis over the same records and keeps only the last result, which the checks
// after the loop read.
void BM_SpeedResults262144Records(benchmark::State& state)
{
    const std::vector<zr45::SbpRecord> records = largest_log(static_cast<int>(state.range(0)));
    zr45::SpeedAnalysis a;
    for (auto _ : state)
        benchmark::DoNotOptimize(a = zr45::speed_analysis(records.data(), records.size()));
    const zr45::SpeedResults& r = a.results;
    // Every record must end up either among the track's points or in its left-out tally, so the
    // two add up to the record count. alpha_500 and best_hour must be set, each top list must hold
    // exactly five entries, and at least one turn must be found. Any miss marks the run failed
    // instead of timing a partial analysis.
    if (a.track.points.size() + a.track.left_out.total() != records.size() || !r.alpha_500 || !r.best_hour ||
        r.top_2s.size() != 5 || r.top_10s.size() != 5 || r.top_500m.size() != 5 || r.top_mile.size() != 5 ||
        r.top_alpha.size() != 5 || a.turns.empty())
        state.SkipWithError("not every result was found");
    state.counters["points"] = double(a.track.points.size());
    state.counters["turns"] = double(a.turns.size());
}
BENCHMARK(BM_SpeedResults262144Records)->ArgName("hz")->Arg(1)->Arg(5)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each search on its own, on the track made once.
void BM_SpeedSearches262144Records(benchmark::State& state)
{
    const std::vector<zr45::SbpRecord> records = largest_log(1);
    // The track is built once, outside the loop, so cases 1 to 9 time only their search on it,
    // while case 0 times building the track itself.
    const zr45::SpeedTrack track = zr45::speed_track(records.data(), records.size());
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(zr45::speed_track(records.data(), records.size())); break;
        case 1: benchmark::DoNotOptimize(zr45::best_window(track, 2)); break;
        case 2: benchmark::DoNotOptimize(zr45::best_separate_windows(track, 10, 5)); break;
        case 3: benchmark::DoNotOptimize(zr45::best_window(track, 3600)); break;
        case 4: benchmark::DoNotOptimize(zr45::best_stretch(track, zr45::kNauticalMile)); break;
        case 5: benchmark::DoNotOptimize(zr45::best_alpha(track, 500, 50)); break;
        case 6: benchmark::DoNotOptimize(zr45::best_separate_windows(track, 2, 5)); break;
        case 7: benchmark::DoNotOptimize(zr45::best_separate_stretches(track, zr45::kNauticalMile, 5)); break;
        case 8: benchmark::DoNotOptimize(zr45::best_separate_alphas(track, 500, 50, 5)); break;
        default: benchmark::DoNotOptimize(zr45::find_turns(track)); break;
        }
    }
}
// DenseRange(0, 9) registers ten runs, and the underscore-separated ArgName names them in the
// switch's order. Argument 9 reaches the default branch, find_turns.
BENCHMARK(BM_SpeedSearches262144Records)
    ->ArgName("track_2s_5x10s_hour_mile_alpha_top2s_topmile_topalpha_turns")
    ->DenseRange(0, 9)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
