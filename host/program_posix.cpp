#include "host/program.h"

namespace zr45 {

// A POSIX program's arguments are its bytes, taken as they come.
std::vector<std::string> program_arguments(int argc, char** argv) { return {argv, argv + argc}; }

void use_utf8_console() {}

}  // namespace zr45
