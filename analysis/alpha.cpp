// The alpha: the fastest way out and back round a turn. For each start the
// search steps along the path by as much as the distance from the start can
// change, and begins only where the way from the start first turns, so
// straight reaches cost a few steps however many points they hold.
#include "analysis/speed_results.h"

#include <algorithm>
#include <cmath>

namespace zr45 {

namespace {

// The first index from `from` up to `end` whose value reaches target (end when
// none does), in a non-decreasing array. Steps are mostly short: it gallops
// ahead, then halves.
size_t first_reaching(const std::vector<double>& values, size_t from, size_t end, double target)
{
    size_t span = 1;
    while (from < end && values[from] < target) {
        const size_t probe = std::min(end - 1, from + span);
        if (values[probe] >= target)
            return static_cast<size_t>(std::lower_bound(values.begin() + static_cast<std::ptrdiff_t>(from + 1),
                                                        values.begin() + static_cast<std::ptrdiff_t>(probe), target) -
                                       values.begin());
        from = probe + 1;
        span *= 2;
    }
    return from;
}

// Metres of 1e-7 degree of longitude at each point's latitude.
std::vector<double> lon_scales(const std::vector<SpeedPoint>& p)
{
    std::vector<double> scale(p.size());
    for (size_t k = 0; k < p.size(); ++k)
        scale[k] = metres_per_lon_unit(p[k].lat);
    return scale;
}

// The length of the path along the positions up to each point: no point comes
// nearer to or goes farther from another than the path between them allows.
std::vector<double> path_lengths(const std::vector<SpeedPoint>& p, const std::vector<double>& lon_scale)
{
    std::vector<double> path(p.size(), 0.0);
    for (size_t k = 1; k < p.size(); ++k)
        path[k] = path[k - 1] + metres_between(p[k - 1].lat, p[k - 1].lon, p[k].lat, p[k].lon, lon_scale[k - 1]);
    return path;
}

// A direction as a number that grows with the angle, four to a full turn,
// exactly one more for a quarter turn more (the "diamond angle").
double quarter_turns(double dx, double dy)
{
    if (dy >= 0)
        return dx >= 0 ? dy / (dx + dy) : 1 - dx / (dy - dx);
    return dx < 0 ? 2 - dy / (-dx - dy) : 3 + dx / (dx - dy);
}

// For each point i, the first point m after it whose way there from i is not
// all within a quarter turn of directions: up to m - 1 every step leads away
// from i, so the distance from i only grows (a straight reach). One sweep
// with the directions' running extremes.
std::vector<size_t> first_turns(const std::vector<SpeedPoint>& p, const std::vector<double>& lon_scale)
{
    const size_t n = p.size();
    // The direction of the step into each point, unwrapped so that turns add
    // up; a step of no length keeps the direction before it.
    std::vector<double> heading(n, 0.0);
    bool any = false;
    double last = 0;
    for (size_t k = 1; k < n; ++k) {
        const double dy = double(int64_t(p[k].lat) - p[k - 1].lat) * kMetresPerLatUnit;
        const double dx = double(int64_t(p[k].lon) - p[k - 1].lon) * lon_scale[k - 1];
        heading[k] = heading[k - 1];
        if (dx == 0 && dy == 0)
            continue;
        const double q = quarter_turns(dx, dy);
        double change = any ? q - last : 0.0;
        if (change > 2)
            change -= 4;
        else if (change <= -2)
            change += 4;
        heading[k] += change;
        last = q;
        any = true;
    }
    // Steps i + 1 .. m - 1 span less than a quarter turn.
    std::vector<size_t> turn(n, n);
    std::vector<size_t> highs, lows;  // steps whose heading may still be the window's extreme
    size_t high_head = 0, low_head = 0;
    size_t m = 1;
    for (size_t i = 0; i < n; ++i) {
        m = std::max(m, i + 1);
        while (high_head < highs.size() && highs[high_head] <= i)
            ++high_head;
        while (low_head < lows.size() && lows[low_head] <= i)
            ++low_head;
        while (m < n) {
            const double high = high_head < highs.size() ? std::max(heading[highs[high_head]], heading[m]) : heading[m];
            const double low = low_head < lows.size() ? std::min(heading[lows[low_head]], heading[m]) : heading[m];
            if (high - low >= 1)
                break;
            while (highs.size() > high_head && heading[highs.back()] <= heading[m])
                highs.pop_back();
            highs.push_back(m);
            while (lows.size() > low_head && heading[lows.back()] >= heading[m])
                lows.pop_back();
            lows.push_back(m);
            ++m;
        }
        turn[i] = m;
    }
    return turn;
}

}  // namespace

std::optional<SpeedRun> best_alpha(const SpeedTrack& track, double max_metres, double gate_metres)
{
    const std::vector<SpeedPoint>& p = track.points;
    const size_t n = p.size();
    if (n < 3)
        return std::nullopt;
    const std::vector<double> lon_scale = lon_scales(p);
    const std::vector<double> path = path_lengths(p, lon_scale);
    const std::vector<size_t> turn = first_turns(p, lon_scale);
    // The path and the distances from a start are measured with slightly
    // different scales (the cosine of each one's latitude): a step is taken
    // a little short.
    constexpr double kStepShare = 0.99;
    const double gate2 = gate_metres * gate_metres;

    std::optional<SpeedRun> best;
    double best_speed = 0;
    size_t reach = 0;  // the last point within max_metres of the start
    for (size_t i = 0; i < n; ++i) {
        reach = std::max(reach, i);
        while (reach + 1 < n && p[reach + 1].distance - p[i].distance <= max_metres + kDistanceSlack)
            ++reach;
        // Up to the first turn the rider only goes farther away: no end lies before it.
        const size_t first_end = turn[i];
        if (first_end > reach)
            continue;
        auto squared_from_start = [&](size_t k) {
            return squared_metres_between(p[i].lat, p[i].lon, p[k].lat, p[k].lon, lon_scale[i]);
        };
        // The first point after k whose path from k is at least `change` long:
        // no point before it is `change` nearer to or farther from the start.
        auto step = [&](size_t k, double change) {
            return first_reaching(path, k + 1, reach + 1, path[k] + change * kStepShare);
        };
        // From point k on, no end can beat the best: even all the distance
        // within reach would be run too slowly.
        const double reachable = p[reach].distance - p[i].distance;
        auto too_late = [&](size_t k) { return best && reachable <= best_speed * (p[k].t - p[i].t); };

        // The first point beyond the gate: before the turn when the rider is
        // beyond it there, else searched from the turn on.
        size_t out = first_end - 1;
        if (out == i || squared_from_start(out) <= gate2) {
            out = first_end;
            while (out <= reach && !too_late(out)) {
                const double d2 = squared_from_start(out);
                if (d2 > gate2)
                    break;
                out = step(out, gate_metres - std::sqrt(d2));
            }
            if (out > reach)
                continue;
        }
        for (size_t j = std::max(out + 1, first_end); j <= reach && !too_late(j);) {
            const double d2 = squared_from_start(j);
            if (d2 > gate2) {
                j = step(j, std::sqrt(d2) - gate_metres);
                continue;
            }
            const SpeedRun r{p[i].t, p[j].t, p[j].distance - p[i].distance, i, j};
            if (r.speed() > best_speed + 1e-12) {
                best = r;
                best_speed = r.speed();
            }
            ++j;
        }
    }
    return best;
}

}  // namespace zr45
