#pragma once
// The system's table of serial ports. On Linux it comes from udev: the tty
// devices that sit on a parent device, so the pseudo-terminals and virtual
// consoles are not ports.
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

// The ports' names (on Linux their device paths), in the system's order;
// nothing when the system cannot be asked.
std::optional<std::vector<std::string>> system_serial_ports();

}  // namespace zr45
