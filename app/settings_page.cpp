/*
 * Builds the Settings page's controls at fixed pixel positions and ties each one to a FormState
 * field through the FormBinder, so values pass between the form state and the widgets without code
 * here. Three groups are laid out: device information shown read-only, the user name with its
 * Update button, and the option combo boxes in two columns with three operation buttons. Each
 * button's handler hands the session taken from the binder to one operation: writing or reading
 * the settings, a factory reset, or writing the user name. The page keeps only a reference to that
 * session, so the session must outlive the page.
 */
#include "app/settings_page.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "connection/settings.h"
#include "content/identity_write.h"
#include "core/session.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace zr45 {

// s_ is bound once, here, to the binder's session; every button handler below works on it.
SettingsPage::SettingsPage(QWidget* page, FormBinder& binder) : s_(binder.session())
{
    QGroupBox* info = group_at(page, "Device_Info", "Device Info", {8, 6, 250, 120});
    binder.display_row(info, "ZR45 Ver.", {10, 24, 70, 22}, "Edit_ZR38_Ver", {84, 24, 156, 22},
                       &FormState::Edit_ZR38_Ver);
    binder.display_row(info, "GPS Ver.", {10, 52, 70, 22}, "Edit_log_data_gps_ver", {84, 52, 156, 22},
                       &FormState::Edit_log_data_gps_ver);
    label_at(info, "Serial No", {10, 84, 70, 22});
    auto* sno = new QLabel(info);
    sno->setObjectName("Label_current_sno");
    sno->setGeometry(84, 80, 156, 30);
    // The serial number is made to stand out: bold, at 1.4 times the label's own point size (9 pt
    // becomes 12.6 pt), in green.
    QFont bold = sno->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.4);
    sno->setFont(bold);
    sno->setStyleSheet("color: #008000;");
    binder.bind_label(sno, &FormState::Label_current_sno);

    QGroupBox* user = group_at(page, "Username", "Username", {8, 132, 250, 64});
    QLineEdit* name = edit_at(user, "Edit_username", {10, 28, 150, 24});
    name->setToolTip("CHAR(15)");
    binder.bind_text(name, &FormState::Edit_username);
    binder.operation_button(user, "Button_update_username_bin", "Update", {168, 26, 72, 28},
                            [this] { Button_update_username_binClick(); });

    QGroupBox* options = group_at(page, "GroupBox_options", "Options", {266, 6, 343, 272});
    const auto& boxes = option_boxes();
    // The first six boxes fill the left column and the rest the right one; for example i = 7 gives
    // column 1, row 1, so x = 178 and y = 56, with the box 82 px right of its label.
    for (size_t i = 0; i < boxes.size(); ++i) {
        const int column = i < 6 ? 0 : 1;
        const int row = static_cast<int>(i < 6 ? i : i - 6);
        const int x = 10 + column * 168;
        const int y = 24 + row * 32;
        label_at(options, boxes[i].label, {x, y, 82, 24});
        auto* box = new QComboBox(options);
        box->setObjectName(boxes[i].control);
        box->setGeometry(x + 82, y, 72, 24);
        box->setMaxVisibleItems(16);
        for (const std::string& item : boxes[i].items)
            box->addItem(qs(item));
        // The box's chosen index is bound to that box's own FormState field, given by its entry in
        // option_boxes.
        binder.bind_index(box, boxes[i].index);
    }
    binder.operation_button(options, "Button_Set_language", "Update", {10, 226, 100, 32},
                            [this] { Button_Set_languageClick(); });
    binder.operation_button(options, "Button_Read_Config", "Read ", {120, 226, 100, 32},
                            [this] { Button_Read_ConfigClick(); });
    // Unlike the other two buttons, Reset also takes a FormState flag, which the binder uses for
    // its enabled state.
    binder.operation_button(options, "Button_Factory_Reset", "Reset", {230, 226, 100, 32},
                            [this] { Button_Factory_ResetClick(); }, &FormState::Button_Factory_Reset_enabled);
}

// The options' Update button writes the settings through write_settings; Read fetches them back.
void SettingsPage::Button_Set_languageClick() { write_settings(s_); }
void SettingsPage::Button_Read_ConfigClick() { read_settings(s_); }
void SettingsPage::Button_Factory_ResetClick() { factory_reset(s_); }
void SettingsPage::Button_update_username_binClick() { write_user_name(s_); }

}  // namespace zr45
