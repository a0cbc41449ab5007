#include "host/device_monitor.h"

namespace zr45 {

// No monitor on Windows: the command line does not need one, and the window
// would take WM_DEVICECHANGE from its own message loop instead.
struct DeviceMonitor::Impl {};

DeviceMonitor::DeviceMonitor() : impl_(new Impl) {}
DeviceMonitor::~DeviceMonitor() { delete impl_; }
int DeviceMonitor::fd() const { return -1; }
DeviceMonitor::Notices DeviceMonitor::read_pending() { return {}; }

}  // namespace zr45
