#pragma once
// Who may open a device file, as a message about a refused port names it:
// its owner, its group and its permission bits.
#include <optional>
#include <string>

namespace zr45 {

struct FileOwner {
    std::string user;   // the owner's name, or its number when it has none
    std::string group;  // likewise the group's
    unsigned mode = 0;  // the permission bits (07777)
    bool group_may_read_write = false;
    bool group_is_superuser = false;  // the administrator's group (root)
};

// Nothing when the file cannot be looked at.
std::optional<FileOwner> file_owner(const std::string& path);

}  // namespace zr45
