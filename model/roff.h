#pragma once
// Text for the manual pages that the programs print for their package.
#include <string>

namespace zr45 {

// Text for roff: backslashes and minus signs escaped, and a line that would
// start with a control character protected.
std::string roff_text(const std::string& text);

}  // namespace zr45
