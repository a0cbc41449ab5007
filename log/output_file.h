#pragma once
// The files the operations write, on the one writer that never loses a
// user's file (host/file.h): the lines that say why an output was not made,
// the question before an existing file is replaced, and an output file that
// reports its own failures, so that a run never claims a file it did not
// write.
#include "host/file.h"

#include <cstddef>
#include <string>

namespace zr45 {

class MessageLog;
class Session;

// "<name> not made: ..." for a file that was not opened: what stands at the
// name ("it is a folder, not a file", "it is a device, not a file", ...) or
// "it cannot be created (<reason>)".
std::string not_created_line(const std::string& name, const ReplacingFile& file);
// "<name> not made: it could not be written (<reason>)", the reason of the
// errno value `error`.
std::string not_written_line(const std::string& name, int error);
// The line of a download whose file write failed: "Write to file <name>
// failed! (<reason>)".
std::string write_failed_line(const std::string& name, int error);
// The line of an existing file that the user chose to keep:
// "<name> kept: not overwritten".
std::string kept_line(const std::string& name);

// Writes `bytes` as the whole of the file `name` (a file there is replaced);
// empty when it was made, otherwise its "<name> not made: ..." line.
std::string write_whole_file(const std::string& name, const std::string& bytes);

// Whether the question before replacing a file is still to be asked, or was
// answered already (the window's save dialog asks it).
enum class Overwrite { Ask, Agreed };

// Whether an action may go on to write `name`: a free name, or an existing
// file that may be replaced; with Overwrite::Ask, only after "<name>
// exists!\r\nOverwrite?" is answered Yes (a No appends the kept line). A
// folder, a device or anything but a file is refused with its line.
bool may_write(Session& s, const std::string& name, Overwrite overwrite);

class OutputFile {
public:
    // When a failure is appended to the log: as it happens, or at close()
    // (for a file written by another thread, whose close() is the owner's).
    enum class Report { AtOnce, AtClose };

    // Opens the file's temporary; when that fails, or the name is refused,
    // "<name> not made: ..." goes to the log and every later write does
    // nothing. An existing file of that name is replaced at close().
    OutputFile(std::string name, MessageLog& log, Report report = Report::AtOnce);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* bytes, size_t count);
    // Puts the file in place: true when every byte reached it; otherwise the
    // failure is reported and whatever stood at the name stays as it was.
    bool close();
    const std::string& name() const { return name_; }

private:
    void report(const std::string& line);

    std::string name_;
    MessageLog& log_;
    Report when_;
    std::string held_;  // a failure held until close()
    ReplacingFile file_;
    bool closed_ = false;
};

}  // namespace zr45
