#pragma once
// Notices of devices arriving, leaving or changing, so that the port list is
// read again and a drive that appears is looked at. On Linux a udev monitor
// on the tty and block subsystems.
namespace zr45 {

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
