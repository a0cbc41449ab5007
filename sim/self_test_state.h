#pragma once
// What the simulated device answers in a self-test, and how it fails.
#include <cstdint>
#include <string>

namespace zr45::sim {

struct SimSelfTest {
    uint32_t failed_items = 0;          // test mask bits the device reports as failed
    int64_t result_delay_us = 1'000'000;  // from the acknowledgement to the result
    bool result_lost = false;           // acknowledges the test but never sends its result
    uint16_t battery_voltage = 423;     // in 0.01 V
    uint16_t battery_second = 0;        // the battery answer's second value
    uint8_t max_snr = 45;
    uint8_t max_snr_sid = 12;           // the satellite with the strongest signal
    std::string touch_version = "TS1.02";  // first part of the version text
};

}  // namespace zr45::sim
