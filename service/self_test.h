#pragma once
// The production self-test: the operator ticks test items, the device tests
// them and answers with a mask of the items that passed; the utility measures
// the battery, the GPS signal and the versions itself and judges them. The
// run's outcome (item colours, the result picture, the measured values) is
// kept in the session, so the window, the command line and the tests all see
// it the same way.
#include "core/form_state.h"
#include "model/self_test_result.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zr45 {

class Session;


// One check box of the "Auto Test " group; its place in the table is its tag.
struct TestItem {
    const char* control;      // the check box
    const char* caption;
    uint32_t bit;             // its bit in the test mask; 0: ticking it adds nothing
    bool FormState::*ticked;
    bool hidden;              // hidden and disabled in the window: never coloured by a verdict
};

extern const std::array<TestItem, kTestItemCount> test_items;

constexpr uint32_t kSnrBit = 0x80000000;      // "GPS SNR": judged by the utility
constexpr uint32_t kBatteryBit = 0x04000000;  // "Battery": judged by the utility
constexpr uint32_t kTouchKeysBit = 0x08000000;
constexpr uint32_t kBuzzerBit = 0x01000000;
constexpr uint32_t kLcdBit = 0x00010000;
constexpr uint32_t kGpsRmcBit = 0x00000010;


// The tag of the item with this caption; nullopt when there is none.
std::optional<int> test_item_by_caption(const std::string& caption);

// Colours every item box: ticked grey, unticked white. Returns the OR of the
// ticked items' bits (without the GPS SNR bit, which the run adds itself).
uint32_t collect_test_items(const FormState& f, SelfTestResult& r);
// Colours each shown item whose bit was requested: green when the result has
// it, else red. Other boxes keep their colour.
void colour_test_items(uint32_t test_mask, uint32_t result_mask, SelfTestResult& r);
// The picture for the verdict: green when every requested bit passed.
TestPicture verdict_picture(uint32_t test_mask, uint32_t result_mask);

// How long the device exercises its outputs while the operator watches:
// "Touch Keys" 6 s, "BUZZER" 2 s, "LCD+BK Lite" 4 s, added up.
uint32_t item_wait_ms(uint32_t test_mask);
// The wait count for the test result: at least 6 s; settings above 65 s are
// held at 65 s, the longest count the wait takes.
uint16_t result_wait_count(long seconds);
// Whether the voltage lies within nominal +- deviation, both ends included.
bool battery_in_limits(uint16_t voltage, long nominal, long deviation);
// Green when expected occurs in version (case-sensitive), else red.
TestColour version_colour(const std::string& version, const std::string& expected);

// An edit's text read as a whole number (blanks around it allowed, at most
// the range of 32 bits); nullopt when it is none.
std::optional<long> whole_number(const std::string& text);

// The numbers the run reads from its edits.
struct SelfTestLimits {
    long battery_nominal = 0;    // Edit_batt_std, in 0.01 V
    long battery_deviation = 0;  // Edit_batt_vary, in 0.01 V
    long snr_min = 0;            // Edit_GPS_SNR_min
    long result_wait_s = 0;      // Edit_abort
};
struct SelfTestLimitsText {
    std::optional<SelfTestLimits> limits;
    std::string refusal;  // the box naming the edit that holds no whole number
};
SelfTestLimitsText read_self_test_limits(const FormState& f);

// Shows one of the four pictures, redrawn at once.
void show_test_result_picture(Session& s, TestPicture kind);

enum class ItemVerdict { Passed, Failed, NotJudged };
// What the last run said of an item, from its colour.
ItemVerdict item_verdict(const SelfTestResult& r, int tag);

// "Start ": the self-test of the ticked items. 0 when every requested item
// passed; 1 when one failed, the device did not answer, the run could not
// start, or the log clear or power off at its end failed.
int run_self_test(Session& s);

// Clicks on the two preset labels: the board items ("RTC", "SFM ID",
// "M-sensor ID", "G-sensor ID", "Battery", "GPS RMC") and the visual items
// ("BUZZER", "LCD+BK Lite", "VIBRATOR", "Touch Keys"), each ticked and
// cleared in turn.
void toggle_board_items(FormState& f);
void toggle_visual_items(FormState& f);

}  // namespace zr45
