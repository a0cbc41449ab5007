#pragma once
// A log's records cut into sessions at gaps in time: the device keeps logging
// into one circular area, so one download holds many days on the water.
#include "analysis/speed_results.h"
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
    bool operator==(const RecordSpan&) const = default;
};

// Cuts count points into sessions where more than kSessionGapSeconds whole
// seconds pass from one point with a valid date-time to the next one with a
// valid date-time; points with an invalid date-time between them (the
// device waiting for its fix) go with the later one. The logbook, the
// "Browse" page and the results all cut by this one rule.
std::vector<RecordSpan> cut_sessions(const GpsPoint* points, size_t count);

// Milliseconds after 2000-01-01 00:00:00 UTC of the first (last) point whose
// date-time is valid; none when no point has one.
std::optional<int64_t> first_valid_time(const GpsPoint* points, size_t count);
std::optional<int64_t> last_valid_time(const GpsPoint* points, size_t count);

// One session of a log as a list of sessions shows it.
struct LogSession {
    RecordSpan span;
    std::optional<int64_t> start_ms;  // its first and last valid date-time
    std::optional<int64_t> end_ms;
    double distance = 0;  // metres, over its usable records
    double duration = 0;  // seconds from its first to its last usable record
    std::optional<double> best_10s;  // m/s
};
// The sessions of a log, in the order of its points.
std::vector<LogSession> log_sessions(const GpsPoint* points, size_t count, const RecordFilter& filter = {});
// The speed analysis of one session of a log: its track knows the log's
// index of the session's first point (SpeedTrack::first_record).
SpeedAnalysis session_analysis(const GpsPoint* points, RecordSpan span, const RecordFilter& filter = {},
                               size_t top = kTopCount);

}  // namespace zr45
