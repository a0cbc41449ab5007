#pragma once
// Time for the protocol's waits. Every wait, pause and poll of a channel reads
// the channel's clock, so tests can give it a fake one and run a 2-second
// time-out in microseconds.
#include <cstdint>

namespace zr45 {

class Clock {
public:
    virtual ~Clock() = default;
    // Monotonic time in microseconds from an arbitrary start.
    virtual int64_t now_us() = 0;
    virtual void sleep_us(int64_t us) = 0;
};

// The steady clock of the machine, sleeping for real. It has no state of its
// own, so all channels share the one instance.
class SystemClock final : public Clock {
public:
    int64_t now_us() override;
    void sleep_us(int64_t us) override;
};
SystemClock& system_clock();

// Time that moves only when someone sleeps or advances it.
class FakeClock final : public Clock {
public:
    int64_t now_us() override { return now_; }
    void sleep_us(int64_t us) override { now_ += us > 0 ? us : 0; }

private:
    int64_t now_ = 0;
};

}  // namespace zr45
