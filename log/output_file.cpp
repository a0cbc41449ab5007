/*
 * Builds the log lines that explain why an output was not made, and decides whether a name may be
 * written. It also wraps ReplacingFile in OutputFile, which reports its own failures. OutputFile's
 * constructor opens the temporary, write() passes bytes through, and close() commits the file
 * once. Failures go to the MessageLog either at once or held until close().
 */
#include "log/output_file.h"

#include "core/message_log.h"
#include "core/session.h"

#include <cstring>

namespace zr45 {

namespace {

const char* kind_text(PathKind kind)
{
    switch (kind) {
    case PathKind::Folder: return "a folder";
    case PathKind::Device: return "a device";
    case PathKind::Pipe: return "a pipe";
    case PathKind::Socket: return "a socket";
    default: return "something else";
    }
}

std::string refused_line(const std::string& name, PathKind kind)
{
    return name + " not made: it is " + kind_text(kind) + ", not a file";
}

}  // namespace

std::string not_created_line(const std::string& name, const ReplacingFile& file)
{
    // A refused name is reported by what stands there; any other open failure is reported with its
    // errno text.
    if (file.refused())
        return refused_line(name, file.target_kind());
    return name + " not made: it cannot be created (" + std::strerror(file.error()) + ")";
}

std::string not_written_line(const std::string& name, int error)
{
    return name + " not made: it could not be written (" + std::strerror(error) + ")";
}

std::string write_failed_line(const std::string& name, int error)
{
    const std::string line = "Write to file " + name + " failed!";
    // With error 0 the line carries no reason in parentheses.
    return error == 0 ? line : line + " (" + std::strerror(error) + ")";
}

std::string kept_line(const std::string& name) { return name + " kept: not overwritten"; }

std::string write_whole_file(const std::string& name, const std::string& bytes)
{
    ReplacingFile out(name);
    if (!out.is_open())
        return not_created_line(name, out);
    if (!out.write(bytes.data(), bytes.size()) || !out.commit())
        return not_written_line(name, out.error());
    return {};
}

bool may_write(Session& s, const std::string& name, Overwrite overwrite)
{
    const PathKind kind = path_kind(name);
    // With Overwrite::Agreed an existing file passes without a question, but a folder, a device or
    // any other non-file is still refused.
    if (kind == PathKind::Free || (kind == PathKind::File && overwrite == Overwrite::Agreed))
        return true;
    if (kind != PathKind::File) {
        s.log_line(refused_line(name, kind));
        return false;
    }
    if (s.ui().ask_yes_no(name + " exists!\r\nOverwrite?"))
        return true;
    s.log_line(kept_line(name));
    return false;
}

OutputFile::OutputFile(std::string name, MessageLog& log, Report report)
    : name_(std::move(name)), log_(log), when_(report), file_(name_)
{
    if (!file_.is_open())
        this->report(not_created_line(name_, file_));
}

void OutputFile::report(const std::string& line)
{
    if (when_ == Report::AtOnce)
        log_.append(line);
    else
        held_ = line;
}

OutputFile::~OutputFile() { close(); }

void OutputFile::write(const void* bytes, size_t count) { file_.write(bytes, count); }

bool OutputFile::close()
{
    bool ok = false;
    // closed_ makes a second close(), the destructor's included, commit nothing and return false.
    if (!closed_ && file_.is_open()) {
        closed_ = true;
        ok = file_.commit();
        if (!ok)
            report(not_written_line(name_, file_.error()));
    }
    // A failure held for the owner's thread goes to the log now, once.
    if (!held_.empty()) {
        log_.append(held_);
        held_.clear();
    }
    return ok;
}

}  // namespace zr45
