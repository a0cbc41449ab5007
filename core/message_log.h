#pragma once
// The message log: whole lines appended by the operations, never edited, shown
// in the window's log box and printed by the command line as they come.
#include <functional>
#include <string>
#include <vector>

namespace zr45 {

class MessageLog {
public:
    void append(const std::string& text);
    void clear();
    const std::vector<std::string>& lines() const { return lines_; }
    // Called with each appended line, and on clear; the front end shows them.
    std::function<void(const std::string&)> on_append;
    std::function<void()> on_clear;

private:
    std::vector<std::string> lines_;
};

}  // namespace zr45
