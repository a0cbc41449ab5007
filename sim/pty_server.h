#pragma once
// Serves a device model behind a pseudo-terminal, as a real device would sit
// behind its USB serial port.
#include "sim/device_model.h"

#include <atomic>
#include <string>

namespace zr45::sim {

class PtyServer {
public:
    explicit PtyServer(DeviceModel& model) : model_(model) {}
    ~PtyServer();
    // Creates the pseudo-terminal; returns its port path, empty on failure.
    std::string open();
    // Serves until stop is set or the device is unplugged.
    void serve(const std::atomic<bool>& stop);
    // Pulls the plug: the port goes away and the PC's reads fail.
    void unplug();

private:
    // Whether bytes sent wait in the port, not read by the PC yet.
    bool unread_by_pc() const;
    // Lets the next program open a port that a killed one held.
    void release_abandoned_port();

    DeviceModel& model_;
    int master_ = -1;
    int slave_ = -1;  // kept open so the port survives the PC closing it
};

}  // namespace zr45::sim
