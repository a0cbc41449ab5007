#pragma once
// The "Settings" page: device information, the user name and the options.
class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class SettingsPage {
public:
    // Builds the page's controls into page and binds them through binder.
    SettingsPage(QWidget* page, FormBinder& binder);

    // The buttons' handlers.
    void Button_Set_languageClick();
    void Button_Read_ConfigClick();
    void Button_Factory_ResetClick();
    void Button_update_username_binClick();

private:
    Session& s_;
};

}  // namespace zr45
