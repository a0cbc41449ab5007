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
    if (us > 0)
        std::this_thread::sleep_for(std::chrono::microseconds(us));
}

namespace {
SystemClock system_clock;
Clock* current = &system_clock;
}  // namespace

Clock& clock() { return *current; }

void set_clock(Clock* c) { current = c ? c : &system_clock; }

}  // namespace zr45
