#pragma once
// The service commands: one request without data each, acknowledged by the
// device. Reboot, cold start and power off end the connection afterwards,
// because the device goes away or starts streaming NMEA text.
#include "core/form_state.h"

namespace zr45 {

class Session;

// The simple commands: "Enable NMEA", "Disable NMEA", "GPS PWR ON",
// "GPS PWR OFF", "ZRLink Debug ON". 0 acknowledged; 1 not acknowledged, or
// no port open (then nothing is sent and nothing reported).
int enable_nmea(Session& s);
int disable_nmea(Session& s);
int gps_power_on(Session& s);
int gps_power_off(Session& s);
int debug_flag_on(Session& s);

// "Reboot": disconnects once the device acknowledged. 0 acknowledged, 1 not
// acknowledged or no port open (nothing reported).
int reboot_device(Session& s);
// "Cold Start": Enable NMEA first (whatever its outcome), then the cold start;
// disconnects once acknowledged, leaving the port to an NMEA reader.
// 0 acknowledged, 1 not acknowledged or no port open.
int gps_cold_start(Session& s);

// "Power Off" (also run by other operations with from_button false):
// disconnects once acknowledged. 0 acknowledged, 1 no port or no acknowledgement.
int power_off(Session& s, bool from_button = true);
// "Pwr Off+Clr Log": a quick log clear, then the power off. 0 when both
// succeeded, 1 otherwise.
int power_off_after_clear(Session& s);

// Double click on "Common Commands": shows or hides "Power Off" and "Clear Log".
void toggle_common_commands(FormState& f);

}  // namespace zr45
