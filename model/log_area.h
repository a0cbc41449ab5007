#pragma once
// Where the device's circular log area lies.
#include <cstdint>

namespace zr45 {

// The log area as the device last reported it.
struct LogArea {
    uint32_t dlg_addr = 0x10000;   // first address of the area
    uint32_t size = 0x400000;      // its length in bytes
    uint32_t cyc_start = 0x10000;  // the oldest logged byte
    uint32_t cyc_blank = 0x10000;  // the first free byte after the newest record
};

// Bytes between the oldest and the newest record, across the end of the area.
uint32_t logged_bytes(const LogArea& a);
// Whether the addresses describe a real area and lie inside it.
bool log_area_sane(const LogArea& a);

}  // namespace zr45
