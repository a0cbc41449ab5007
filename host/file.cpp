// What the file writer does alike on every system.
#include "host/file.h"

#include <cerrno>

namespace zr45 {

ReplacingFile::~ReplacingFile() { discard(); }

void ReplacingFile::fail(int error)
{
    if (error_ == 0)
        error_ = error != 0 ? error : EIO;
}

}  // namespace zr45
