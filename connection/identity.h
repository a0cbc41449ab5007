#pragma once
// Who the connected device is and how full its log is, and the name proposed
// for the next downloaded log file.
#include <cstdint>
#include <ctime>
#include <string>

namespace zr45 {

class Session;

struct DeviceIdentity {
    std::string firmware_version;         // up to 32 characters
    std::string user_name = "username";   // up to 18 characters
    int32_t serial_number = 0;
};

struct LoggerStatus {
    int32_t log_points = 0;
    uint32_t log_memory_bytes = 0;
};

constexpr int kFirmwareVersionMax = 32;
constexpr int kUserNameMax = 18;

// Records the log memory can hold (32 bytes each).
uint32_t max_points(const LoggerStatus& status);

// Firmware version, settings read and logger status; 0 on success, 5 on a time-out.
int query_firmware_and_status(Session& s);
// Copies identity and status into the "Settings" and "Log Data" boxes.
void show_identity_and_status(Session& s);
// The window caption naming the connected device: the program's caption,
// then " (%09d::%s)" with the serial number and the user name.
std::string device_caption(const DeviceIdentity& id);
// "1200(0%)": records and fill level.
std::string points_logged_text(int32_t points, uint32_t max);

// The session's local date as YYYYMMDD and time as HHMMSS (the PC's clock
// unless the session has another source).
std::string date_text(const Session& s);
std::string time_text(const Session& s);

// The current directory joined with USER_SERIAL_DATE_TIME.sbp.
std::string default_log_file_name(const Session& s);
// The user name made safe for a file name: no path separators, no characters
// that file systems refuse.
std::string file_name_safe(const std::string& text);

}  // namespace zr45
