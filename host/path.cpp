#include "host/path.h"

namespace zr45 {

// A char8_t text is UTF-8 on every system: converted to UTF-16 on Windows,
// taken byte for byte on POSIX systems.
std::filesystem::path native_path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_path(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

}  // namespace zr45
