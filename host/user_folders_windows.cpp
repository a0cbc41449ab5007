#include "host/user_folders.h"

#include "host/win32.h"

#include <cstdlib>

namespace zr45 {

// The UTF-16 environment: the narrow one holds only the code page's letters.
std::optional<std::string> environment_value(const char* name)
{
    const wchar_t* v = ::_wgetenv(utf16(name).c_str());
    return v ? std::optional<std::string>(utf8(v)) : std::nullopt;
}

std::string user_data_folder() { return environment_value("LOCALAPPDATA").value_or(""); }

}  // namespace zr45
