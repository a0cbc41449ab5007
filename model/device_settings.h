#pragma once
// The device's user settings record and its bytes in the settings frames.
#include <cstdint>
#include <vector>

namespace zr45 {

struct DeviceSettings {
    uint8_t language = 0;
    int8_t utc_offset = 0;  // half hours
    uint8_t unit = 0;
    uint8_t log_mode = 0;
    uint8_t min_speed = 0;
    uint8_t spd_genie = 0;
    uint8_t speed_avg = 0;
    uint8_t buzzer = 0;
    uint8_t action_spd = 0;
    uint8_t spd_font = 0;
    uint8_t history = 0;
    uint8_t scroll_sec = 0;
    uint8_t extended = 0;  // the firmware has the seven extended settings
};

// The settings bytes S0..S3, and S4..S6 with extended settings.
std::vector<uint8_t> pack_settings(const DeviceSettings& s);
// Reads the bytes that the response holds (data after the id); fields whose
// bytes are missing keep their values.
void unpack_settings(const uint8_t* data, int length, DeviceSettings& s);

}  // namespace zr45
