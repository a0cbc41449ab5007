// The logbook: adding the largest log (262,144 records in four sessions of
// the simulator's rides) to an empty logbook and to one of 10,000 sessions
// (each session compared with the kept ones its time span meets), and
// listing a logbook of 10,000 sessions with its personal bests; the file's
// size against the records' own.
#include "logbook/logbook.h"
#include "sim/log_memory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Rides of n records each, two hours apart, one after the other, the first
// at start (seconds).
std::vector<uint8_t> rides(int count, int32_t n, int64_t start = 0)
{
    std::vector<uint8_t> bytes;
    for (int k = 0; k < count; ++k) {
        const std::vector<uint8_t> ride = zr45::sim::generate_ride(n, k, start);
        bytes.insert(bytes.end(), ride.begin(), ride.end());
        start += n + zr45::sim::kRideGapSeconds;
    }
    return bytes;
}

// A fresh folder for one benchmark's logbook, removed afterwards.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("zr45-logbook-bench-" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() { fs::remove_all(path); }
};

// The logbook file with its WAL, in bytes, over the records' own bytes.
double size_ratio(const fs::path& file, size_t record_bytes)
{
    std::error_code ec;
    uintmax_t size = fs::file_size(file, ec);
    const uintmax_t wal = fs::file_size(file.string() + "-wal", ec);
    if (!ec)
        size += wal;
    return double(size) / double(record_bytes);
}

void BM_LogbookAdd262144Records(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = rides(4, 65536);
    const size_t count = bytes.size() / zr45::kSbpRecordSize;
    Folder folder;
    const fs::path file = folder.path / "logbook.sqlite";
    std::vector<zr45::AddedSession> added;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder.path);
        state.ResumeTiming();
        zr45::Logbook book;
        if (!book.open(file.string()) || !book.add({"big.sbp", nullptr, bytes.data(), count, nullptr, {}}, added))
            state.SkipWithError(book.error().c_str());
    }
    if (added.size() != 4)
        state.SkipWithError("not four sessions");
    state.counters["file_per_record_bytes"] = size_ratio(file, bytes.size());
}
BENCHMARK(BM_LogbookAdd262144Records)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest log added to a logbook of 10,000 two-minute sessions, from
// opening it on: its four rides new (after the kept ones: arg 0), or already
// kept (arg 1: every session compared point by point with its copy).
void BM_LogbookAddLargestTo10000Sessions(benchmark::State& state)
{
    constexpr int kSessions = 10000;
    constexpr int32_t kRecords = 120;
    const std::vector<uint8_t> kept = rides(kSessions, kRecords);
    const std::vector<uint8_t> big = rides(4, 65536, int64_t{kSessions} * (kRecords + zr45::sim::kRideGapSeconds));
    Folder folder;
    const fs::path prepared = folder.path / "prepared.sqlite";
    const fs::path file = folder.path / "logbook.sqlite";
    std::vector<zr45::AddedSession> added;
    {
        zr45::Logbook book;
        if (!book.open(prepared.string()) ||
            !book.add({"many.sbp", nullptr, kept.data(), kept.size() / zr45::kSbpRecordSize, nullptr, {}}, added) ||
            (state.range(0) == 1 &&
             !book.add({"big.sbp", nullptr, big.data(), big.size() / zr45::kSbpRecordSize, nullptr, {}}, added)))
            state.SkipWithError(book.error().c_str());
    }
    for (auto _ : state) {
        state.PauseTiming();
        fs::copy_file(prepared, file, fs::copy_options::overwrite_existing);
        state.ResumeTiming();
        zr45::Logbook book;
        if (!book.open(file.string()) ||
            !book.add({"big.sbp", nullptr, big.data(), big.size() / zr45::kSbpRecordSize, nullptr, {}}, added))
            state.SkipWithError(book.error().c_str());
    }
    const auto expected = state.range(0) == 1 ? zr45::AddOutcome::AlreadyKept : zr45::AddOutcome::Added;
    if (added.size() != 4 || std::any_of(added.begin(), added.end(), [&](const auto& a) { return a.outcome != expected; }))
        state.SkipWithError("the four rides were not taken as they are");
}
BENCHMARK(BM_LogbookAddLargestTo10000Sessions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Listing and the personal bests, from opening the file on: what "zr45
// logbook" and "logbook-bests" and the window's page do.
void BM_LogbookList10000Sessions(benchmark::State& state)
{
    constexpr int kSessions = 10000;
    constexpr int32_t kRecords = 120;  // two minutes each
    const std::vector<uint8_t> bytes = rides(kSessions, kRecords);
    Folder folder;
    const fs::path file = folder.path / "logbook.sqlite";
    {
        zr45::Logbook book;
        std::vector<zr45::AddedSession> added;
        if (!book.open(file.string()) ||
            !book.add({"many.sbp", nullptr, bytes.data(), bytes.size() / zr45::kSbpRecordSize, nullptr, {}}, added))
            state.SkipWithError(book.error().c_str());
    }
    std::vector<zr45::KeptSession> sessions;
    size_t bests = 0;
    for (auto _ : state) {
        zr45::Logbook book;
        if (!book.open(file.string()) || !book.sessions(sessions))
            state.SkipWithError(book.error().c_str());
        bests = zr45::personal_bests(sessions).size();
        benchmark::DoNotOptimize(bests);
    }
    if (sessions.size() != kSessions)
        state.SkipWithError("not every session was listed");
    state.counters["file_per_record_bytes"] = size_ratio(file, bytes.size());
    state.counters["file_bytes_per_session"] = double(fs::file_size(file)) / kSessions;
}
BENCHMARK(BM_LogbookList10000Sessions)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
