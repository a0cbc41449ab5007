#pragma once
// The window's control values that operations read and write, one field per
// control, named after it. The window binds its widgets to these fields; the
// command line sets them from its arguments; tests set and read them directly.

#include <string>
#include <string_view>
#include <vector>

namespace zr45 {

struct FormState {
    std::string caption;  // the window caption

    // "Connection"
    std::string ComboBox_COM = "COM1";         // the port box's text
    std::vector<std::string> ComboBox_COM_items;
    std::vector<std::string> ComboBox_COM_labels;  // each item's hardware, "" for none
    int ComboBox_COM_Baud = 8;                 // selected position of the baud list
    std::string BitBtn_connect = "Connect ";   // caption

    // "Settings": device info and user name
    std::string Edit_ZR38_Ver;
    std::string Edit_log_data_gps_ver;
    std::string Label_current_sno = "999999999";
    std::string Label2_ver;
    std::string Edit_username;

    // "Settings": options (selected item index; -1 = no selection)
    int ComboBox_LOG = 0;
    int ComboBox_MIN_SPEED = 0;
    int ComboBox_UNIT = 0;
    int ComboBox_utc_offset = 24;
    int ComboBox_SPEED_AVG = 9;
    int ComboBox_SPD_GENIE = 0;
    int ComboBox_ACTION_SPD = 0;
    int ComboBox_SPD_FONT = 0;
    int ComboBox_history = 0;
    int ComboBox_scroll_sec = 0;
    int ComboBox_BUZZER = 0;
    int RadioGroup_lang = 0;
    int RadioGroup_unit = 0;

    // "Log Data"
    std::string Edit_maximumpoints = "0";
    std::string Edit_pointslogged = "0";
    bool CheckBox_auto_log_clear_after_download = false;
    bool CheckBox_sbp_header = true;
    bool CheckBox_Google_Earth_View = false;
    bool CheckBox_PLT = false;
    bool CheckBox_CSV = false;
    bool CheckBox_KML = false;
    bool CheckBox_GPX = true;
    bool CheckBox_splite_track = true;
    bool CheckBox_split_sbp = false;  // hidden "Split SBP": split instead of converting
    std::string Label_convert_statistic;
    std::string Edit_Filename;

    // "Browse"
    std::string Edit_StringGrid;

    // Enabled states that the connected and not-connected looks change
    bool BitBtn_connect_enabled = true;
    bool ComboBox_COM_enabled = true;
    bool ComboBox_COM_Baud_enabled = false;
    bool Button_clearlog_enabled = true;
    bool BitBtn_offline_convert_enabled = true;
    bool Button_Power_Off_enabled = false;
    bool Button_off_and_clear_enabled = false;
    bool BitBtn_Test_enabled = true;
    bool Button_Factory_Reset_enabled = true;
    bool window_enabled = true;  // the whole window; off while a log download runs

    // Visibility that the double click on "Common Commands" toggles
    bool common_commands_shown = false;
    bool Button_Power_Off_visible = true;
    bool Button_clearlog_visible = true;

    // Beyond the visible width: the points of interest (all boxes checked at start)
    bool CheckBox_POI1 = true;
    bool CheckBox_POI2 = true;
    bool CheckBox_POI3 = true;
    bool CheckBox_POI4 = true;
    std::string Edit_POI1;
    std::string Edit_POI2;
    std::string Edit_POI3;
    std::string Edit_POI4;

    // Beyond the visible width: the track panel (all boxes checked at start)
    bool CheckBox_track1 = true;
    bool CheckBox_track2 = true;
    bool CheckBox_track3 = true;
    bool CheckBox_track4 = true;
    std::string Edit_trk1 = "Edit_trk1";  // point counts, written by the track conversion
    std::string Edit_trk2 = "Edit_trk2";
    std::string Edit_trk3 = "Edit_trk3";
    std::string Edit_trk4 = "Edit_trk4";

    // The serial number write and what follows it (and every self-test run)
    std::string MaskEdit_sno;
    bool CheckBox_auto_log_clear = false;
    bool CheckBox_auto_poweroff = false;

    // "Test": the self-test's items ("GYRO", "HRM" and "TTFF" are never enabled)
    bool CheckBox_GPS_SNR = false;
    bool CheckBox_RTC = true;
    bool CheckBox_FlashMemory = true;
    bool CheckBox_M_ID = true;
    bool CheckBox_G_ID = true;
    bool CheckBox_GYRO_ID = false;
    bool CheckBox_BATT = true;
    bool CheckBox_GPS_RMC = true;
    bool CheckBox_HRM = false;
    bool CheckBox_HRM_BPM = false;
    bool CheckBox_Buzzer = false;
    bool CheckBox_LCD = false;
    bool CheckBox_VIBRATOR = false;
    bool CheckBox_TTFF = false;
    bool CheckBox_KEY = false;
    // The presets' own flags: what the next click sets their items to, inverted
    bool Label_PCBA_Test_flag = true;
    bool Label_VIS_TEST_flag = false;
    // "Test": the self-test's limits and what it measured
    std::string Edit_batt;
    std::string Edit_batt_std = "423";  // in 0.01 V
    std::string Edit_batt_vary = "6";
    std::string Edit_GPS_SNR_min = "40";
    std::string Edit_GPS_SNR_Read;
    std::string Edit_MAX_SNR_SID = "0";
    std::string Edit_GPS_Ver_expectx = "0";
    std::string Edit_GPS_Ver_Read;
    std::string Edit_TS_Ver_expectx = "1";
    std::string Edit_TS_Ver_Read;
    std::string Edit_abort = "12";  // the result wait in seconds

    // Outside the visible area
    std::vector<std::string> Memo1;
    std::string OpenDialog1_file_name;  // the name the log-file open dialog starts with
};

// The first part of the window caption, and the version text it goes on with.
constexpr std::string_view title_prefix = "ZR45 UTIL ";
constexpr const char* kVersionText = "V1.1B1021B";

// The caption before a device has been named in it.
inline std::string plain_caption() { return std::string(title_prefix) + kVersionText; }

}  // namespace zr45
