#pragma once
// The "Device" page, shown beside the "Test" page while the extra functions
// are on: what a technician needs beyond the everyday pages. The points of
// interest, the common commands with both power-off buttons, the track panel,
// the serial number write, and the language and unit the device reported.
class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class DevicePage {
public:
    DevicePage(QWidget* page, FormBinder& binder);

    // The controls' handlers.
    void Button_POI_downloadClick();
    void Button_POI_uploadClick();
    void Button_POI_deleteClick();
    void CheckBox_POI2Click();
    void Button_Power_OffClick();
    void Button_off_and_clearClick();
    void Common_CommandDblClick();
    void BitBtn_update_snoClick();
    void TRK_DownloadClick();
    void TRK_EraseClick();
    void TRK_UploadClick();
    void Button5Click();
    void Button_TRK_TO_RMCClick();
    void BitBtn1Click();

private:
    void build_poi_group(QWidget* page, FormBinder& binder);
    void build_common_commands(QWidget* page, FormBinder& binder);
    void build_track_panel(QWidget* page, FormBinder& binder);
    void build_serial_number(QWidget* page, FormBinder& binder);
    static void build_radio_groups(QWidget* page, FormBinder& binder);

    Session& s_;
};

}  // namespace zr45
