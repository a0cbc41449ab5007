#pragma once
// A log's records cut into sessions at gaps in time: the device keeps logging
// into one circular area, so one download holds many days on the water.
#include "model/sbp_file.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace zr45 {

// More than this many seconds between two records starts a new session.
constexpr long kSessionGapSeconds = 3600;

// Records [first, first + count) of a log.
struct RecordSpan {
    size_t first = 0;
    size_t count = 0;
};

// Cuts count records (32 bytes each, back to back) where more than
// gap_limit_s whole seconds pass from one record with a valid date-time to
// the next one with a valid date-time; records with an invalid date-time
// between them go with the later one.
std::vector<RecordSpan> cut_at_gaps(const uint8_t* records, size_t count, long gap_limit_s);

// Milliseconds after 2000-01-01 00:00:00 UTC of the first record whose
// date-time is valid; none when no record has one.
std::optional<int64_t> first_valid_time(const uint8_t* records, size_t count);

// The date-time of a time in milliseconds after 2000-01-01 00:00:00 (from
// 2000 to 2255), the inverse of milliseconds_since_2000 to the second.
SbpTime sbp_time_at(int64_t ms_since_2000);
// "YYYY-MM-DD HH:MM:SS" (UTC) of a time in milliseconds after 2000.
std::string date_time_text(int64_t ms_since_2000);

}  // namespace zr45
