// Choosing another session of the largest log file (262,144 records at 1 Hz
// or 5 Hz, cut into four sessions by gaps of two hours) on the "Browse" page,
// and the whole page painted again: the session's analysis, its records,
// results, turns and runs, its graph and its track. At the window's usual
// size and at 1400 x 900.
#include "analysis/log_sessions.h"
#include "app/browse_page.h"
#include "app/form_binder.h"
#include "app/link_store.h"
#include "app/tile_map.h"
#include "app/view_choices.h"
#include "core/session.h"
#include "largest_log.h"
#include "no_store.h"
#include "qt_application.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>

namespace {

using zr45::bench::kSessions;
using zr45::bench::NoStore;

void BM_ChooseSessionOfLargestLog(benchmark::State& state)
{
    zr45::bench::application();
    static std::map<int, std::vector<uint8_t>> logs;
    const int hz = static_cast<int>(state.range(0));
    if (!logs.count(hz))
        logs[hz] = zr45::bench::largest_log_in_sessions(hz);
    const std::vector<uint8_t>& bytes = logs[hz];

    zr45::Session s;
    zr45::FormBinder binder(s, [](const std::function<void()>& operation) {
        operation();
        return true;
    });
    NoStore store;
    zr45::ViewChoices view(store);
    zr45::TileMap map(store);
    QWidget page;
    page.resize(state.range(1) ? QSize(1372, 660) : QSize(621, 290));
    zr45::BrowsePage browse(&page, binder, view, store, map, [] {});
    page.show();
    const size_t count = bytes.size() / zr45::kSbpRecordSize;
    s.browser.reset(count);
    s.browser.fill(bytes.data(), count);
    s.browser.loaded_path = "largest.sbp";
    browse.show_changes();
    if (s.log_sessions.size() != kSessions)
        state.SkipWithError("the log is not cut into its sessions");
    size_t k = 0;
    for (auto _ : state) {
        k = (k + 1) % kSessions;
        browse.ComboBox_sessionChange(static_cast<int>(k));
        benchmark::DoNotOptimize(page.grab());
    }
    state.counters["records"] = double(s.log_sessions[k].span.count);
    state.counters["turns"] = double(s.analysis.turns.size());
}
BENCHMARK(BM_ChooseSessionOfLargestLog)
    ->ArgNames({"hz", "large"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({5, 0})
    ->Args({5, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(8);

}  // namespace
