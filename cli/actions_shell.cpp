// The actions that need no device: the port list and the search for the
// device's log file on a mounted drive.
#include "cli/cli.h"

#include "connection/log_drive.h"
#include "connection/port_list.h"

#include <algorithm>
#include <cstdio>

namespace zr45::cli {

namespace {

int print_ports(Session& s)
{
    const auto ports = port_list_items();
    if (!ports) {
        s.ui().message_box("The system's serial port list cannot be read.");
        return 1;
    }
    // The list writes "COM  5" as the window's box shows it; a script and
    // --port take "COM5".
    for (std::string port : *ports) {
        if (port.rfind("COM ", 0) == 0)
            port.erase(std::remove(port.begin() + 3, port.end(), ' '), port.end());
        std::printf("%s\n", port.c_str());
    }
    std::fflush(stdout);
    return 0;
}

const Registrar ports_action({"ports", "", "print the serial port list, one port a line", 200, false,
                              [](const auto& args) { return no_arguments("ports", args); },
                              [](CliSession& s, const auto&) { return print_ports(s); }});

const Registrar detect_drive_action({"detect-drive", "", "look for the device's log file on a mounted USB drive", 210,
                                     false, [](const auto& args) { return no_arguments("detect-drive", args); },
                                     [](CliSession& s, const auto&) {
                                         detect_log_drive(s, DriveRoots{});
                                         return 0;
                                     }});

}  // namespace

}  // namespace zr45::cli
