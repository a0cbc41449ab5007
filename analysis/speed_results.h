#pragma once
// Speed results of a track, by the definitions the speed-sailing community
// ranks by. Time windows slide over the speed curve (their mean speed is the
// distance run in the window over its length); distance stretches and the
// alpha are made of consecutive records. The windows and stretches visit the
// records in one forward sweep; the alpha's searches step over whole ranges of
// records at a time (alpha.cpp).
#include "analysis/speed_track.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace zr45 {

// Times are exact to the millisecond and distances are sums of them: the
// searches compare with this much room.
constexpr double kTimeSlack = 1e-6;      // seconds
constexpr double kDistanceSlack = 1e-6;  // metres

// One result: a part of the session and how fast it was run.
struct SpeedRun {
    double start = 0;     // seconds after the track's first point
    double end = 0;
    double distance = 0;  // metres
    size_t first = 0;     // the first and last track points inside the run
    size_t last = 0;
    double speed() const { return end > start ? distance / (end - start) : 0.0; }
};

// The fastest time window of the given length; none when the track is shorter.
std::optional<SpeedRun> best_window(const SpeedTrack& track, double seconds);
// Up to count windows that do not overlap in time, fastest first: each is the
// fastest window that overlaps none chosen before it.
std::vector<SpeedRun> best_separate_windows(const SpeedTrack& track, double seconds, size_t count);
// The fastest of the shortest stretches of consecutive points that cover at
// least the distance.
std::optional<SpeedRun> best_stretch(const SpeedTrack& track, double metres);
// Up to count of those stretches that do not overlap in time, fastest first:
// each is the fastest that overlaps none chosen before it (sharing an end
// point is no overlap).
std::vector<SpeedRun> best_separate_stretches(const SpeedTrack& track, double metres, size_t count);
// The fastest stretch of consecutive points of at most max_metres that
// leaves its start position by more than gate_metres and ends back within
// gate_metres of it.
std::optional<SpeedRun> best_alpha(const SpeedTrack& track, double max_metres, double gate_metres);
// Up to count such stretches that do not overlap in time, fastest first.
std::vector<SpeedRun> best_separate_alphas(const SpeedTrack& track, double max_metres, double gate_metres,
                                           size_t count);

constexpr double kNauticalMile = 1852.0;

constexpr double kAlphaMetres = 500.0;
constexpr double kAlphaGateMetres = 50.0;
// How many of the best of each result are looked for unless asked otherwise.
constexpr size_t kTopCount = 5;

struct SpeedResults {
    // The best of each is the first of its top list.
    std::optional<SpeedRun> best_2s;
    std::optional<SpeedRun> best_10s;
    std::vector<SpeedRun> five_10s;  // the five best separate 10 s windows, fastest first (fewer: no result)
    std::optional<SpeedRun> best_500m;
    std::optional<SpeedRun> best_mile;  // the nautical mile
    std::optional<SpeedRun> best_hour;
    std::optional<SpeedRun> alpha_500;
    // The best ones that do not overlap in time, fastest first, as many as
    // asked for (fewer when the session holds fewer).
    std::vector<SpeedRun> top_2s, top_10s, top_500m, top_mile, top_alpha;
    double distance = 0;  // metres
    double duration = 0;  // seconds from the first to the last point
    // The mean of the five separate 10 s windows, when there are five.
    std::optional<double> five_10s_speed() const;
};

SpeedResults speed_results(const SpeedTrack& track, size_t top = kTopCount);

// A turn (a gybe or a tack): moving faster than kTurnEntrySpeed before it,
// the course over ground swings by kTurnDegrees or more within
// kTurnSeconds. The swing runs from the last point still on the course
// before to the first already on the course after (within kCourseSlack of
// each, so that a receiver's jittering course does not stretch it).
constexpr double kTurnEntrySpeed = 5 * kNauticalMile / 3600;  // 5 knots, in m/s
constexpr double kTurnDegrees = 120.0;
constexpr double kTurnSeconds = 30.0;
constexpr double kCourseSlack = 15.0;        // degrees
constexpr double kTurnSpeedSeconds = 10.0;   // entry and exit are looked for this long before and after
constexpr double kTurnSpeedWindow = 2.0;     // seconds

struct Turn {
    size_t first = 0;  // the track points of the swing
    size_t last = 0;
    double start = 0;  // seconds after the track's first point, of the first and last
    double end = 0;
    double swing = 0;    // degrees turned: positive clockwise (to the right), negative to the left
    double entry = 0;    // m/s: the best 2 s in the 10 s before the swing
    double minimum = 0;  // the lowest speed within the swing
    double exit = 0;     // the best 2 s in the 10 s after it
    std::optional<SpeedRun> alpha;  // the fastest alpha 500 through the swing
    double kept() const { return entry > 0 ? minimum / entry * 100.0 : 0.0; }
};

// The turns of a track, in time order.
std::vector<Turn> find_turns(const SpeedTrack& track);

// A run: a reach between turns and stops. It stays at kRunSpeed or faster
// from its first point to its last, lasts kRunSeconds or more, and ends at a
// turn's swing, a pause or a point below kRunSpeed.
constexpr double kRunSpeed = 5 * kNauticalMile / 3600;  // 5 knots, in m/s
constexpr double kRunSeconds = 10.0;

struct Run {
    SpeedRun stretch;                // its points, time and distance; its speed is the average
    std::optional<SpeedRun> best_2s;  // the fastest 2 s inside it
};

// The runs of a track between its turns, in time order.
std::vector<Run> find_runs(const SpeedTrack& track, const std::vector<Turn>& turns);

// A log's usable records, its results, turns and runs, as shown together. The
// filter the records were judged by is the track's.
struct SpeedAnalysis {
    SpeedTrack track;
    SpeedResults results;
    std::vector<Turn> turns;
    std::vector<Run> runs;
};
SpeedAnalysis speed_analysis(const GpsPoint* points, size_t n, const RecordFilter& filter = {},
                             size_t top = kTopCount);
SpeedAnalysis speed_analysis(const SbpRecord* records, size_t n, const RecordFilter& filter = {},
                             size_t top = kTopCount);

}  // namespace zr45
