#pragma once
// An output file of a conversion: created afresh (an existing file of that
// name is replaced), written in large blocks, and reported when it cannot be
// made, so that a run never claims a file it did not write.
#include <cstddef>
#include <cstdio>
#include <string>

namespace zr45 {

class MessageLog;

class OutputFile {
public:
    // Creates the file; when that fails, appends "<name> not made: ..." to
    // the log and every later write does nothing.
    OutputFile(std::string name, MessageLog& log);
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    void write(const void* bytes, size_t count);
    // Closes the file: true when it was created and every byte reached it;
    // otherwise the partial file is removed and the failure reported.
    bool close();
    const std::string& name() const { return name_; }

private:
    std::string name_;
    MessageLog& log_;
    std::FILE* file_ = nullptr;
    int error_ = 0;  // errno of the first failed write
    bool reported_ = false;
};

}  // namespace zr45
