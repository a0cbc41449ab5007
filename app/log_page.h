#pragma once
// The "Log Data" page: the device's log information and commands, file
// conversion, the file selection and the progress bar.
class QProgressBar;
class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class LogPage {
public:
    // Builds the page's controls into page and binds them through binder.
    LogPage(QWidget* page, FormBinder& binder);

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

private:
    Session& s_;
    QProgressBar* gauge_;
};

}  // namespace zr45
