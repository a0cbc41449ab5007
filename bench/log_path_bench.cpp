// The log path at full speed, side by side in one run on the largest log file
// (262,144 records): GPSBabel converting the file to NMEA; `zr45 convert FILE
// --plt --csv` as a program; the NMEA file of a GPX conversion, made in
// process; and the floor under both, the time to read the input and write
// the outputs' bytes. Each reports its processor time over its wall time.
//
//   build/bench/zr45_bench --benchmark_filter=LogPath
#include "core/session.h"
#include "host/process.h"
#include "log/convert.h"
#include "log_records.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The full log written once into a folder of its own, which is the working
// folder of every benchmark here.
const fs::path& work_dir()
{
    static const fs::path dir = [] {
        const fs::path d = fs::temp_directory_path() / "zr45-log-path-bench";
        fs::remove_all(d);
        fs::create_directories(d);
        zr45::testing::write_log((d / "full.sbp").string(), zr45::testing::ride(262144));
        return d;
    }();
    return dir;
}

double cpu_seconds(int who)
{
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// Runs body once per iteration in the work folder, timing it by the wall
// clock, and reports the processor time (this process and its children).
template <typename Body>
void timed(benchmark::State& state, Body body)
{
    const fs::path old_dir = fs::current_path();
    fs::current_path(work_dir());
    double wall = 0, cpu = 0;
    for (auto _ : state) {
        const double c0 = cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN);
        const auto t0 = std::chrono::steady_clock::now();
        if (!body())
            state.SkipWithError("the run failed");
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        state.SetIterationTime(seconds);
        wall += seconds;
        cpu += cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN) - c0;
    }
    state.counters["cpu_over_wall"] = wall > 0 ? cpu / wall : 0;
    fs::current_path(old_dir);
}

bool run(const std::string& program, const std::vector<std::string>& args)
{
    zr45::ProcessOptions options;
    options.bound = std::chrono::seconds(120);
    return run_program_and_wait(program, args, options).succeeded();
}

// Reads the input whole and writes `sizes` bytes to as many files, with
// plain reads and writes of buffers made beforehand.
class Floor {
public:
    explicit Floor(std::vector<uintmax_t> sizes)
        : sizes_(std::move(sizes)), input_(zr45::kLogFileLimit),
          bytes_(*std::max_element(sizes_.begin(), sizes_.end()), 'x')
    {
    }
    bool operator()()
    {
        std::FILE* in = std::fopen("full.sbp", "rb");
        bool ok = in && std::fread(input_.data(), 1, input_.size(), in) > 0;
        if (in)
            std::fclose(in);
        for (size_t i = 0; i < sizes_.size(); ++i) {
            std::FILE* f = std::fopen(("floor" + std::to_string(i)).c_str(), "wb");
            ok = f && std::fwrite(bytes_.data(), 1, sizes_[i], f) == sizes_[i] && ok;
            ok = f && std::fclose(f) == 0 && ok;
        }
        return ok;
    }

private:
    std::vector<uintmax_t> sizes_;
    std::vector<char> input_;
    std::vector<char> bytes_;
};

void BM_LogPath_GpsbabelToNmea(benchmark::State& state)
{
    timed(state, [] { return run("gpsbabel", {"-i", "sbp", "-f", "full.sbp", "-o", "nmea", "-F", "gpsbabel.nmea"}); });
}
BENCHMARK(BM_LogPath_GpsbabelToNmea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

void BM_LogPath_Zr45ConvertPltCsv(benchmark::State& state)
{
    timed(state, [] { return run(ZR45_BIN, {"convert", "full.sbp", "--plt", "--csv"}); });
}
BENCHMARK(BM_LogPath_Zr45ConvertPltCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_LogPath_FloorPltCsv(benchmark::State& state)
{
    Floor floor({fs::file_size(work_dir() / "full.plt"), fs::file_size(work_dir() / "full.csv")});
    timed(state, floor);
}
BENCHMARK(BM_LogPath_FloorPltCsv)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

// The part of a GPX conversion that is ours: the NMEA file GPSBabel reads.
void BM_LogPath_NmeaOfGpxConversion(benchmark::State& state)
{
    zr45::Session s;
    timed(state, [&] {
        return zr45::convert_records(s, zr45::read_log_file("full.sbp"), "full", zr45::kConvertNmea) == 0;
    });
}
BENCHMARK(BM_LogPath_NmeaOfGpxConversion)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_LogPath_FloorNmea(benchmark::State& state)
{
    Floor floor({fs::file_size(work_dir() / "full.NMEA")});
    timed(state, floor);
}
BENCHMARK(BM_LogPath_FloorNmea)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
