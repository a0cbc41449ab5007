#pragma once
// What a command-line program takes from the system as it starts: its
// arguments as UTF-8 (on Windows from the UTF-16 command line, so any script
// survives), and a console that shows the UTF-8 it prints.
#include <string>
#include <vector>

namespace zr45 {

std::vector<std::string> program_arguments(int argc, char** argv);
void use_utf8_console();

}  // namespace zr45
