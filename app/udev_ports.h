#pragma once
// The platform's table of serial ports and its device-change notices. On Linux
// both come from udev: the tty devices that sit on a parent device (so the
// pseudo-terminals and virtual consoles are not ports), and a monitor on the
// tty and block subsystems.
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

// The device paths of the serial ports, in udev's order; nothing when udev
// cannot be asked.
std::optional<std::vector<std::string>> system_serial_ports();

// Notices of tty and block devices arriving, leaving or changing.
class DeviceMonitor {
public:
    DeviceMonitor();
    ~DeviceMonitor();
    DeviceMonitor(const DeviceMonitor&) = delete;
    DeviceMonitor& operator=(const DeviceMonitor&) = delete;

    // The descriptor to watch for readability; -1 when no monitor could be set up.
    int fd() const;

    struct Notices {
        int count = 0;                    // notices read
        bool arrival_or_removal = false;  // one of them was an "add" or "remove"
    };
    // Takes every pending notice without blocking.
    Notices read_pending();

private:
    struct Impl;
    Impl* impl_;
};

}  // namespace zr45
