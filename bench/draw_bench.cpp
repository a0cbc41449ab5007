// One redraw of the "Browse" page's speed graph and track after a resize, on
// the largest log file (262,144 records of the simulator's session), drawn
// offscreen.
#include "analysis/speed_results.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "sim/log_memory.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "zr45_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

const zr45::SpeedAnalysis& largest_analysis()
{
    static const zr45::SpeedAnalysis analysis = [] {
        const std::vector<uint8_t> bytes = zr45::sim::generate_ride(262144);
        std::vector<zr45::SbpRecord> records(262144);
        for (size_t i = 0; i < records.size(); ++i)
            records[i] = zr45::decode_sbp_record(bytes.data() + i * zr45::kSbpRecordSize);
        return zr45::speed_analysis(records.data(), records.size());
    }();
    return analysis;
}

// The view resized (which redraws its picture) and painted, alternating
// between the page's size and one pixel more, so every pass redraws.
template <typename View>
void redraw(benchmark::State& state, QSize size)
{
    application();
    View view;
    view.resize(size);
    view.show();
    view.show_analysis(&largest_analysis(), zr45::SpeedUnit::Knots);
    view.mark_point(1000);
    bool wider = false;
    for (auto _ : state) {
        wider = !wider;
        view.resize(size + QSize(wider ? 1 : 0, 0));
        benchmark::DoNotOptimize(view.grab());
    }
}

void BM_SpeedGraphRedraw262144Records(benchmark::State& state) { redraw<zr45::SpeedGraph>(state, {309, 112}); }
BENCHMARK(BM_SpeedGraphRedraw262144Records)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_TrackViewRedraw262144Records(benchmark::State& state) { redraw<zr45::TrackView>(state, {309, 164}); }
BENCHMARK(BM_TrackViewRedraw262144Records)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
