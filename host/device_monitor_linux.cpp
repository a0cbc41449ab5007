// Device-change notices from a udev monitor.
#include "host/device_monitor.h"

#include <cstring>
#include <libudev.h>

namespace zr45 {

// Either pointer stays null when udev or the monitor could not be set up; fd(), read_pending() and
// the destructor check before using them.
struct DeviceMonitor::Impl {
    udev* u = nullptr;
    udev_monitor* monitor = nullptr;
};

DeviceMonitor::DeviceMonitor() : impl_(new Impl)
{
    impl_->u = udev_new();
    if (!impl_->u)
        return;
    // The "udev" source delivers events after udev has processed them, so the device nodes already
    // exist.
    udev_monitor* m = udev_monitor_new_from_netlink(impl_->u, "udev");
    // If the filter for either subsystem or enabling receipt fails, the monitor is released and
    // fd() then reports -1.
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
        // Other actions such as "change" are counted but leave arrival_or_removal false.
        if (action && (std::strcmp(action, "add") == 0 || std::strcmp(action, "remove") == 0))
            n.arrival_or_removal = true;
        udev_device_unref(dev);
    }
    return n;
}

}  // namespace zr45
