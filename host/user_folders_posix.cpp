/*
 * Reads environment variables through getenv and picks the user's data folder from them.
 */
#include "host/user_folders.h"

#include <cstdlib>

namespace zr45 {

std::optional<std::string> environment_value(const char* name)
{
    const char* v = std::getenv(name);
    return v ? std::optional<std::string>(v) : std::nullopt;
}

std::string user_data_folder()
{
    // An XDG_DATA_HOME that is set but empty counts as unset.
    if (std::string data = environment_value("XDG_DATA_HOME").value_or(""); !data.empty())
        return data;
    return environment_value("HOME").value_or("") + "/.local/share";
}

}  // namespace zr45
