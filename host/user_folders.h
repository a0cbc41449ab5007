#pragma once
// Where a user's own data goes, and the environment's values, as UTF-8.
#include <optional>
#include <string>

namespace zr45 {

// Nothing when the variable is not set.
std::optional<std::string> environment_value(const char* name);

// The folder for a user's data files: $XDG_DATA_HOME, else
// ~/.local/share; on Windows %LOCALAPPDATA%. Empty when none is known.
std::string user_data_folder();

}  // namespace zr45
