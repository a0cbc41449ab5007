/*
 * Both functions take UTF-8 names and pass them to the C library byte for byte; mkstemp gives the
 * temporary file a unique name.
 */
#include "host/path.h"

#include <unistd.h>

namespace zr45 {

std::FILE* open_file(const std::string& utf8, const char* mode) { return std::fopen(utf8.c_str(), mode); }

std::string make_temporary_file(const std::string& prefix)
{
    std::error_code ec;
    std::string name = (std::filesystem::temp_directory_path(ec) / (prefix + "XXXXXX")).string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

}  // namespace zr45
