// A file's owner, group and mode from stat(), the names from the user and
// group databases.
#include "host/file_owner.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

namespace zr45 {

namespace {

std::string group_name(gid_t gid)
{
    if (const group* g = ::getgrgid(gid))
        return g->gr_name;
    return std::to_string(gid);
}

std::string user_name(uid_t uid)
{
    if (const passwd* p = ::getpwuid(uid))
        return p->pw_name;
    return std::to_string(uid);
}

}  // namespace

std::optional<FileOwner> file_owner(const std::string& path)
{
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    FileOwner o;
    o.user = user_name(st.st_uid);
    o.group = group_name(st.st_gid);
    o.mode = static_cast<unsigned>(st.st_mode & 07777);
    o.group_may_read_write = (st.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    o.group_is_superuser = st.st_gid == 0;
    return o;
}

}  // namespace zr45
