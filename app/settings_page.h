#pragma once
// The "Settings" page: device information, the user name and the options.
class QWidget;

namespace zr45 {

class FormBinder;

// Builds the page's controls into page and binds them through binder.
void build_settings_page(QWidget* page, FormBinder& binder);

}  // namespace zr45
