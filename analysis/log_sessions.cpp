/*
 * Cuts a log's points into sessions at long gaps between valid date-times and sums each one up.
 * cut_sessions gives the spans. log_sessions builds a speed track for each span and takes its
 * distance, duration and best 10 s speed from that track. Start and end come from the span's first
 * and last valid date-times. session_analysis runs the full analysis on one span and stores the
 * span's first index, so the track's rows point back into the whole log.
 */
#include "analysis/log_sessions.h"

#include "analysis/speed_track.h"

namespace zr45 {

std::vector<RecordSpan> cut_sessions(const GpsPoint* points, size_t count)
{
    std::vector<RecordSpan> spans;
    if (count == 0)
        return spans;
    // The first span always starts at 0, so points before any valid date-time, or every point when
    // none has one, fall in the first session.
    spans.push_back({0, 0});
    bool have_valid = false;
    int64_t last_valid = 0;  // whole seconds
    // Index just past the last point with a valid date-time: a new span starts here, so the
    // invalid points after that point go with the later session.
    size_t after_last_valid = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!points[i].valid_time)
            continue;
        // Compared in whole seconds: a point at 1000 s followed by the next valid one at 4601 s
        // gives 3601 > 3600 and opens a span.
        const int64_t now = points[i].ms / 1000;
        // The points without a date-time just before are the device waiting
        // for its fix: they start the new session.
        if (have_valid && now - last_valid > kSessionGapSeconds)
            spans.push_back({after_last_valid, 0});
        have_valid = true;
        last_valid = now;
        after_last_valid = i + 1;
    }
    // Each span ends where the next one begins and the last ends at count: spans starting at 0 and
    // 5 of 9 points get counts 5 and 4.
    for (size_t k = 0; k < spans.size(); ++k)
        spans[k].count = (k + 1 < spans.size() ? spans[k + 1].first : count) - spans[k].first;
    return spans;
}

std::optional<int64_t> first_valid_time(const GpsPoint* points, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        if (points[i].valid_time)
            return points[i].ms;
    return std::nullopt;
}

std::optional<int64_t> last_valid_time(const GpsPoint* points, size_t count)
{
    // Counts down from count, and the test before the decrement keeps count 0 from wrapping round.
    for (size_t i = count; i-- > 0;)
        if (points[i].valid_time)
            return points[i].ms;
    return std::nullopt;
}

std::vector<LogSession> log_sessions(const GpsPoint* points, size_t count, const RecordFilter& filter)
{
    std::vector<LogSession> sessions;
    for (const RecordSpan& span : cut_sessions(points, count)) {
        LogSession s;
        s.span = span;
        s.start_ms = first_valid_time(points + span.first, span.count);
        s.end_ms = last_valid_time(points + span.first, span.count);
        const SpeedTrack track = speed_track(points + span.first, span.count, filter);
        // When the filter leaves no usable point, distance, duration and best_10s keep their
        // defaults.
        if (!track.empty()) {
            s.distance = track.points.back().distance;
            s.duration = track.points.back().t;
            if (const std::optional<SpeedRun> best = best_window(track, 10))
                s.best_10s = best->speed();
        }
        sessions.push_back(s);
    }
    return sessions;
}

SpeedAnalysis session_analysis(const GpsPoint* points, RecordSpan span, const RecordFilter& filter, size_t top)
{
    SpeedAnalysis a = speed_analysis(points + span.first, span.count, filter, top);
    // Set after the analysis, because the analysis only sees the span's points from index 0.
    a.track.first_record = span.first;
    return a;
}

}  // namespace zr45
