#pragma once
// The front-end port with real dialogs: message and Yes/No boxes, the wait
// cursor, the progress bar, the file-open dialog and the desktop's "open".
#include "core/front_end.h"

class QProgressBar;
class QWidget;

namespace zr45 {

class QtFrontEnd final : public FrontEnd {
public:
    QtFrontEnd(QWidget* parent, QProgressBar* progress) : parent_(parent), progress_(progress) {}
    ~QtFrontEnd() override;

    void message_box(const std::string& text) override;
    bool ask_yes_no(const std::string& question) override;
    void set_busy(bool busy) override;
    void set_progress(long position, long maximum) override;
    std::optional<std::string> choose_open_file(const std::string& filter, const std::string& initial_name) override;
    bool open_with_desktop(const std::string& url_or_path) override;

private:
    QWidget* parent_;
    QProgressBar* progress_;
    bool busy_ = false;
};

// The caption of the program's boxes.
extern const char* const kBoxTitle;

// A filter of the form "Log files (*.sbp)|*.sbp|All files|*.*" as the file
// dialog takes it: "Log files (*.sbp) (*.sbp);;All files (*.*)".
std::string dialog_filter(const std::string& filter);

}  // namespace zr45
