#pragma once
// Letters and digits at random, for the names of temporary files that no
// other writer guesses.
#include <cstddef>
#include <string>

namespace zr45 {

std::string random_letters(size_t count);

}  // namespace zr45
