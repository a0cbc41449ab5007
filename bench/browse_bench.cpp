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
#include "qt_application.h"

#include <QWidget>

#include <benchmark/benchmark.h>

#include <map>

namespace {

constexpr size_t kSessions = 4;
constexpr int64_t kGapMs = 2 * 3600 * 1000;

// A store that keeps nothing and has the map turned off: the benchmark
// leaves the user's settings alone and stays off the network.
class NoStore final : public zr45::SettingsStore {
public:
    std::optional<std::string> read(const std::string& name) override
    {
        return name == "MAP" ? std::optional<std::string>("off") : std::nullopt;
    }
    void write(const std::string&, const std::string&) override {}
};

// The largest log's bytes, each quarter two hours after the one before.
std::vector<uint8_t> largest_in_sessions(int hz)
{
    std::vector<zr45::SbpRecord> records = zr45::bench::largest_log(hz);
    const size_t each = records.size() / kSessions;
    std::vector<uint8_t> bytes(records.size() * zr45::kSbpRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        zr45::SbpRecord& r = records[i];
        const zr45::DecodedSbpTime t = zr45::decode_sbp_time(r.utc);
        if (t.status == 0)
            r.utc = zr45::encode_sbp_time(
                zr45::sbp_time_at(zr45::milliseconds_since_2000(t.time, 0) + int64_t(i / each) * kGapMs));
        zr45::encode_sbp_record(r, bytes.data() + i * zr45::kSbpRecordSize);
    }
    return bytes;
}

void BM_ChooseSessionOfLargestLog(benchmark::State& state)
{
    zr45::bench::application();
    static std::map<int, std::vector<uint8_t>> logs;
    const int hz = static_cast<int>(state.range(0));
    if (!logs.count(hz))
        logs[hz] = largest_in_sessions(hz);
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
    zr45::BrowsePage browse(&page, binder, view, store, map);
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
