// The log conversion over a full log file (262,144 records, the 8 MiB limit):
// the NMEA and PLT writers alone, and a whole "Convert Log" to PLT and CSV.
#include "core/session.h"
#include "log/convert.h"
#include "log/plt.h"
#include "log_records.h"
#include "model/nmea.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

constexpr size_t kFullLog = 262144;

const std::vector<zr45::SbpRecord>& full_log()
{
    static const std::vector<zr45::SbpRecord> records = zr45::testing::ride(kFullLog);
    return records;
}

template <typename Write>
void write_all_blocks(benchmark::State& state, Write write)
{
    const auto& records = full_log();
    std::vector<char> buffer(zr45::kConvertBufferSize);
    for (auto _ : state) {
        size_t bytes = 0;
        for (size_t first = 0; first < records.size(); first += zr45::kConvertBlockRecords)
            bytes += write(records.data() + first, zr45::kConvertBlockRecords, buffer.data(), first == 0);
        benchmark::DoNotOptimize(bytes);
        state.counters["bytes"] = static_cast<double>(bytes);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * records.size()));
}

void BM_write_nmea_block_full_log(benchmark::State& state)
{
    write_all_blocks(state, [](const zr45::SbpRecord* r, size_t n, char* out, bool) {
        return zr45::write_nmea_block(r, n, out);
    });
}
BENCHMARK(BM_write_nmea_block_full_log)->Unit(benchmark::kMillisecond);

void BM_write_plt_block_full_log(benchmark::State& state)
{
    write_all_blocks(state, zr45::write_plt_block);
}
BENCHMARK(BM_write_plt_block_full_log)->Unit(benchmark::kMillisecond);

// "Convert Log" with "*.PLT" and "*.CSV": reading the file, both writers and
// both files, as `zr45 convert FILE --plt --csv` runs it.
void BM_convert_plt_csv_full_log(benchmark::State& state)
{
    namespace fs = std::filesystem;
    const fs::path old_dir = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "zr45-convert-bench";
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    zr45::testing::write_log("full.sbp", full_log());
    zr45::Session s;
    zr45::FormState& f = s.form;
    for (auto _ : state) {
        s.log.clear();
        f.Edit_Filename = "full.sbp";
        f.CheckBox_GPX = f.CheckBox_KML = f.CheckBox_Google_Earth_View = false;
        f.CheckBox_PLT = f.CheckBox_CSV = true;
        if (zr45::convert_log(s) != 0)
            state.SkipWithError("the conversion failed");
    }
    state.counters["plt_bytes"] = static_cast<double>(fs::file_size("full.plt"));
    state.counters["csv_bytes"] = static_cast<double>(fs::file_size("full.csv"));
    fs::current_path(old_dir);
    fs::remove_all(dir);
}
BENCHMARK(BM_convert_plt_csv_full_log)->Unit(benchmark::kMillisecond);

}  // namespace
