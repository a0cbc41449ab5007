/*
 * Builds the Device page's widgets and binds each one to a form-state field through the
 * FormBinder. The page has points of interest, common commands, the track panel, the serial number
 * and two read-only radio groups. Buttons run their handlers through the binder's runner. Each
 * handler forwards to a free command function acting on the session taken from the binder. Radio
 * groups and display fields only receive form-to-widget bindings, so they show device values and
 * never write back.
 */
#include "app/device_page.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "content/identity_write.h"
#include "content/poi.h"
#include "content/tracks.h"
#include "core/session.h"
#include "service/commands.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace zr45 {

namespace {

// The "Common Commands" group tells of a double click on itself.
class CommandGroup final : public QGroupBox {
public:
    // The callback is stored and run on every double click anywhere on the group's own area.
    CommandGroup(const char* caption, QWidget* parent, std::function<void()> on_double_click)
        : QGroupBox(caption, parent), on_double_click_(std::move(on_double_click))
    {
    }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        // The event is accepted so the double click goes no further up the parent widgets.
        on_double_click_();
        event->accept();
    }

private:
    std::function<void()> on_double_click_;
};

// A radio group that only shows a form-state index: the device's value, not
// a choice of the user's.
void radio_group(QWidget* parent, const char* name, const char* caption, QRect geometry,
                 const std::vector<const char*>& items, int columns, int FormState::*field, FormBinder& binder)
{
    // Items fill columns top to bottom; each column's x is found after its last button is placed.
    constexpr int kRowHeight = 17;
    QGroupBox* group = group_at(parent, name, caption, geometry);
    auto* buttons = new QButtonGroup(group);
    // Rows per column, rounded up: 10 items in 2 columns give 5 rows, so items 0 to 4 form column
    // 0 and 5 to 9 form column 1; 3 items in 3 columns give 1 row each.
    const int rows = static_cast<int>((items.size() + static_cast<size_t>(columns) - 1) / static_cast<size_t>(columns));
    // Each column as wide as its widest item, the last one taking the rest.
    int x = 8;
    for (size_t i = 0; i < items.size(); ++i) {
        const int column = static_cast<int>(i) / rows;
        const int row = static_cast<int>(i) % rows;
        auto* b = new QRadioButton(items[i], group);
        // Buttons ignore the mouse and focus, so the user cannot change the shown value.
        b->setAttribute(Qt::WA_TransparentForMouseEvents);
        b->setFocusPolicy(Qt::NoFocus);
        buttons->addButton(b, static_cast<int>(i));
        // Each button's width runs to the group's right edge less 8, so a button is never clipped
        // before its column's width is known.
        b->setGeometry(x, 18 + row * kRowHeight, geometry.width() - 8 - x, kRowHeight);
        // At a column's last row, or the last item, x moves past the widest button in that column
        // plus a 6-pixel gap.
        if (row == rows - 1 || i + 1 == items.size()) {
            int widest = 0;
            // Looping only to row covers a shorter last column without reaching past the items.
            for (int r = 0; r <= row; ++r)
                widest = std::max(widest, buttons->button(column * rows + r)->sizeHint().width());
            x += widest + 6;
        }
    }
    // There is no to_form direction: the index is only shown, never read back.
    binder.bind(nullptr, [buttons, field](const FormState& f) {
        const int index = f.*field;
        // The button id is the item's index, so an index of the form maps straight to its button.
        if (QAbstractButton* b = buttons->button(index)) {
            b->setChecked(true);
        } else if (QAbstractButton* checked = buttons->checkedButton()) {
            // No item for the value: none is shown as chosen.
            buttons->setExclusive(false);
            checked->setChecked(false);
            buttons->setExclusive(true);
        }
    });
}

}  // namespace

// The session is the binder's own, so handlers act on the same form state the bindings fill.
DevicePage::DevicePage(QWidget* page, FormBinder& binder) : s_(binder.session())
{
    // Three columns: points of interest and the common commands; the tracks;
    // the serial number and what the device reported of its language and unit.
    build_poi_group(page, binder);
    // Each build step places its widgets by fixed geometry on the page; no step depends on
    // another's widgets.
    build_common_commands(page, binder);
    build_track_panel(page, binder);
    build_serial_number(page, binder);
    build_radio_groups(page, binder);
}

void DevicePage::build_poi_group(QWidget* page, FormBinder& binder)
{
    QGroupBox* group = group_at(page, "GroupBox_WPT", "POI", {4, 4, 250, 178});
    for (int i = 0; i < kPoiSlots; ++i) {
        const std::string n = std::to_string(i + 1);
        // Each slot sits 28 pixels below the last: slot index 1 is at y 50.
        const int y = 22 + i * 28;
        QCheckBox* box = check_at(group, ("CheckBox_POI" + n).c_str(), ("POI#" + n).c_str(), {8, y, 64, 22});
        binder.bind_check(box, poi_slot_controls[static_cast<size_t>(i)].check);
        QLineEdit* edit = edit_at(group, ("Edit_POI" + n).c_str(), {74, y, 168, 22});
        edit->setToolTip("latitude,longitude in degrees, e.g. 12.3456789,-98.7654321");
        binder.bind_text(edit, poi_slot_controls[static_cast<size_t>(i)].edit);
        // Only the second slot's box starts an operation on click; it goes through the runner like
        // a button.
        if (i == 1)
            QObject::connect(box, &QCheckBox::clicked, group,
                             [this, &binder] { binder.run([this] { CheckBox_POI2Click(); }); });
    }
    // Download, Upload and Delete share one row, 80 pixels apart.
    binder.operation_button(group, "Button_POI_download", "Download", {8, 138, 74, 30},
                            [this] { Button_POI_downloadClick(); });
    binder.operation_button(group, "Button_POI_upload", "Upload", {88, 138, 74, 30},
                            [this] { Button_POI_uploadClick(); });
    binder.operation_button(group, "Button_POI_delete", "Delete", {168, 138, 74, 30},
                            [this] { Button_POI_deleteClick(); });
}

void DevicePage::build_common_commands(QWidget* page, FormBinder& binder)
{
    // The double click is not run through the runner. Widgets are copied to the form first, so the
    // toggle sees current values, and back after, so its result shows.
    auto* group = new CommandGroup("Common Commands", page, [this, &binder] {
        binder.widgets_to_form();
        Common_CommandDblClick();
        binder.form_to_widgets();
    });
    group->setObjectName("Common_Command");
    group->setGeometry(4, 186, 250, 92);
    group->setToolTip("Double click to show or hide \"Power Off\" and \"Clear Log\"");
    // Power Off is enabled by its own form field as well as by no operation running.
    QPushButton* power_off =
        binder.operation_button(group, "Button_Power_Off", "Power Off", {8, 26, 112, 32},
                                [this] { Button_Power_OffClick(); }, &FormState::Button_Power_Off_enabled);
    // Visibility is a separate form field, which the double click's toggle can change.
    binder.bind(nullptr, [power_off](const FormState& f) { power_off->setVisible(f.Button_Power_Off_visible); });
    binder
        .operation_button(group, "Button_off_and_clear", "Pwr Off+Clr Log", {128, 26, 114, 32},
                          [this] { Button_off_and_clearClick(); }, &FormState::Button_off_and_clear_enabled)
        ->setToolTip("fw V0.6 or above ,disable auto connect ! Delete log tracks,waypoints!");
}

void DevicePage::build_track_panel(QWidget* page, FormBinder& binder)
{
    auto* panel = new QWidget(page);
    panel->setObjectName("Panel_TRK");
    panel->setGeometry(258, 4, 158, 274);
    QGroupBox* group = group_at(panel, "GroupBox_Track", "Track", {0, 0, 158, 274});
    for (int i = 0; i < kTrackCount; ++i) {
        const std::string n = std::to_string(i + 1);
        const int y = 20 + i * 24;
        binder.bind_check(check_at(group, ("CheckBox_track" + n).c_str(), ("Track#" + n).c_str(), {8, y, 68, 22}),
                          track_controls[static_cast<size_t>(i)].check);
        QLineEdit* count = edit_at(group, ("Edit_trk" + n).c_str(), {78, y, 72, 22});
        // The point count is only shown: disabled, and bound from the form.
        count->setEnabled(false);
        count->setToolTip("points in the track");
        binder.bind_text(count, track_controls[static_cast<size_t>(i)].points);
    }
    // One table of name, caption and member handler lets a single loop build the track buttons.
    struct Command {
        const char* name;
        const char* caption;
        void (DevicePage::*handler)();
    };
    const Command commands[] = {
        {"TRK_Download", "TRKs Download", &DevicePage::TRK_DownloadClick},
        {"TRK_Erase", "TRKs Delete", &DevicePage::TRK_EraseClick},
        {"TRK_Upload", "TRKs Upload", &DevicePage::TRK_UploadClick},
        {"Button5", "TRK Tag Del", &DevicePage::Button5Click},
        {"Button_TRK_TO_RMC", "TRK-->RMC", &DevicePage::Button_TRK_TO_RMCClick},
        {"BitBtn1", "BitBtn1", &DevicePage::BitBtn1Click},
    };
    // Six buttons 25 pixels apart from y 120: the last starts at 245 and ends at 269, inside the
    // 274-high group.
    int y = 120;
    for (const Command& c : commands) {
        // The member pointer is copied out because c refers into the local array, which is gone by
        // the time a button is clicked.
        const auto handler = c.handler;
        binder.operation_button(group, c.name, c.caption, {8, y, 142, 24}, [this, handler] { (this->*handler)(); });
        y += 25;
    }
}

void DevicePage::build_serial_number(QWidget* page, FormBinder& binder)
{
    QGroupBox* group = group_at(page, "GroupBox_sno", "Serial Number", {420, 4, 189, 114});
    QLineEdit* sno = edit_at(group, "MaskEdit_sno", {8, 20, 173, 24});
    // Nine characters at most, matching the tooltip's range up to 999999999.
    sno->setMaxLength(9);
    sno->setToolTip("nine digits at most: 0 to 999999999");
    binder.bind_text(sno, &FormState::MaskEdit_sno);
    binder.operation_button(group, "BitBtn_update_sno", "Update SNo", {8, 48, 173, 26},
                            [this] { BitBtn_update_snoClick(); });
    binder.bind_check(check_at(group, "CheckBox_auto_log_clear", "auto log/trk/wpt clear", {8, 76, 177, 18}),
                      &FormState::CheckBox_auto_log_clear);
    binder.bind_check(check_at(group, "CheckBox_auto_poweroff", "auto poweroff", {8, 94, 177, 18}),
                      &FormState::CheckBox_auto_poweroff);
}

void DevicePage::build_radio_groups(QWidget* page, FormBinder& binder)
{
    // Ten languages in 2 columns give 5 rows each.
    radio_group(page, "RadioGroup_lang", "Select Language", {420, 122, 189, 108},
                {"English", "Taiwan", "Chinese", "Japan", "French", "German", "Nederlands", "Italian", "Russian",
                 "Spanish"},
                2, &FormState::RadioGroup_lang, binder);
    // Three units in 3 columns give one row.
    radio_group(page, "RadioGroup_unit", "Units", {420, 234, 189, 44}, {"Km", "Mile", "NM"}, 3,
                &FormState::RadioGroup_unit, binder);
}

// Each handler forwards to a command acting on the session; the binder's runner decides whether it
// runs.
void DevicePage::Button_POI_downloadClick() { download_pois(s_); }
void DevicePage::Button_POI_uploadClick() { upload_pois(s_); }
void DevicePage::Button_POI_deleteClick() { delete_pois(s_); }
void DevicePage::CheckBox_POI2Click() { show_poi_sample_map(s_); }
void DevicePage::Button_Power_OffClick() { power_off(s_); }
void DevicePage::Button_off_and_clearClick() { power_off_after_clear(s_); }
// This one takes only the form state, since it just flips what the common commands group shows.
void DevicePage::Common_CommandDblClick() { toggle_common_commands(s_.form); }
void DevicePage::BitBtn_update_snoClick() { write_serial_number(s_); }
void DevicePage::TRK_DownloadClick() { download_tracks(s_); }
void DevicePage::TRK_EraseClick() { erase_tracks(s_); }
void DevicePage::TRK_UploadClick() { upload_tracks(s_); }
void DevicePage::Button5Click() { invalidate_track_tags(s_); }
void DevicePage::Button_TRK_TO_RMCClick() { convert_tracks(s_); }
void DevicePage::BitBtn1Click() { name_test_kml(s_); }

}  // namespace zr45
