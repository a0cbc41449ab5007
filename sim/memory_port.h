#pragma once
// The device model joined to the serial channel in the same process: the
// channel's port reads and writes go straight to the model, and time is a fake
// clock that moves a millisecond for each read that finds nothing.
#include "host/serial_port.h"
#include "link/clock.h"
#include "link/serial_channel.h"
#include "sim/device_model.h"

#include <memory>

namespace zr45::sim {

class MemoryPort final : public Port {
public:
    MemoryPort(DeviceModel& model, Clock& clock) : model_(model), clock_(clock) {}
    int read(uint8_t* buf, int max) override;
    bool write(const uint8_t* data, int count) override;
    bool hung_up() override { return model_.unplugged; }
    void close() override { closed_ = true; }

private:
    DeviceModel& model_;
    Clock& clock_;
    bool closed_ = false;
};

// A simulated device on a fake clock. A channel attached to it reaches the
// model whatever port name it opens, and waits on the fake clock.
class InProcessDevice {
public:
    InProcessDevice() = default;
    InProcessDevice(const InProcessDevice&) = delete;
    InProcessDevice& operator=(const InProcessDevice&) = delete;

    // The channel must not outlive the device.
    void attach(SerialChannel& channel);

    DeviceModel model;
    FakeClock fake_clock;
    // When false, opening the port fails as for an absent or busy port.
    bool port_present = true;
};

}  // namespace zr45::sim
