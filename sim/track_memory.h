#pragma once
// The device's track area: the first 64 KB of its flash memory, four tracks of
// 16-byte points in 16 KB each, filled with generated rides, and the faults its
// requests can meet. Flash behaves as flash: an erase sets a 4096-byte sector
// to 0xFF, a write only clears bits.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace zr45::sim {

struct TrackFaults {
    // Requests are counted from 1 per kind. Each range is [first, first + count).
    int lose_erase_first = 0, lose_erase_count = 0;  // these sector erases go unanswered
    int lose_write_first = 0, lose_write_count = 0;  // these memory writes go unanswered
};

struct SimTracks {
    static constexpr uint32_t kSize = 0x10000;
    // The points of the four generated tracks; 0 leaves a track empty.
    std::array<int, 4> points = {412, 268, 535, 0};
    // The extended write buffer: writes of up to 240 bytes (48 without it),
    // and the probe 0x35 acknowledged.
    bool extended_buffer = true;
    TrackFaults faults;

    // The area's bytes; empty until first used, then generated.
    std::vector<uint8_t> memory;
    // Where zr45sim writes the area when it starts and when it ends; empty: nowhere.
    std::string dump_path;

    void ensure();
    // Copies the area's bytes into out, which holds device memory from
    // address on; bytes outside the area are left as they are.
    void copy_into(uint32_t address, std::vector<uint8_t>& out);
    // Writes the area to dump_path; false when that failed.
    bool dump();
};

// Track `index` (0..3) of n points at 1 Hz as the device records them: valid
// packed times, positions moving plausibly, a different day and place per track.
std::vector<uint8_t> generate_track(int index, int n);

}  // namespace zr45::sim
