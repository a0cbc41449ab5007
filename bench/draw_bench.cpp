// One redraw of the "Browse" page's speed graph and track after a resize, on
// the largest log file (262,144 records at 1 Hz or 5 Hz), drawn offscreen: at
// the window's usual size and at a large one, showing all of the log or a
// minute of it.
#include "analysis/speed_results.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "largest_log.h"
#include "qt_application.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

using zr45::bench::application;

const zr45::SpeedAnalysis& largest_analysis(int hz)
{
    static std::map<int, zr45::SpeedAnalysis> made;
    if (!made.count(hz)) {
        const std::vector<zr45::SbpRecord> records = zr45::bench::largest_log(hz);
        made[hz] = zr45::speed_analysis(records.data(), records.size());
    }
    return made[hz];
}

// The view resized (which redraws its picture) and painted, alternating
// between the size and one pixel more, so every pass redraws. Arguments: the
// log's rate, the seconds shown (0: all), a large window (1) or the usual one.
template <typename View>
void redraw(benchmark::State& state, QSize usual, QSize large)
{
    application();
    const zr45::SpeedAnalysis& analysis = largest_analysis(static_cast<int>(state.range(0)));
    const QSize size = state.range(2) ? large : usual;
    View view;
    view.resize(size);
    view.show();
    view.show_analysis(&analysis, zr45::SpeedUnit::Knots);
    if (const double seconds = double(state.range(1)); seconds > 0) {
        const double middle = analysis.track.points.back().t / 2;
        view.show_span({middle, middle + seconds});
    }
    view.mark_point(1000);
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        view.resize(size + QSize(wider ? 1 : 0, 0));
        benchmark::DoNotOptimize(view.grab());
    }
}

void arguments(benchmark::internal::Benchmark* b)
{
    b->ArgNames({"hz", "seconds", "large"});
    for (int hz : {1, 5})
        for (int seconds : {0, 60})
            for (int large : {0, 1})
                b->Args({hz, seconds, large});
    b->Unit(benchmark::kMillisecond)->Iterations(20);
}

// The page's sizes in the usual window and in one of 1600 x 1000.
void BM_SpeedGraphRedraw262144Records(benchmark::State& state)
{
    redraw<zr45::SpeedGraph>(state, {309, 104}, {790, 330});
}
BENCHMARK(BM_SpeedGraphRedraw262144Records)->Apply(arguments);

void BM_TrackViewRedraw262144Records(benchmark::State& state)
{
    redraw<zr45::TrackView>(state, {309, 152}, {790, 500});
}
BENCHMARK(BM_TrackViewRedraw262144Records)->Apply(arguments);

}  // namespace
