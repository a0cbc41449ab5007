#pragma once
// What an operation may ask of whoever started it: the window answers with
// real dialogs, the command line on standard error, tests with a recorder.
#include <optional>
#include <string>

namespace zr45 {

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // A modal box with one OK button.
    virtual void message_box(const std::string& text) = 0;
    // A Yes/No question; true for Yes.
    virtual bool ask_yes_no(const std::string& question) = 0;
    // The hourglass while an operation talks to the device.
    virtual void set_busy(bool busy) = 0;
    // The progress bar: position out of maximum (maximum 0 hides it).
    virtual void set_progress(long position, long maximum) = 0;
    // The file-open dialog; nothing when cancelled.
    virtual std::optional<std::string> choose_open_file(const std::string& filter,
                                                        const std::string& initial_name) = 0;
    // The desktop's handler for a web address or a file; false when it failed.
    virtual bool open_with_desktop(const std::string& url_or_path) = 0;
};

// A front end that shows nothing and answers No; used until one is set.
class SilentFrontEnd : public FrontEnd {
public:
    void message_box(const std::string&) override {}
    bool ask_yes_no(const std::string&) override { return false; }
    void set_busy(bool) override {}
    void set_progress(long, long) override {}
    std::optional<std::string> choose_open_file(const std::string&, const std::string&) override
    {
        return std::nullopt;
    }
    bool open_with_desktop(const std::string&) override { return false; }
};

}  // namespace zr45
