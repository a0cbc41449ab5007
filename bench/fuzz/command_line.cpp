// The command line's words, NUL-separated in the input, through the parsing
// and every action's argument check; nothing is run.
#include "cli/cli.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<std::string> words(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            words.emplace_back();
        else
            words.back() += static_cast<char>(data[i]);
    }
    if (size == 0)
        words.clear();
    zr45::cli::parse_command_line(words, zr45::cli::Answer::No);
    return 0;
}
