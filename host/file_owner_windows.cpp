#include "host/file_owner.h"

namespace zr45 {

// Windows grants a port to whoever is logged in; it has no owner and group to
// name in a message.
std::optional<FileOwner> file_owner(const std::string&) { return std::nullopt; }

}  // namespace zr45
