#pragma once
// What the last self-test left: its masks, measured values, colours and picture.
#include <array>
#include <cstdint>

namespace zr45 {

// The colours the run gives the item boxes and the version boxes.
enum class TestColour : uint8_t { Normal, White, Grey, Green, Red, Yellow };

// The four result pictures.
enum class TestPicture : uint8_t {
    Gray = 0,    // not judged
    Green = 1,   // every requested item passed
    Red = 2,     // no answer from the device
    Yellow = 3,  // some requested item failed
};

// The items of the "Auto Test " group.
constexpr int kTestItemCount = 15;

// What the last run left: the masks, the measured values, the colours and
// the picture. Colours of boxes that a run does not touch stay as they were.
struct SelfTestResult {
    uint32_t test_mask = 0;
    uint32_t result_mask = 0;
    uint16_t battery_voltage = 0;  // in 0.01 V
    uint16_t battery_second = 0;   // reported with it, not used
    uint8_t max_snr = 0;
    uint8_t max_snr_sid = 0;       // the satellite that has it
    std::array<TestColour, kTestItemCount> item_colour{};  // by tag
    TestColour gps_version_colour = TestColour::White;     // Edit_GPS_Ver_Read
    TestColour ts_version_colour = TestColour::White;      // Edit_TS_Ver_Read
    TestPicture picture = TestPicture::Gray;
};

}  // namespace zr45
