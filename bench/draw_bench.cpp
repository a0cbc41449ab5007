// One redraw of the "Browse" page's speed graph and track after a resize, on
// the largest log file (262,144 records at 1 Hz or 5 Hz), drawn offscreen: at
// the window's usual size and at a large one, showing all of the log or a
// minute of it; the track also on the map with its tiles in memory.
#include "analysis/speed_results.h"
#include "app/speed_graph.h"
#include "app/tile_loader.h"
#include "app/track_view.h"
#include "largest_log.h"
#include "qt_application.h"
#include "window/map_store.h"
#include "window/tile_server.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <map>
#include <memory>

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
// between the size and one pixel more, so every pass redraws; prepare, when
// given, readies the view at both sizes first. Arguments: the log's rate,
// the seconds shown (0: all), a large window (1) or the usual one.
template <typename View>
void redraw(benchmark::State& state, QSize usual, QSize large,
            const std::function<bool(View&, QSize)>& prepare = {})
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
    if (prepare && !(prepare(view, size + QSize(1, 0)) && prepare(view, size))) {
        state.SkipWithError("the tiles did not come");
        return;
    }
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

// The map's tiles from a tile service of the benchmark's own on 127.0.0.1,
// kept in a cache folder of its own.
struct LocalMap {
    QTemporaryDir cache;
    zr45::testing::TileServer server;
    MapStore store;
    std::unique_ptr<zr45::TileMap> map;
    LocalMap()
    {
        qputenv("XDG_CACHE_HOME", cache.path().toUtf8());
        server.start();
        qputenv("ZR45_TILES", server.tiles());
        map = std::make_unique<zr45::TileMap>(store);
    }
};

// The view at a size with every tile it shows in memory: they come in
// once, before the redraws are timed.
bool on_the_map(zr45::TrackView& view, QSize size)
{
    static LocalMap local;
    view.set_map(local.map.get());
    view.resize(size);
    QElapsedTimer waited;
    waited.start();
    do
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    while (!local.map->loader()->idle() && waited.elapsed() < 60000);
    return local.map->loader()->idle() && !local.map->loader()->unavailable();
}

void BM_TrackViewOnTheMapRedraw262144Records(benchmark::State& state)
{
    redraw<zr45::TrackView>(state, {309, 152}, {790, 500}, on_the_map);
}
BENCHMARK(BM_TrackViewOnTheMapRedraw262144Records)->Apply(arguments);

}  // namespace
