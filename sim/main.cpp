// zr45sim: a simulated ZR45 on a pseudo-terminal. Prints the port path as its
// first line, then serves until it is ended (SIGTERM, SIGINT).
#include "model/version.h"
#include "sim/options.h"
#include "sim/pty_server.h"

#include <csignal>
#include <cstdio>
#include <cstring>

namespace {
std::atomic<bool> stop_requested{false};
void on_signal(int) { stop_requested = true; }
}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    for (const auto& a : args) {
        // --man for the package's build: the manual page.
        if (a == "-h" || a == "--help" || a == "--version" || a == "--man") {
            const std::string text = a == "--version" ? std::string("zr45sim ") + zr45::program_version() + "\n"
                                     : a == "--man"   ? zr45::sim::manual_page()
                                                      : zr45::sim::usage_text();
            std::fputs(text.c_str(), stdout);
            return 0;
        }
    }
    zr45::sim::DeviceModel model;
    zr45::sim::answer_like_current_firmware(model);
    if (const std::string err = zr45::sim::apply_options(args, model); !err.empty()) {
        std::fprintf(stderr, "%s\n%s", err.c_str(), zr45::sim::usage_text().c_str());
        return 2;
    }
    zr45::sim::PtyServer server(model);
    const std::string path = server.open();
    if (path.empty()) {
        std::fprintf(stderr, "zr45sim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
        return 1;
    }
    // The handlers come first: a caller may end the simulator as soon as it
    // has read the port.
    std::signal(SIGTERM, on_signal);
    std::signal(SIGINT, on_signal);
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    server.serve(stop_requested);
    if (const std::string err = zr45::sim::finish_options(model); !err.empty()) {
        std::fprintf(stderr, "%s\n", err.c_str());
        return 1;
    }
    return 0;
}
