// What a wait on a silent device costs the processor: the channel reads the
// port of a zr45sim that answers nothing, for a 2-second wait.
#include "link/frame.h"
#include "link/messages.h"
#include "sim/device_model.h"
#include "sim/pty_server.h"

#include <benchmark/benchmark.h>

#include <ctime>
#include <thread>

namespace {

double cpu_seconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

void BM_SilentDeviceWait2s(benchmark::State& state)
{
    zr45::sim::DeviceModel model;
    model.faults.silent = true;
    zr45::sim::PtyServer server(model);
    const std::string port = server.open();
    std::atomic<bool> stop{false};
    std::thread serving([&] { server.serve(stop); });
    zr45::SerialChannel ch;
    if (!zr45::channel_open(ch, port, "921600,N,8,1", zr45::kChannelBufferSize, zr45::kChannelBufferSize)) {
        state.SkipWithError("cannot open the simulator's port");
        stop = true;
        serving.join();
        return;
    }
    double cpu = 0, wall = 0;
    for (auto _ : state) {
        const double c0 = cpu_seconds();
        const auto t0 = std::chrono::steady_clock::now();
        zr45::send_command(ch, zr45::msg::SYNC);
        // 100 ms initial read plus 1900 empty polls: about 2 s.
        benchmark::DoNotOptimize(zr45::wait_response(ch, zr45::msg::ACK, 1900));
        wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cpu += cpu_seconds() - c0;
    }
    zr45::channel_close(ch);
    stop = true;
    serving.join();
    // The process's CPU includes the simulator thread, which sleeps in poll().
    state.counters["cpu_percent_of_core"] = 100.0 * cpu / wall;
    state.counters["wait_s"] = wall / double(state.iterations());
}
BENCHMARK(BM_SilentDeviceWait2s)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace
