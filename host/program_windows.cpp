#include "host/program.h"

#include "host/win32.h"

#include <windows.h>
#include <shellapi.h>

namespace zr45 {

// argv holds the command line in the system's code page, which may not have
// every letter of a name: the UTF-16 command line has them all.
std::vector<std::string> program_arguments(int argc, char** argv)
{
    int n = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &n);
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> args;
    for (int i = 0; i < n; ++i)
        args.push_back(utf8(wide[i]));
    LocalFree(wide);
    return args;
}

void use_utf8_console() { SetConsoleOutputCP(CP_UTF8); }

}  // namespace zr45
