// The position log's two figures: opening a full 8 MiB log file in the record
// browser (time and memory), and a 4 MiB download through a 921600-baud line
// against the time its bytes need on the wire.
#include "core/session.h"
#include "link/frame.h"
#include "log/browse.h"
#include "log/download.h"
#include "sim/device_model.h"
#include "sim/pty_server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

// A line of /proc/self/status in kB ("VmHWM:", "VmRSS:").
long status_kb(const char* key)
{
    std::ifstream f("/proc/self/status");
    for (std::string line; std::getline(f, line);)
        if (line.rfind(key, 0) == 0)
            return std::stol(line.substr(std::char_traits<char>::length(key)));
    return -1;
}

std::string temp_path(const char* name)
{
    return (std::filesystem::temp_directory_path() / name).string();
}

void BM_BrowserOpen262144Records(benchmark::State& state)
{
    const std::string path = temp_path("zr45_bench_262144.sbp");
    {
        // Written record by record so that making the file costs no memory.
        std::ofstream f(path, std::ios::binary);
        const std::vector<uint8_t> ride = zr45::sim::generate_ride(4096);
        for (int i = 0; i < 64; ++i)
            f.write(reinterpret_cast<const char*>(ride.data()), static_cast<std::streamsize>(ride.size()));
    }
    double peak_mb = 0;
    zr45::Session s;
    for (auto _ : state) {
        state.PauseTiming();
        s.browser = zr45::BrowserModel{};
        const long rss0 = status_kb("VmRSS:");
        std::ofstream("/proc/self/clear_refs") << "5";  // the high-water mark starts again from here
        state.ResumeTiming();
        benchmark::DoNotOptimize(zr45::load_log_file(s, path));
        state.PauseTiming();
        peak_mb = std::max(peak_mb, double(status_kb("VmHWM:") - rss0) / 1024.0);
        state.ResumeTiming();
    }
    if (s.browser.row_counter() != 262144)
        state.SkipWithError("the file did not load whole");
    state.counters["peak_extra_MB"] = peak_mb;
    std::filesystem::remove(path);
}
BENCHMARK(BM_BrowserOpen262144Records)->Unit(benchmark::kMillisecond)->Iterations(5);

// The CSV rows of a full table: the browser's export and the conversion's CSV
// both format rows this way.
void BM_CsvRows262144Records(benchmark::State& state)
{
    const std::vector<uint8_t> ride = zr45::sim::generate_ride(4096);
    size_t chars = 0;
    for (auto _ : state) {
        chars = 0;
        for (size_t i = 0; i < 262144; ++i)
            chars += zr45::record_csv_row(zr45::decode_sbp_record(ride.data() + (i % 4096) * 32), i + 1).size();
    }
    benchmark::DoNotOptimize(chars);
}
BENCHMARK(BM_CsvRows262144Records)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Download4MiBAt921600(benchmark::State& state)
{
    zr45::sim::DeviceModel model;
    // A full 4 MiB area holds one record less than 4 MiB: a circular log
    // keeps its start and end apart.
    model.state.log_points = 131071;
    model.pace_bytes_per_s = 921600 / 10.0;
    model.state.log.ensure(model.state.log_points);
    zr45::sim::PtyServer server(model);
    const std::string port = server.open();
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(stop); });
    zr45::Session s;
    const bool opened =
        zr45::channel_open(s.device.channel, port, "921600,N,8,1", zr45::kChannelBufferSize, zr45::kChannelBufferSize);
    const std::string path = temp_path("zr45_bench_download.sbp");
    s.form.Edit_Filename = path;
    s.form.CheckBox_sbp_header = false;
    double wall = 0;
    int failures = 0;
    for (auto _ : state) {
        std::filesystem::remove(path);
        const auto t0 = std::chrono::steady_clock::now();
        failures += opened && zr45::download_log(s) == 0 ? 0 : 1;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    zr45::channel_close(s.device.channel);
    stop = true;
    serving.join();
    const double bytes = 131071.0 * 32;
    if (failures || std::filesystem::file_size(path) != static_cast<uintmax_t>(bytes))
        state.SkipWithError("the download failed");
    std::filesystem::remove(path);
    const double wire_s = bytes * 10 / 921600;
    state.counters["download_s"] = wall / double(state.iterations());
    state.counters["wire_s"] = wire_s;
    state.counters["ratio_to_wire"] = wall / double(state.iterations()) / wire_s;
}
BENCHMARK(BM_Download4MiBAt921600)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
