#pragma once
// Handing a web address or a file to the desktop's own handler (the browser,
// a viewer).
#include <string>

namespace zr45 {

// True when the handler took it.
bool open_with_desktop(const std::string& target);

}  // namespace zr45
