/*
 * Implements the real clock on std::chrono::steady_clock and hands out one shared instance.
 */
#include "link/clock.h"

#include <chrono>
#include <thread>

namespace zr45 {

int64_t SystemClock::now_us()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

void SystemClock::sleep_us(int64_t us)
{
    // Zero or negative durations return at once without sleeping.
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

SystemClock& system_clock()
{
    static SystemClock clock;
    return clock;
}

}  // namespace zr45
