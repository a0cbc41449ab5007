#pragma once
// Who the connected device is and how full its log is.
#include <cstdint>
#include <string>

namespace zr45 {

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

// "1200(0%)": records and fill level.
std::string points_logged_text(int32_t points, uint32_t max);
// The user name made safe for a file name: no path separators, no characters
// that file systems refuse.
std::string file_name_safe(const std::string& text);

}  // namespace zr45
