// The service commands: reboot, NMEA output, GPS power, cold start, debug
// flag and power off, each acknowledged.
#include "sim/device_model.h"

namespace zr45::sim {

void install_service_handlers(DeviceModel& m)
{
    m.on(0x14, [](DeviceModel& d, const auto&) {
        d.ack();
        d.state.pc_link = false;  // it comes back in its normal mode
        d.state.gps_power = false;
        d.state.nmea_output = false;
    });
    m.on(0x15, [](DeviceModel& d, const auto&) {
        d.state.nmea_output = true;
        d.ack();
    });
    m.on(0x16, [](DeviceModel& d, const auto&) {
        d.state.nmea_output = false;
        d.ack();
    });
    m.on(0x17, [](DeviceModel& d, const auto&) {
        d.state.gps_power = true;
        d.ack();
    });
    m.on(0x18, [](DeviceModel& d, const auto&) {
        d.state.gps_power = false;
        d.ack();
    });
    m.on(0x19, [](DeviceModel& d, const auto&) {
        d.state.gps_power = true;  // a cold start restarts the receiver powered
        d.ack();
    });
    m.on(0x1B, [](DeviceModel& d, const auto&) {
        d.state.debug_flag = true;
        d.ack();
    });
    m.on(0x40, [](DeviceModel& d, const auto&) {
        d.ack();
        d.state.powered = false;
    });
}

}  // namespace zr45::sim
