#include "log/output_file.h"

#include "core/message_log.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace zr45 {

void remove_output(const std::string& name)
{
    std::error_code ec;
    const std::filesystem::file_status st = std::filesystem::status(name, ec);
    if (std::filesystem::is_character_file(st) || std::filesystem::is_block_file(st) ||
        std::filesystem::is_fifo(st) || std::filesystem::is_socket(st))
        return;
    std::filesystem::remove(name, ec);
}

std::string not_created_line(const std::string& name, int error)
{
    return name + " not made: it cannot be created (" + std::strerror(error) + ")";
}

std::string not_written_line(const std::string& name, int error)
{
    return name + " not made: it could not be written (" + std::strerror(error) + ")";
}

std::string write_failed_line(const std::string& name, int error)
{
    const std::string line = "Write to file " + name + " failed!";
    return error == 0 ? line : line + " (" + std::strerror(error) + ")";
}

OutputFile::OutputFile(std::string name, MessageLog& log, Report report)
    : name_(std::move(name)), log_(log), when_(report)
{
    remove_output(name_);
    file_ = std::fopen(name_.c_str(), "wb");
    if (!file_)
        this->report(not_created_line(name_, errno));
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
            remove_output(name_);
            if (!reported_)
                report(not_written_line(name_, error_));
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
