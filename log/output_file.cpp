#include "log/output_file.h"

#include "core/message_log.h"

#include <cerrno>
#include <cstring>

namespace zr45 {

OutputFile::OutputFile(std::string name, MessageLog& log, Report report)
    : name_(std::move(name)), log_(log), when_(report)
{
    std::remove(name_.c_str());
    file_ = std::fopen(name_.c_str(), "wb");
    if (!file_)
        this->report(name_ + " not made: it cannot be created (" + std::strerror(errno) + ")");
}

void OutputFile::report(const std::string& line)
{
    reported_ = true;
    if (when_ == Report::AtOnce)
        log_.append(line);
    else
        held_ = line;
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
    bool ok = false;
    if (file_) {
        if (std::fclose(file_) != 0 && error_ == 0)
            error_ = errno != 0 ? errno : EIO;
        file_ = nullptr;
        ok = error_ == 0;
        if (!ok) {
            std::remove(name_.c_str());
            if (!reported_)
                report(name_ + " not made: it could not be written (" + std::strerror(error_) + ")");
        }
    }
    // A failure held for the owner's thread goes to the log now, once.
    if (!held_.empty()) {
        log_.append(held_);
        held_.clear();
    }
    return ok;
}

}  // namespace zr45
