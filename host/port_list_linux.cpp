// The serial ports that udev knows.
#include "host/port_list.h"

#include <libudev.h>

namespace zr45 {

std::optional<std::vector<std::string>> system_serial_ports()
{
    udev* u = udev_new();
    if (!u)
        return std::nullopt;
    udev_enumerate* e = udev_enumerate_new(u);
    if (!e || udev_enumerate_add_match_subsystem(e, "tty") < 0 || udev_enumerate_scan_devices(e) < 0) {
        if (e)
            udev_enumerate_unref(e);
        udev_unref(u);
        return std::nullopt;
    }
    std::vector<std::string> names;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        // The parent is owned by dev and goes with it.
        const char* node = udev_device_get_devnode(dev);
        if (node && udev_device_get_parent(dev))
            names.emplace_back(node);
        udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return names;
}

}  // namespace zr45
