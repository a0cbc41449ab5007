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
// The fastest stretch of consecutive points of at most max_metres that
// leaves its start position by more than gate_metres and ends back within
// gate_metres of it.
std::optional<SpeedRun> best_alpha(const SpeedTrack& track, double max_metres, double gate_metres);

constexpr double kNauticalMile = 1852.0;

struct SpeedResults {
    std::optional<SpeedRun> best_2s;
    std::optional<SpeedRun> best_10s;
    std::vector<SpeedRun> five_10s;  // the five best separate 10 s windows, fastest first (fewer: no result)
    std::optional<SpeedRun> best_500m;
    std::optional<SpeedRun> best_mile;  // the nautical mile
    std::optional<SpeedRun> best_hour;
    std::optional<SpeedRun> alpha_500;
    double distance = 0;  // metres
    double duration = 0;  // seconds from the first to the last point
    // The mean of the five separate 10 s windows, when there are five.
    std::optional<double> five_10s_speed() const;
};

SpeedResults speed_results(const SpeedTrack& track);

// A log's usable records and its results, as shown together.
struct SpeedAnalysis {
    SpeedTrack track;
    SpeedResults results;
};
SpeedAnalysis speed_analysis(const SbpRecord* records, size_t n);

}  // namespace zr45
