#pragma once
// The device's user settings: the option boxes that show it, and
// the read, write and factory-reset requests.
#include <cstdint>
#include <string>
#include <vector>

#include "core/form_state.h"
#include "model/device_settings.h"

namespace zr45 {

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
// Whether the device's firmware has the box's setting: an extended one only
// on firmware that answered with the extended settings.
bool firmware_has(const OptionBox& box, const DeviceSettings& settings);

// A box's label or item as a word to write and to match: its white space
// removed and its letters in upper case ("SCROLL SEC" -> "SCROLLSEC",
// "1 SEC   " -> "1SEC"). No two items of one box have the same word.
std::string setting_word(const std::string& text);
// The index of the item whose word is text's word, or -1.
int find_item(const OptionBox& box, const std::string& text);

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
