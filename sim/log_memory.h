#pragma once
// The device's position log: a circular area of its flash memory holding
// 32-byte records, filled with a generated ride (the newest records when the
// ride is longer than the area holds), and the faults a download
// can meet (lost answers, answers of the wrong length, answers damaged on
// the line).
#include <cstdint>
#include <vector>

namespace zr45::sim {

struct LogFaults {
    // Reads are counted from 1. Each range is [first, first + count).
    int lose_first = 0, lose_count = 0;          // these reads go unanswered
    int wrong_first = 0, wrong_count = 0;        // these are answered one byte short
    int damage_first = 0, damage_count = 0;      // these are damaged on the line
};

// The seed of the generated rides unless another is chosen.
constexpr uint32_t kRideSeed = 1;

struct SimLog {
    uint32_t dlg_addr = 0x10000;
    uint32_t size = 0x400000;
    uint32_t first_record = 0x10000;  // where the generated ride starts (cyc_start)
    uint32_t tail_bytes = 0;          // a record being written after the last whole one
    int64_t clear_us = 2'000'000;     // how long a clear takes before its completion message
    int sessions = 1;                 // the generated rides the records are shared among
    uint32_t seed = kRideSeed;        // the rides' seed
    LogFaults faults;

    // The area's bytes; empty until the log is first used, then generated.
    std::vector<uint8_t> memory;
    uint32_t cyc_start = 0x10000;
    uint32_t cyc_blank = 0x10000;

    // Generates the rides of points records if the memory is not there yet.
    void ensure(int32_t points);
    // Bytes logged from the oldest to the first free byte.
    uint32_t logged_bytes() const;
    // The logged bytes, oldest first, whole records only: what a download
    // should bring home.
    std::vector<uint8_t> logged_records() const;
    // The bytes at a device address; 0xFF outside the area.
    std::vector<uint8_t> read(uint32_t address, uint32_t length) const;
    // Appends bytes after the newest record, around the end of the area;
    // a full area loses its oldest records, a whole one at a time.
    void append(const std::vector<uint8_t>& bytes);
    // Of points records logged, how many the area keeps: a full area holds
    // one record less than it has room for (its first free byte never
    // reaches its oldest one).
    int32_t kept_points(int32_t points) const;
};

// A speed-sailing session of n records at 1 Hz: a wait on the beach, then
// reaches at several angles to a gusty wind (most back and forth along one
// line), upwind and downwind legs, carved jibes and tacks that each lose
// their own share of speed, and a fall now and then, with consistent
// positions, courses and valid packed times from a fixed date and place, and
// one speed spike in every 2000 records. Ride k (from 0) has its own wind and
// starts start_s seconds after the first one; the same seed makes the same
// rides.
std::vector<uint8_t> generate_ride(int32_t n, int k = 0, int64_t start_s = 0, uint32_t seed = kRideSeed);

// The gap between two generated rides: more than an hour, so they are two sessions.
constexpr int64_t kRideGapSeconds = 2 * 3600;

}  // namespace zr45::sim
