// The serial ports that udev knows.
#include "host/port_list.h"

#include <libudev.h>

#include <utility>

namespace zr45 {

namespace {

// What udev knows of a tty device; its parents are owned by it.
TtyDevice tty_device(udev_device* dev)
{
    TtyDevice tty;
    if (const char* node = udev_device_get_devnode(dev))
        tty.node = node;
    udev_device* parent = udev_device_get_parent(dev);
    tty.has_parent = parent != nullptr;
    if (const char* driver = parent ? udev_device_get_driver(parent) : nullptr)
        tty.parent_driver = driver;
    // A device without a "type" attribute leaves port_type unset, which pickable_port lets
    // through; only a literal "0" is refused.
    if (const char* type = udev_device_get_sysattr_value(dev, "type"))
        tty.port_type = type;
    // The nearest ancestor that is a whole USB device rather than one of its interfaces; when
    // there is none, the port is not counted as USB.
    udev_device* usb = udev_device_get_parent_with_subsystem_devtype(dev, "usb", "usb_device");
    tty.usb = usb != nullptr;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_device_get_properties_list_entry(dev))
    {
        const char* value = udev_list_entry_get_value(entry);
        tty.properties[udev_list_entry_get_name(entry)] = value ? value : "";
    }
    // Without udev's database (no udev daemon), the USB device's own strings.
    for (const auto& [key, attribute] : {std::pair{"ID_VENDOR", "manufacturer"}, {"ID_MODEL", "product"}}) {
        const char* value = usb ? udev_device_get_sysattr_value(usb, attribute) : nullptr;
        if (value && !tty.properties.contains(key))
            tty.properties[key] = value;
    }
    return tty;
}

}  // namespace

std::optional<std::vector<SystemPort>> system_serial_ports()
{
    udev* u = udev_new();
    if (!u)
        return std::nullopt;
    udev_enumerate* e = udev_enumerate_new(u);
    // Any failed step frees what was made and returns nothing, which is not the same as an empty
    // list of ports.
    if (!e || udev_enumerate_add_match_subsystem(e, "tty") < 0 || udev_enumerate_scan_devices(e) < 0) {
        if (e)
            udev_enumerate_unref(e);
        udev_unref(u);
        return std::nullopt;
    }
    std::vector<SystemPort> ports;
    udev_list_entry* entry = nullptr;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(e))
    {
        // Each entry's name is a sysfs path; a device that cannot be opened from it is skipped.
        udev_device* dev = udev_device_new_from_syspath(u, udev_list_entry_get_name(entry));
        if (!dev)
            continue;
        if (auto port = pickable_port(tty_device(dev)))
            ports.push_back(std::move(*port));
        // tty_device copies everything it needs into strings, so the device can be released right
        // after.
        udev_device_unref(dev);
    }
    udev_enumerate_unref(e);
    udev_unref(u);
    return ports;
}

}  // namespace zr45
