#pragma once
// The system's table of serial ports. On Linux it comes from udev: the tty
// devices that sit on a parent device, so the pseudo-terminals and virtual
// consoles are not ports, and not the legacy serial ports that the kernel
// keeps ready with no hardware behind them.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

struct SystemPort {
    std::string name;   // on Linux its device path
    std::string label;  // what the system knows of the hardware behind it ("<vendor> <model>"), else empty
    bool usb = false;   // a USB serial port, such as the device's own
};

// The ports, in the system's order; nothing when the system cannot be asked.
std::optional<std::vector<SystemPort>> system_serial_ports();

// What udev knows of one tty device.
struct TtyDevice {
    std::string node;            // its device file, "/dev/ttyACM0"
    bool has_parent = false;     // it sits on a device: no pseudo-terminal or console
    std::string parent_driver;   // the driver of that device, empty for none
    std::optional<std::string> port_type;  // a serial port's "type": "0" when no UART was found there
    bool usb = false;            // it sits on a USB device
    std::map<std::string, std::string> properties;  // udev's, such as ID_VENDOR_FROM_DATABASE
};

// The port a rider can pick from a tty device, or nothing for one with no
// hardware behind it.
std::optional<SystemPort> pickable_port(const TtyDevice& tty);

}  // namespace zr45
