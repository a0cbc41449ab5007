#pragma once
// An output file of a conversion: created afresh (an existing file of that
// name is replaced, see remove_output), written in
// large blocks, and reported when it cannot be made, so that a run never
// claims a file it did not write.
#include <cstddef>
#include <cstdio>
#include <string>

namespace zr45 {

class MessageLog;

// The lines of an output that was not made: "<name> not made: it cannot be
// created (<reason>)" and "<name> not made: it could not be written (<reason>)",
// the reason of the errno value `error`.
std::string not_created_line(const std::string& name, int error);
std::string not_written_line(const std::string& name, int error);
// The line of a download whose file write failed (the part written is kept):
// "Write to file <name> failed! (<reason>)".
std::string write_failed_line(const std::string& name, int error);

// Removes an older output of that name (a file, a link or an empty folder),
// so that a failed run leaves none; a device or pipe of that name, or one a
// link leads to (/dev/full), stays whoever runs us, and is written to.
void remove_output(const std::string& name);

class OutputFile {
public:
    // When a failure is appended to the log: as it happens, or at close()
    // (for a file written by another thread, whose close() is the owner's).
    enum class Report { AtOnce, AtClose };

    // Creates the file; when that fails, "<name> not made: ..." goes to the
    // log and every later write does nothing.
    OutputFile(std::string name, MessageLog& log, Report report = Report::AtOnce);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* bytes, size_t count);
    // Closes the file: true when it was created and every byte reached it;
    // otherwise the partial file is removed and the failure reported.
    bool close();
    const std::string& name() const { return name_; }

private:
    void report(const std::string& line);

    std::string name_;
    MessageLog& log_;
    Report when_;
    std::string held_;  // a failure held until close()
    std::FILE* file_ = nullptr;
    int error_ = 0;  // errno of the first failed write
    bool reported_ = false;
};

}  // namespace zr45
