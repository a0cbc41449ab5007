#pragma once
// The largest log file: 262,144 records of the simulator's generated session
// (three days of reaches and jibes at 1 Hz, or fourteen hours at 5 Hz).
#include "model/sbp_file.h"
#include "sim/log_memory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zr45::bench {

constexpr size_t kLargest = 262144;

// The session at 1 Hz, or at 5 Hz with four records between each two of it
// (positions and speeds on the straight line between them).
inline std::vector<SbpRecord> largest_log(int hz)
{
    const size_t seconds = kLargest / static_cast<size_t>(hz) + 1;
    const std::vector<uint8_t> bytes = sim::generate_ride(static_cast<int32_t>(seconds));
    std::vector<SbpRecord> records;
    records.reserve(kLargest);
    for (size_t i = 0; records.size() < kLargest; ++i) {
        const SbpRecord a = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
        const SbpRecord b = decode_sbp_record(bytes.data() + (i + 1) * kSbpRecordSize);
        for (int f = 0; f < hz && records.size() < kLargest; ++f) {
            SbpRecord r = a;
            r.lat = a.lat + (b.lat - a.lat) * f / hz;
            r.lon = a.lon + (b.lon - a.lon) * f / hz;
            r.sog = static_cast<uint16_t>(a.sog + (int(b.sog) - int(a.sog)) * f / hz);
            r.msec = static_cast<uint16_t>(f * 1000 / hz);
            records.push_back(r);
        }
    }
    return records;
}

// The largest log's bytes cut into this many sessions: each quarter two
// hours after the one before.
constexpr size_t kSessions = 4;

inline std::vector<uint8_t> largest_log_in_sessions(int hz)
{
    constexpr int64_t kGapMs = 2 * 3600 * 1000;
    std::vector<SbpRecord> records = largest_log(hz);
    const size_t each = records.size() / kSessions;
    std::vector<uint8_t> bytes(records.size() * kSbpRecordSize);
    for (size_t i = 0; i < records.size(); ++i) {
        SbpRecord& r = records[i];
        const DecodedSbpTime t = decode_sbp_time(r.utc);
        if (t.status == 0)
            r.utc = encode_sbp_time(sbp_time_at(milliseconds_since_2000(t.time, 0) + int64_t(i / each) * kGapMs));
        encode_sbp_record(r, bytes.data() + i * kSbpRecordSize);
    }
    return bytes;
}

}  // namespace zr45::bench
