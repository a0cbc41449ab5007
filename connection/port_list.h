#pragma once
// The serial port list of the port box: the texts it shows, their order, and
// which ports are new since the last look. The system's table of ports is a
// plain source of raw names (host/port_list.h), so all of this runs without one.
#include "host/drives.h"
#include "host/port_list.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

// The text the port box shows for a raw port name: "COM%3d" of the number after
// the first three characters for a Windows name ("COM5" -> "COM  5"), a device
// path as it stands ("/dev/ttyACM0").
std::string port_text(const std::string& raw_name);

// The text order: without regard to letter case, runs of digits by their value
// (so ttyACM2 comes before ttyACM10, as COM  3 comes before COM 12).
bool port_text_less(const std::string& a, const std::string& b);

struct PortListUpdate {
    std::vector<std::string> items;      // the new items of the port box: USB ports first, each part by text
    std::vector<std::string> labels;     // each item's hardware, as the table names it ("" for none)
    std::vector<std::string> new_ports;  // ports to announce, in table order
};

// The items after a rescan. A port is announced when this is not the first
// fill, the box already had items, the table now names more ports than the box
// had, and the port's text is not among the box's items (letter case aside).
PortListUpdate update_port_list(const std::vector<SystemPort>& table, const std::vector<std::string>& current_items,
                                bool first_fill);

// The system's table of ports in table order, or nothing when the table
// cannot be read.
using PortSource = std::function<std::optional<std::vector<SystemPort>>()>;

// The rescan state of the port box, kept by its window, and where the drive
// detection that a device's arrival starts looks.
struct PortDiscovery {
    bool device_changed = true;
    bool rescanning = false;
    bool first_fill = true;
    PortSource source;  // empty: the platform's table
    DriveRoots drive_roots;
    // Given the device's log file when the drive detection finds it.
    std::function<void(const std::string&)> on_log_file_found;
};

// The items of a freshly filled port box: the ports of the source (empty:
// the platform's table), sorted; nothing when the table cannot be read.
std::optional<std::vector<std::string>> port_list_items(const PortSource& source = {});

class Session;

// Rebuilds the items of the port box, keeping its text; announces new ports.
void rescan_ports(Session& s, PortDiscovery& d);
// The one-second timer's work: after a device change, a logged rescan that
// also lists the ports in Memo1.
void rescan_after_device_change(Session& s, PortDiscovery& d);
// The port box's list is opened: after a device change, rescan and take the
// first port.
void rescan_before_drop_down(Session& s, PortDiscovery& d);
// A device arrived or left (arrival_or_removal), or changed otherwise.
void device_change(Session& s, PortDiscovery& d, bool arrival_or_removal);

}  // namespace zr45
