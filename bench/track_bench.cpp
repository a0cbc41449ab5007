// The track upload: the whole 64 KB image through a 921600-baud line into the
// simulator, erases included, against the time the image's bytes need on the
// wire. Argument: the write block (240 with the extended buffer, 48 without).
#include "content/tracks.h"
#include "core/session.h"
#include "model/track_image.h"
#include "sim/device_model.h"
#include "sim/pty_server.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

void BM_TrackUploadAt921600(benchmark::State& state)
{
    // This is true only for the first registered run. Only then is the simulator's model given the
    // extended buffer, so each block size meets the matching device state.
    const bool extended = state.range(0) == zr45::kTrackWriteBlockExtended;
    zr45::sim::DeviceModel model;
    // "N,8,1" puts 10 bits on the wire per byte (start, 8 data, stop), so 921600 baud carries
    // 92160 bytes a second. The simulator is paced to that rate.
    model.pace_bytes_per_s = 921600 / 10.0;
    model.state.tracks.extended_buffer = extended;
    zr45::sim::PtyServer server(model);
    const std::string port = server.open();
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(stop); });

    // The upload reads its file from the working folder.
    const fs::path old_dir = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / "zr45_bench_tracks";
    fs::create_directories(dir);
    fs::current_path(dir);
    // The image is a byte pattern that changes from position to position. An all-zero image would
    // hide a block written at the wrong place, but this one shows it in the byte-for-byte
    // comparison after the run.
    std::string image(zr45::kTrackImageSize, '\0');
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<char>(i * 131 + i / 977);
    std::ofstream(zr45::kTrackUploadFile, std::ios::binary) << image;

    zr45::Session s;
    const bool opened =
        zr45::channel_open(s.device.channel, port, "921600,N,8,1", zr45::kChannelBufferSize, zr45::kChannelBufferSize);
    double wall = 0;
    int failures = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        // A run fails if the port did not open or upload_tracks returns nonzero. The loop still
        // times it, and the failure is reported after cleanup.
        failures += opened && zr45::upload_tracks(s) == 0 ? 0 : 1;
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    zr45::channel_close(s.device.channel);
    stop = true;
    serving.join();
    fs::current_path(old_dir);
    fs::remove_all(dir);
    // The simulator's track memory is read only after the serving thread has joined. It must equal
    // the image exactly.
    if (failures || std::string(model.state.tracks.memory.begin(), model.state.tracks.memory.end()) != image)
        state.SkipWithError("the upload failed");
    // ratio_to_wire is the mean upload time over wire_s, so a value of 1.0 would mean the line
    // never sat idle, erases included.
    const double wire_s = double(zr45::kTrackImageSize) * 10 / 921600;
    state.counters["upload_s"] = wall / double(state.iterations());
    state.counters["wire_s"] = wire_s;
    state.counters["ratio_to_wire"] = wall / double(state.iterations()) / wire_s;
}
BENCHMARK(BM_TrackUploadAt921600)
    ->Arg(zr45::kTrackWriteBlockExtended)
    ->Arg(zr45::kTrackWriteBlock)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace
