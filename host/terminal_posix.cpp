/*
 * Asks isatty() whether standard input or standard error is a terminal.
 */
#include "host/terminal.h"

#include <unistd.h>

namespace zr45 {

bool standard_input_is_terminal() { return ::isatty(STDIN_FILENO) != 0; }
bool standard_error_is_terminal() { return ::isatty(STDERR_FILENO) != 0; }

}  // namespace zr45
