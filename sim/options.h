#pragma once
// The zr45sim command line: who the device is and which faults it has.
#include "sim/device_model.h"

#include <string>
#include <vector>

namespace zr45::sim {

// zr45sim's device before its options: current firmware, whose settings
// answer has the seven extended bytes (the model's own default is older
// firmware, which the unit tests keep).
constexpr const char* kCurrentFirmware = "V2.0G";
void answer_like_current_firmware(DeviceModel& model);

// An option of zr45sim: its name, the value it takes (empty: none), what it
// means and, for one that takes a value, what holds when it is not given.
// Every option the simulator takes is in sim_options(): the usage text and
// the manual page are made from it, and a name not in it is refused.
struct SimOption {
    std::string name;
    std::string value;
    std::string meaning;
    std::string fallback;
};
const std::vector<SimOption>& sim_options();
// The meaning and its default: "records logged ... (default: 1200)".
std::string option_text(const SimOption& option);

// Applies the options to the model; returns an error text, empty when all
// options were understood.
std::string apply_options(const std::vector<std::string>& args, DeviceModel& model);
std::string usage_text();
// The manual page (roff, section 1), for the package.
std::string manual_page();
// What the options ask for when the simulator ends (the track area's dump);
// an error text, empty when all went well.
std::string finish_options(DeviceModel& model);

}  // namespace zr45::sim
