/*
 * Builds the "Test" page: an auto-test group with its start button and four result pictures, plus
 * a TTFF box and six service buttons. The TTFF box and the service buttons are kept in
 * service_controls_ so show_service_controls can show or hide them together. They start hidden.
 */
#include "app/extra_controls.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <utility>

namespace zr45 {

ExtraControls::ExtraControls(QWidget* test_page, FormBinder& binder)
{
    QGroupBox* group = group_at(test_page, "GroupBoxTestItems", "Auto Test ", {4, 4, 605, 276});
    // The start button is made through the binder's unbuilt_button, and is not kept among the
    // service controls.
    binder.unbuilt_button(group, "BitBtn_Test", "Start ", {10, 26, 90, 40});

    // The four pictures are stacked at one spot; only the grey one starts visible.
    const std::pair<const char*, const char*> pictures[] = {{"ImageGRAY", "result_gray.jpg"},
                                                            {"ImageGREEN", "result_green.jpg"},
                                                            {"ImageRED", "result_red.jpg"},
                                                            {"ImageYELLOWx", "result_yellow.jpg"}};
    for (const auto& [name, file] : pictures) {
        auto* image = new QLabel(group);
        image->setObjectName(name);
        image->setGeometry(500, 26, 90, 73);
        image->setPixmap(picture(file));
        image->setVisible(std::string(name) == "ImageGRAY");
    }

    auto* ttff = check_at(group, "CheckBox_TTFF", "TTFF", {10, 200, 80, 22});
    // The TTFF box is first in service_controls_, so it is hidden and shown along with the
    // buttons.
    FormBinder::mark_unbuilt(ttff);
    service_controls_.push_back(ttff);
    const std::pair<const char*, const char*> service[] = {
        {"Button_Reboot", "Reboot"},          {"Button_VCON_ON", "Enable NMEA"}, {"Button_GPSVCOM_OFF", "Disable NMEA"},
        {"Button_GPSPWRON", "GPS PWR ON"},    {"Button_GPSPWROFF", "GPS PWR OFF"},
        {"Button_GPS_ColdStart", "Cold Start"},
    };
    // Six buttons 98 pixels apart from x 10: the last starts at 500 and ends at 592, inside the
    // 605-wide group.
    int x = 10;
    for (const auto& [name, caption] : service) {
        service_controls_.push_back(binder.unbuilt_button(group, name, caption, {x, 230, 92, 32}));
        x += 98;
    }
    // Hidden from the start, until the extra functions turn them on.
    show_service_controls(false);
}

// The panel and binder are unused: nothing is placed yet.
void ExtraControls::build_beyond_visible_width(QWidget* /*panel*/, FormBinder& /*binder*/) {}

void ExtraControls::show_service_controls(bool shown)
{
    for (QWidget* w : service_controls_)
        w->setVisible(shown);
}

}  // namespace zr45
