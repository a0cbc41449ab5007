#pragma once
// The zr45 command line: actions run in order over the same operations and
// process-wide state as the window's buttons.
#include <functional>
#include <string>
#include <vector>

namespace zr45::cli {

struct Action {
    std::string name;
    std::string arguments;    // for the usage text, e.g. "[--no-header] [FILE]"
    std::string description;
    int order;                // place in the usage text
    bool talks_to_device;     // connects first when --port is given
    // A usage error for these arguments, or empty when they are fine.
    std::function<std::string(const std::vector<std::string>& args)> check;
    // Runs the action; 0 when it completed, 1 when it reported a failure.
    std::function<int(const std::vector<std::string>& args)> run;
};

// Each group of actions registers itself from its own file.
struct Registrar {
    explicit Registrar(Action action);
};

const std::vector<Action>& actions();

// The file the next "open" dialog answers with (the window's dialog is a
// command-line argument here).
void set_next_open_file(const std::string& path);

int run(int argc, char** argv);

// Checks for arguments.
std::string no_arguments(const std::string& action, const std::vector<std::string>& args);

}  // namespace zr45::cli
