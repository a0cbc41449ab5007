#pragma once
// zr45util's command line: a port to choose and a log file to open at start
// (as a desktop entry's %f or a file manager's "Open with" hands it over), or
// --help and --version, which are answered before any window or display is
// looked for.
#include <string>
#include <vector>

namespace zr45 {

struct StartOptions {
    std::string port;  // --port PATH: chosen in the port box in place of the stored one
    std::string file;  // FILE: opened at start and shown on "Browse"
};

struct StartCommand {
    // Open the window, or print text and end with status (0 for --help and
    // --version on standard output, 2 for a usage error on standard error).
    bool open_window = true;
    StartOptions options;
    int status = 0;
    std::string text;
};

// The program's arguments, without its own name.
StartCommand parse_start_command(const std::vector<std::string>& args);

// The line that says why the window cannot open, else empty: no display
// named (no QT_QPA_PLATFORM, DISPLAY or WAYLAND_DISPLAY), or an X display
// that does not open.
std::string no_display_line();

}  // namespace zr45
