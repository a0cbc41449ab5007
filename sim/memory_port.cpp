/*
 * Connects a serial channel straight to an in-process device model. MemoryPort hands writes to the
 * model and takes its output, stamped with the fake clock's time, and InProcessDevice installs
 * that port through the channel's opener.
 */
#include "sim/memory_port.h"

namespace zr45::sim {

int MemoryPort::read(uint8_t* buf, int max)
{
    if (closed_ || max <= 0)
        return 0;
    if (model_.unplugged) {
        clock_.sleep_us(1000);
        return 0;
    }
    size_t n = model_.take_output(clock_.now_us(), buf, static_cast<size_t>(max));
    // An empty read moves the clock on a millisecond and tries once more, so answers due later
    // come out without a real wait.
    if (n == 0) {
        clock_.sleep_us(1000);
        n = model_.take_output(clock_.now_us(), buf, static_cast<size_t>(max));
    }
    return static_cast<int>(n);
}

bool MemoryPort::write(const uint8_t* data, int count)
{
    if (closed_ || model_.unplugged)
        return false;
    model_.receive(data, static_cast<size_t>(count), clock_.now_us());
    return true;
}

void InProcessDevice::attach(SerialChannel& channel)
{
    channel.clock = &fake_clock;
    channel.opener = [this](const std::string&, long) -> std::unique_ptr<Port> {
        if (!port_present)
            return nullptr;
        return std::make_unique<MemoryPort>(model, fake_clock);
    };
}

}  // namespace zr45::sim
