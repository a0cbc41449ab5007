#include "log/output_file.h"

#include "core/message_log.h"

#include <cerrno>
#include <cstring>

namespace zr45 {

OutputFile::OutputFile(std::string name, MessageLog& log) : name_(std::move(name)), log_(log)
{
    std::remove(name_.c_str());
    file_ = std::fopen(name_.c_str(), "wb");
    if (!file_) {
        log_.append(name_ + " not made: it cannot be created (" + std::strerror(errno) + ")");
        reported_ = true;
    }
}

OutputFile::~OutputFile() { close(); }

void OutputFile::write(const void* bytes, size_t count)
{
    if (!file_ || error_ != 0 || count == 0)
        return;
    if (std::fwrite(bytes, 1, count, file_) != count)
        error_ = errno != 0 ? errno : EIO;
}

bool OutputFile::close()
{
    if (!file_)
        return false;
    if (std::fclose(file_) != 0 && error_ == 0)
        error_ = errno != 0 ? errno : EIO;
    file_ = nullptr;
    if (error_ == 0)
        return true;
    std::remove(name_.c_str());
    if (!reported_) {
        log_.append(name_ + " not made: it could not be written (" + std::strerror(error_) + ")");
        reported_ = true;
    }
    return false;
}

}  // namespace zr45
