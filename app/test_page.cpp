#include "app/test_page.h"

#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "core/session.h"
#include "service/commands.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <string>
#include <utility>

namespace zr45 {

TestPage::TestPage(QWidget* page, FormBinder& binder) : s_(binder.session())
{
    QGroupBox* group = group_at(page, "GroupBoxTestItems", "Auto Test ", {4, 4, 605, 276});
    binder.unbuilt_button(group, "BitBtn_Test", "Start ", {10, 26, 90, 40});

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
    FormBinder::mark_unbuilt(ttff);
    service_controls_.push_back(ttff);
    struct Service {
        const char* name;
        const char* caption;
        void (TestPage::*handler)();
    };
    const Service service[] = {
        {"Button_Reboot", "Reboot", &TestPage::Button_RebootClick},
        {"Button_VCON_ON", "Enable NMEA", &TestPage::Button_VCON_ONClick},
        {"Button_GPSVCOM_OFF", "Disable NMEA", &TestPage::Button_GPSVCOM_OFFClick},
        {"Button_GPSPWRON", "GPS PWR ON", &TestPage::Button_GPSPWRONClick},
        {"Button_GPSPWROFF", "GPS PWR OFF", &TestPage::Button_GPSPWROFFClick},
        {"Button_GPS_ColdStart", "Cold Start", &TestPage::Button_GPS_ColdStartClick},
    };
    int x = 10;
    for (const Service& c : service) {
        const auto handler = c.handler;
        service_controls_.push_back(binder.operation_button(group, c.name, c.caption, {x, 230, 92, 32},
                                                            [this, handler] { (this->*handler)(); }));
        x += 98;
    }
    show_service_controls(false);
}

void TestPage::show_service_controls(bool shown)
{
    for (QWidget* w : service_controls_)
        w->setVisible(shown);
}

void TestPage::Button_RebootClick() { reboot_device(s_); }
void TestPage::Button_VCON_ONClick() { enable_nmea(s_); }
void TestPage::Button_GPSVCOM_OFFClick() { disable_nmea(s_); }
void TestPage::Button_GPSPWRONClick() { gps_power_on(s_); }
void TestPage::Button_GPSPWROFFClick() { gps_power_off(s_); }
void TestPage::Button_GPS_ColdStartClick() { gps_cold_start(s_); }

}  // namespace zr45
