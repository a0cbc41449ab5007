/*
 * Turns the program's arguments into a StartCommand and checks, before any window is made, whether
 * one can open. parse_start_command reads the arguments in order: --help and --version are
 * answered at once with status 0, while a port without a value, an unknown option or a second file
 * give a usage error with status 2; otherwise it returns the port and file to open the window
 * with. no_display_line returns an empty string when a display looks usable, else one line saying
 * why not, probing X through an xcb connection when Qt would take X.
 */
#include "app/start_options.h"

#include "model/version.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace zr45 {

namespace {

const char* const kUsage =
    "usage: zr45util [--port PATH] [FILE]\n"
    "The window of the ZR45 utility; zr45 is its command line.\n"
    "  -p, --port PATH  choose this serial port (a device path such as /dev/ttyACM0)\n"
    "  FILE             open this log or track file (GPX, NMEA, FIT) at start and show it on the \"Browse\" page\n"
    "  -h, --help       this text\n"
    "  --version        the program's version\n";

StartCommand printed(int status, std::string text)
{
    StartCommand c;
    c.open_window = false;
    c.status = status;
    c.text = std::move(text);
    return c;
}

StartCommand usage_error(const std::string& text)
{
    // Every usage error ends with status 2 and points the user to --help.
    return printed(2, "zr45util: " + text + "\nTry 'zr45util --help'.\n");
}

bool env_set(const char* variable)
{
    const char* value = std::getenv(variable);
    // A variable set to an empty string counts as not set.
    return value && *value;
}

}  // namespace

StartCommand parse_start_command(const std::vector<std::string>& args)
{
    StartCommand c;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Help and version are answered as soon as they are read, so "--help --bogus" prints the
        // help, while "--bogus --help" is a usage error.
        if (a == "-h" || a == "--help")
            return printed(0, kUsage);
        if (a == "--version")
            return printed(0, std::string("zr45util ") + program_version() + "\n");
        if (a == "-p" || a == "--port") {
            if (i + 1 >= args.size())
                return usage_error(a + " needs a value");
            c.options.port = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
            return usage_error("unknown option: " + a);
        } else if (!c.options.file.empty()) {
            return usage_error("one file at a time: " + a);
        } else {
            c.options.file = a;
        }
    }
    return c;
}

std::string no_display_line()
{
    if (!env_set("QT_QPA_PLATFORM") && !env_set("DISPLAY") && !env_set("WAYLAND_DISPLAY"))
        return "zr45util: no display to open the window on (neither DISPLAY nor WAYLAND_DISPLAY is set); "
               "zr45 is the command line\n";
    // Qt takes X unless a platform is named or Wayland's display is set, and
    // aborts when X's display does not open: that is tried here first.
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // A named platform decides by its "xcb" prefix; for example QT_QPA_PLATFORM=wayland needs no
    // probe, and with no platform named, a set WAYLAND_DISPLAY means Wayland.
    const bool x11 = platform && *platform ? std::string_view(platform).starts_with("xcb") : !env_set("WAYLAND_DISPLAY");
    if (!x11)
        return {};
    if (!env_set("DISPLAY"))
        return "zr45util: no X display to open the window on (DISPLAY is not set); zr45 is the command line\n";
    // A null display name makes xcb use DISPLAY; the connection is only tested for an error and
    // closed again.
    xcb_connection_t* x = xcb_connect(nullptr, nullptr);
    const int error = xcb_connection_has_error(x);
    xcb_disconnect(x);
    if (error == 0)
        return {};
    const std::string display = std::getenv("DISPLAY");
    const char* why = error == XCB_CONN_CLOSED_PARSE_ERR       ? "no display has that name"
                      : error == XCB_CONN_CLOSED_INVALID_SCREEN ? "it has no such screen"
                                                                : "no X server answers there, or it refused this user";
    return "zr45util: cannot open the display \"" + display + "\" (" + why + "); zr45 is the command line\n";
}

}  // namespace zr45
