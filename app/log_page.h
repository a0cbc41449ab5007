#pragma once
// The "Log Data" page: the device's log information and commands, file
// conversion, the file selection and the progress bar.
class QProgressBar;
class QWidget;

namespace zr45 {

class FormBinder;

// Builds the page's controls into page and binds them through binder.
// Returns the page's progress bar, which the operations move.
QProgressBar* build_log_page(QWidget* page, FormBinder& binder);

}  // namespace zr45
