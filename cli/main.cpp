/*
 * Program entry point: switches the console to UTF-8, gets the arguments as owned strings, and
 * passes them to the command line as a null-terminated argv.
 */
#include "cli/cli.h"
#include "host/program.h"

#include <string>
#include <vector>

int main(int argc, char** argv)
{
    zr45::use_utf8_console();
    std::vector<std::string> args = zr45::program_arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& a : args)
        pointers.push_back(a.data());
    pointers.push_back(nullptr);
    return zr45::cli::run(static_cast<int>(args.size()), pointers.data());
}
