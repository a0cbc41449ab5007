#pragma once
// The "Test" page, whose tab shows only while the extra functions are on: the
// self-test's group (its items, edits and result pictures) and the service
// buttons.
#include <vector>

class QGroupBox;
class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class TestPage {
public:
    // Builds the page into page; its service controls start hidden.
    TestPage(QWidget* page, FormBinder& binder);

    void show_service_controls(bool shown);

    // "Start " and the two preset labels.
    void BitBtn_TestClick();
    void Label_PCBA_TestClick();
    void Label_VIS_TESTClick();

    // The service buttons' handlers.
    void Button_RebootClick();
    void Button_VCON_ONClick();
    void Button_GPSVCOM_OFFClick();
    void Button_GPSPWRONClick();
    void Button_GPSPWROFFClick();
    void Button_GPS_ColdStartClick();

private:
    void build_items(QGroupBox* group, FormBinder& binder);
    void build_edits(QGroupBox* group, FormBinder& binder);
    void build_pictures(QGroupBox* group, FormBinder& binder);
    void build_service_buttons(QGroupBox* group, FormBinder& binder);

    QWidget* page_;
    Session& s_;
    std::vector<QWidget*> service_controls_;
};

}  // namespace zr45
