#include "host/terminal.h"

#include <windows.h>

namespace zr45 {

namespace {

// A console, not merely a character device: the C runtime's isatty() takes
// NUL for a terminal too.
bool is_console(DWORD which)
{
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(which), &mode) != 0;
}

}  // namespace

bool standard_input_is_terminal() { return is_console(STD_INPUT_HANDLE); }
bool standard_error_is_terminal() { return is_console(STD_ERROR_HANDLE); }

}  // namespace zr45
