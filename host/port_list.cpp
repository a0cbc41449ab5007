#include "host/port_list.h"

#include <algorithm>

namespace zr45 {

namespace {

// A name udev took from the device's own strings has "_" for its blanks.
std::string property_name(const std::map<std::string, std::string>& properties, const std::string& key)
{
    for (const std::string& k : {key + "_FROM_DATABASE", key}) {
        const auto it = properties.find(k);
        if (it != properties.end() && !it->second.empty()) {
            std::string name = it->second;
            if (k == key)
                std::replace(name.begin(), name.end(), '_', ' ');
            return name;
        }
    }
    return {};
}

}  // namespace

std::optional<SystemPort> pickable_port(const TtyDevice& tty)
{
    // A legacy serial port the kernel keeps ready finds no UART ("type" 0),
    // and a device no driver took is no port either.
    if (tty.node.empty() || !tty.has_parent || tty.parent_driver.empty() || tty.port_type == "0")
        return std::nullopt;
    SystemPort port{tty.node, property_name(tty.properties, "ID_VENDOR"), tty.usb};
    const std::string model = property_name(tty.properties, "ID_MODEL");
    if (!model.empty())
        port.label += (port.label.empty() ? "" : " ") + model;
    return port;
}

}  // namespace zr45
