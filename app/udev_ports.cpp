/*
 * Reads the serial ports and watches device changes through libudev. system_serial_ports
 * enumerates the tty subsystem, keeps the nodes of devices that have a parent, and releases each
 * handle it took on every path out. DeviceMonitor holds a udev context and a monitor in Impl for
 * its lifetime: fd is for a caller's wait on readability, and read_pending then drains what has
 * come. When udev or the monitor cannot be had, fd gives -1 and read_pending gives no notices.
 */
#include "app/udev_ports.h"

#include <cstring>
#include <libudev.h>

namespace zr45 {

std::optional<std::vector<std::string>> system_serial_ports()
{
    udev* u = udev_new();
    if (!u)
        return std::nullopt;
    udev_enumerate* e = udev_enumerate_new(u);
    // Any failing step frees what was made and gives nothing, rather than an empty list.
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
        // Each entry's name is a device's sysfs path.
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

struct DeviceMonitor::Impl {
    udev* u = nullptr;
    udev_monitor* monitor = nullptr;
};

DeviceMonitor::DeviceMonitor() : impl_(new Impl)
{
    impl_->u = udev_new();
    if (!impl_->u)
        return;
    udev_monitor* m = udev_monitor_new_from_netlink(impl_->u, "udev");
    // Both filters and receiving must succeed; otherwise the monitor is dropped and fd gives -1.
    if (m && udev_monitor_filter_add_match_subsystem_devtype(m, "tty", nullptr) >= 0 &&
        udev_monitor_filter_add_match_subsystem_devtype(m, "block", nullptr) >= 0 &&
        udev_monitor_enable_receiving(m) >= 0) {
        impl_->monitor = m;
    } else if (m) {
        udev_monitor_unref(m);
    }
}

DeviceMonitor::~DeviceMonitor()
{
    // The monitor is released before the context it came from.
    if (impl_->monitor)
        udev_monitor_unref(impl_->monitor);
    if (impl_->u)
        udev_unref(impl_->u);
    delete impl_;
}

int DeviceMonitor::fd() const { return impl_->monitor ? udev_monitor_get_fd(impl_->monitor) : -1; }

DeviceMonitor::Notices DeviceMonitor::read_pending()
{
    Notices n;
    if (!impl_->monitor)
        return n;
    // The monitor's socket does not block: receive_device returns null once it is empty.
    while (udev_device* dev = udev_monitor_receive_device(impl_->monitor)) {
        ++n.count;
        const char* action = udev_device_get_action(dev);
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            n.arrival_or_removal = true;
        udev_device_unref(dev);
    }
    return n;
}

}  // namespace zr45
