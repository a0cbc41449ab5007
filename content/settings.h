#pragma once
// The device's user settings: the record, the option boxes that show it, and
// the read, write and factory-reset requests.
#include <cstdint>
#include <string>
#include <vector>

#include "core/form_state.h"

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


// One option box of the "Options" group: its control, the caption of its
// label, its items, and how its index maps to the record's field.
struct OptionBox {
    const char* control;
    const char* label;
    std::vector<std::string> items;
    int FormState::*index;
    bool extended;  // only on firmware with extended settings
    int (*to_index)(const DeviceSettings&);
    void (*from_index)(DeviceSettings&, int);
};

// The boxes in the order of the "Options" group.
const std::vector<OptionBox>& option_boxes();

// The settings bytes S0..S3, and S4..S6 with extended settings.
std::vector<uint8_t> pack_settings(const DeviceSettings& s);
// Reads the bytes that the response holds (data after the id); fields whose
// bytes are missing keep their values.
void unpack_settings(const uint8_t* data, int length, DeviceSettings& s);

// Record -> boxes, and boxes -> record. A box with no selection (or an index
// outside its list) leaves the record's field as it is.
void settings_to_boxes(const DeviceSettings& s, FormState& f);
void boxes_to_settings(const FormState& f, DeviceSettings& s);

class Session;

// The three buttons' operations: the settings read into the boxes, the boxes
// written to the device, and the factory reset followed by a read. 0 on
// success, 1 on failure (no port, or time-out).
int read_settings(Session& s);
int write_settings(Session& s);
int factory_reset(Session& s);

}  // namespace zr45
