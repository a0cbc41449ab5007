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

// The log file found (its box shows it too), or a line that none was: a
// failure, so that a script that goes on to read the file can tell.
int detect_drive(CliSession& s)
{
    if (detect_log_drive(s, DriveRoots{}) == 1) {
        s.print_line(s.form.OpenDialog1_file_name);
        return 0;
    }
    s.print_line("No device drive holds a log file (GPSLOG.SBP)");
    return 1;
}

const Registrar ports_action({"ports", "", "print the serial port list, one port a line", 200, false,
                              [](const auto& args) { return no_arguments("ports", args); },
                              [](CliSession& s, const auto&) { return print_ports(s); }});

const Registrar detect_drive_action(
    {"detect-drive", "",
     "look for the device's log file on a mounted USB drive and print its path; none found is a failure", 210, false,
     [](const auto& args) { return no_arguments("detect-drive", args); },
     [](CliSession& s, const auto&) { return detect_drive(s); }});

}  // namespace

}  // namespace zr45::cli
