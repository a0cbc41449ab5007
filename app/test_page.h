#pragma once
// The "Test" page, whose tab shows only while the extra functions are on: the
// auto test's group with its result pictures, and the service buttons.
#include <vector>

class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class TestPage {
public:
    // Builds the page into page; its service controls start hidden.
    TestPage(QWidget* page, FormBinder& binder);

    void show_service_controls(bool shown);

    // The service buttons' handlers.
    void Button_RebootClick();
    void Button_VCON_ONClick();
    void Button_GPSVCOM_OFFClick();
    void Button_GPSPWRONClick();
    void Button_GPSPWROFFClick();
    void Button_GPS_ColdStartClick();

private:
    Session& s_;
    std::vector<QWidget*> service_controls_;
};

}  // namespace zr45
