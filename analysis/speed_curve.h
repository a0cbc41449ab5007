#pragma once
// What the results and the turns share, made once for both: the speed curve
// that the time windows slide over, and the alphas' searches over one index
// of the positions.
#include "analysis/speed_results.h"

#include <cstddef>
#include <vector>

namespace zr45 {

// The speed curve: linear between two points (constant where the speeds
// come from the positions), zero through a pause; in
// arrays of its own so that the sweeps read a few doubles per point.
class Curve {
public:
    explicit Curve(const SpeedTrack& track)
    {
        const std::vector<SpeedPoint>& p = track.points;
        const size_t n = p.size();
        t.resize(n);
        distance.resize(n);
        speed.assign(n, 0.0);
        slope.assign(n, 0.0);
        for (size_t k = 0; k < n; ++k) {
            t[k] = p[k].t;
            distance[k] = p[k].distance;
            if (k + 1 >= n || track.pause_after(k))
                continue;
            // Speeds from positions are the way's over its time, constant
            // between two points; recorded speeds change linearly.
            if (track.speed_from_positions) {
                speed[k] = p[k + 1].speed;
            } else {
                speed[k] = p[k].speed;
                slope[k] = (p[k + 1].speed - p[k].speed) / (p[k + 1].t - p[k].t);
            }
        }
    }

    // The distance run by time a, which lies in the interval from point k
    // (for the last point, a is its time).
    double distance_at(size_t k, double a) const
    {
        const double tau = a - t[k];
        return distance[k] + tau * (speed[k] + slope[k] * tau / 2);
    }
    // The speed in the interval from point k is offset(k) + slope[k] * a.
    double offset(size_t k) const { return speed[k] - slope[k] * t[k]; }

    std::vector<double> t;
    std::vector<double> distance;
    std::vector<double> speed;  // at the interval's start; 0 through a pause and after the last point
    std::vector<double> slope;  // m/s per second over the interval
};

struct Window {
    bool found = false;
    double a = 0;
    double distance = 0;
    // An equal window later on does not replace an earlier one.
    bool beats(const Window& other) const { return found && (!other.found || distance > other.distance + kDistanceSlack); }
};

// A window from a to a + T with the points that cover it: the last one at or
// before its start to the first one at or after its end.
SpeedRun window_run(const std::vector<double>& t, double a, double T, double distance);
// The fastest window of length T that starts in [lo, hi] and lies T or more
// from every start in taken.
Window fastest_window(const Curve& curve, double T, double lo, double hi, const std::vector<double>& taken);
// Up to count windows of length T that do not overlap in time, fastest first.
std::vector<SpeedRun> separate_windows(const Curve& curve, double T, size_t count);

// The results on a curve made before, with the alphas' top list found before.
SpeedResults speed_results(const SpeedTrack& track, const Curve& curve, size_t top, std::vector<SpeedRun> top_alpha);
// The runs between the turns, on a curve made before.
std::vector<Run> find_runs(const SpeedTrack& track, const Curve& curve, const std::vector<Turn>& turns);
// The turns on a curve made before, without their alphas.
std::vector<Turn> find_swings(const SpeedTrack& track, const Curve& curve);

// The alpha 500's top list of count; fills in each turn's alpha.
std::vector<SpeedRun> find_alphas(const SpeedTrack& track, size_t count, std::vector<Turn>& turns);

}  // namespace zr45
