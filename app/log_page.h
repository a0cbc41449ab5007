#pragma once
// The "Log Data" page: the device's log information and commands, file
// conversion, the file selection and the progress bar.
#include <functional>
#include <string>

class QProgressBar;
class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class LogPage {
public:
    // Builds the page's controls into page and binds them through binder;
    // keep_log_file is given each log file downloaded or opened whole;
    // show_browse brings the "Browse" page forward.
    LogPage(QWidget* page, FormBinder& binder, std::function<void(const std::string&)> keep_log_file,
            std::function<void()> show_browse);

    // The progress bar, which the operations move.
    QProgressBar* gauge() const { return gauge_; }

    // The controls' handlers.
    void CheckBox_sbp_headerClick();
    void Button_downloadlogClick();
    void Button_clearlogClick();
    void BitBtn_offline_convertClick();
    void Load_SBPClick();
    void Button_BrowseClick();
    void Button_TOP10_ReadClick();
    void Button_TOP10_ClearClick();

    // Opens a log file as "Read SBP file" does with it chosen; true when it loaded.
    bool open_file(const std::string& path);

private:
    // Runs an open (0 when it did not fail) and keeps the file it loaded in
    // the logbook; true when one loaded.
    bool keep_if_loaded(const std::function<int()>& open);
    // Whether the operation just run appended this line to the message log
    // (which held `before` lines when it started).
    bool logged_since(size_t before, const std::string& line) const;

    Session& s_;
    std::function<void(const std::string&)> keep_log_file_;
    std::function<void()> show_browse_;
    QProgressBar* gauge_;
};

}  // namespace zr45
