// The service command actions.
#include "cli/cli.h"

#include "service/commands.h"

#include <cstdio>

namespace zr45::cli {

namespace {

using Operation = int (*)(Session&);

// The window's service buttons do nothing at all without a port; a script
// is told why its action failed.
std::function<int(CliSession&, const std::vector<std::string>&)> needs_port(const char* name, Operation op)
{
    // The port check runs each time the action runs, not when it is registered; when the channel
    // is open, op's status is passed through unchanged.
    return [name, op](CliSession& s, const auto&) {
        if (!channel_is_open(s.device.channel)) {
            std::fprintf(stderr, "zr45: %s: no port open, nothing sent\n", name);
            return 1;
        }
        return op(s);
    };
}

// Every service action has no argument text, connects first when --port is given, and rejects any
// argument at check time.
Action service(const char* name, const char* description, int order, Operation op)
{
    return {name, "", description, order, true, [name](const auto& args) { return no_arguments(name, args); },
            needs_port(name, op)};
}

const Registrar reboot_action(service("reboot", "reboot the device (disconnects)", 100, reboot_device));
const Registrar nmea_on_action(service("nmea-on", "pass the GPS receiver's NMEA output to the USB port", 101, enable_nmea));
const Registrar nmea_off_action(service("nmea-off", "stop passing the NMEA output", 102, disable_nmea));
const Registrar gps_on_action(service("gps-on", "switch the GPS receiver on", 103, gps_power_on));
const Registrar gps_off_action(service("gps-off", "switch the GPS receiver off", 104, gps_power_off));
const Registrar cold_start_action(
    service("cold-start", "NMEA output on, then cold-start the GPS receiver (disconnects)", 105, gps_cold_start));
const Registrar debug_on_action(service("debug-on", "set the device's PC-link debug flag", 106, debug_flag_on));

// power-off and power-off-clear call their operations directly, without the open-port test that
// needs_port adds.
const Registrar power_off_action({"power-off", "", "switch the device off (disconnects)", 107, true,
                                  [](const auto& args) { return no_arguments("power-off", args); },
                                  [](CliSession& s, const auto&) { return power_off(s); }});

const Registrar power_off_clear_action({"power-off-clear", "", "quick-clear the log, then switch the device off", 108,
                                        true, [](const auto& args) { return no_arguments("power-off-clear", args); },
                                        [](CliSession& s, const auto&) { return power_off_after_clear(s); }});

}  // namespace

}  // namespace zr45::cli
