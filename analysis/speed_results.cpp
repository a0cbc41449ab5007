#include "analysis/speed_results.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zr45 {

namespace {

// Times are exact to the millisecond; sums of them are not quite.
constexpr double kTimeSlack = 1e-6;     // seconds
constexpr double kDistanceSlack = 1e-6;  // metres

// The speed curve: linear between two points, zero through a pause.
class Curve {
public:
    explicit Curve(const SpeedTrack& track) : track_(track), p_(track.points) {}

    // The distance run by time a, which lies in the interval from point k
    // (for the last point, a is its time).
    double distance_at(size_t k, double a) const
    {
        if (k + 1 >= p_.size() || track_.pause_after(k))
            return p_[k].distance;
        const double tau = a - p_[k].t;
        const double dt = p_[k + 1].t - p_[k].t;
        return p_[k].distance + p_[k].speed * tau + (p_[k + 1].speed - p_[k].speed) * tau * tau / (2 * dt);
    }
    // The speed in the interval from point k as offset + slope * a.
    struct Line {
        double offset = 0;
        double slope = 0;
    };
    Line line(size_t k) const
    {
        if (k + 1 >= p_.size() || track_.pause_after(k))
            return {};
        const double slope = (p_[k + 1].speed - p_[k].speed) / (p_[k + 1].t - p_[k].t);
        return {p_[k].speed - slope * p_[k].t, slope};
    }

private:
    const SpeedTrack& track_;
    const std::vector<SpeedPoint>& p_;
};

// Calls visit(a0, a1, s, e) for each piece [a0, a1] of the window starts
// a in [0, last - T] over which the window's start stays in the interval
// from point s and its end in the interval from point e: the distance run in
// the window is one quadratic of a over a piece.
template <typename Visit>
void for_each_piece(const std::vector<SpeedPoint>& p, double T, Visit visit)
{
    const size_t n = p.size();
    if (n < 2 || p.back().t - T < -kTimeSlack)
        return;
    const double a_end = std::max(0.0, p.back().t - T);
    size_t s = 0, e = 0;
    double a = 0;
    for (;;) {
        while (s + 1 < n && p[s + 1].t <= a + kTimeSlack)
            ++s;
        while (e + 1 < n && p[e + 1].t <= a + T + kTimeSlack)
            ++e;
        double a1 = a_end;
        if (s + 1 < n)
            a1 = std::min(a1, p[s + 1].t);
        if (e + 1 < n)
            a1 = std::min(a1, p[e + 1].t - T);
        visit(a, std::max(a, a1), s, e);
        if (a1 >= a_end - kTimeSlack)
            return;
        a = a1;
    }
}

// A window from a to a + T with the points that cover it: the last one at or
// before its start to the first one at or after its end.
SpeedRun window_run(const std::vector<SpeedPoint>& p, double a, double T, double distance)
{
    auto before = [](double t, const SpeedPoint& q) { return t < q.t; };
    auto after = [](const SpeedPoint& q, double t) { return q.t < t; };
    const auto first = std::upper_bound(p.begin(), p.end(), a + kTimeSlack, before);
    const auto last = std::lower_bound(p.begin(), p.end(), a + T - kTimeSlack, after);
    SpeedRun r;
    r.start = a;
    r.end = a + T;
    r.distance = distance;
    r.first = first == p.begin() ? 0 : static_cast<size_t>(first - p.begin()) - 1;
    r.last = last == p.end() ? p.size() - 1 : static_cast<size_t>(last - p.begin());
    return r;
}

// The fastest window of length T whose start lies T or more from every start
// already taken.
std::optional<SpeedRun> fastest_free_window(const SpeedTrack& track, double T, const std::vector<double>& taken)
{
    const Curve curve(track);
    bool found = false;
    double best_a = 0, best_d = 0;
    auto free = [&](double a) {
        return std::none_of(taken.begin(), taken.end(), [&](double b) { return std::abs(a - b) < T - kTimeSlack; });
    };
    for_each_piece(track.points, T, [&](double a0, double a1, size_t s, size_t e) {
        auto consider = [&](double a) {
            if (a < a0 || a > a1 || !free(a))
                return;
            const double d = curve.distance_at(e, a + T) - curve.distance_at(s, a);
            // An equal window later on does not replace an earlier one.
            if (!found || d > best_d + kDistanceSlack) {
                found = true;
                best_a = a;
                best_d = d;
            }
        };
        consider(a0);
        consider(a1);
        // Inside the piece the distance peaks where the speeds at both ends
        // of the window are equal, when the end's speed falls against the start's.
        const Curve::Line at_start = curve.line(s), at_end = curve.line(e);
        const double bend = at_end.slope - at_start.slope;
        if (bend < 0)
            consider((at_start.offset - at_end.offset - at_end.slope * T) / bend);
        for (double b : taken) {
            consider(b - T);
            consider(b + T);
        }
    });
    if (!found)
        return std::nullopt;
    return window_run(track.points, best_a, T, best_d);
}

}  // namespace

std::optional<SpeedRun> best_window(const SpeedTrack& track, double seconds)
{
    return fastest_free_window(track, seconds, {});
}

std::vector<SpeedRun> best_separate_windows(const SpeedTrack& track, double seconds, size_t count)
{
    std::vector<SpeedRun> runs;
    std::vector<double> taken;
    while (runs.size() < count) {
        const std::optional<SpeedRun> r = fastest_free_window(track, seconds, taken);
        if (!r)
            break;
        runs.push_back(*r);
        taken.push_back(r->start);
    }
    return runs;
}

std::optional<SpeedRun> best_stretch(const SpeedTrack& track, double metres)
{
    const std::vector<SpeedPoint>& p = track.points;
    std::optional<SpeedRun> best;
    size_t j = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        j = std::max(j, i + 1);
        while (j < p.size() && p[j].distance - p[i].distance < metres - kDistanceSlack)
            ++j;
        if (j >= p.size())
            break;
        SpeedRun r{p[i].t, p[j].t, p[j].distance - p[i].distance, i, j};
        if (!best || r.speed() > best->speed() + 1e-12)
            best = r;
    }
    return best;
}

std::optional<SpeedRun> best_alpha(const SpeedTrack& track, double max_metres, double gate_metres)
{
    const std::vector<SpeedPoint>& p = track.points;
    const size_t n = p.size();
    if (n < 3)
        return std::nullopt;
    // The length of the path along the positions: no point comes nearer to
    // or goes farther from a start than the path between them allows, which
    // lets the searches below step over points that cannot matter. The path
    // and the distances from a start are measured with slightly different
    // scales (the cosine of each one's latitude); a step is taken a little short.
    std::vector<double> path(n, 0.0);
    for (size_t k = 1; k < n; ++k)
        path[k] = path[k - 1] + metres_between(p[k - 1].lat, p[k - 1].lon, p[k].lat, p[k].lon);
    constexpr double kStepShare = 0.99;

    std::optional<SpeedRun> best;
    double best_speed = 0;
    size_t reach = 0;  // the last point within max_metres of the start
    for (size_t i = 0; i < n; ++i) {
        reach = std::max(reach, i);
        while (reach + 1 < n && p[reach + 1].distance - p[i].distance <= max_metres + kDistanceSlack)
            ++reach;
        const double lon_scale = metres_per_lon_unit(p[i].lat);
        auto from_start = [&](size_t k) {
            const double dy = double(int64_t(p[k].lat) - p[i].lat) * kMetresPerLatUnit;
            const double dx = double(int64_t(p[k].lon) - p[i].lon) * lon_scale;
            return std::sqrt(dx * dx + dy * dy);
        };
        // The first point after k whose path from k is at least `change` long.
        auto step = [&](size_t k, double change) {
            const auto begin = path.begin() + static_cast<std::ptrdiff_t>(k + 1);
            const auto end = path.begin() + static_cast<std::ptrdiff_t>(reach + 1);
            return k + 1 + static_cast<size_t>(std::lower_bound(begin, end, path[k] + change * kStepShare) - begin);
        };
        // From point k on, no end can beat the best: even max_metres would
        // be run too slowly.
        auto too_late = [&](size_t k) { return best && max_metres <= best_speed * (p[k].t - p[i].t); };

        size_t out = i + 1;  // the first point beyond the gate
        while (out <= reach && !too_late(out)) {
            const double d = from_start(out);
            if (d > gate_metres)
                break;
            out = step(out, gate_metres - d);
        }
        if (out > reach || too_late(out))
            continue;
        for (size_t j = out + 1; j <= reach && !too_late(j);) {
            const double d = from_start(j);
            if (d > gate_metres) {
                j = step(j, d - gate_metres);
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

std::optional<double> SpeedResults::five_10s_speed() const
{
    if (five_10s.size() < 5)
        return std::nullopt;
    return std::accumulate(five_10s.begin(), five_10s.end(), 0.0,
                           [](double sum, const SpeedRun& r) { return sum + r.speed(); }) /
           double(five_10s.size());
}

SpeedResults speed_results(const SpeedTrack& track)
{
    SpeedResults r;
    if (track.empty())
        return r;
    r.best_2s = best_window(track, 2);
    r.five_10s = best_separate_windows(track, 10, 5);
    if (!r.five_10s.empty())
        r.best_10s = r.five_10s.front();
    r.best_500m = best_stretch(track, 500);
    r.best_mile = best_stretch(track, kNauticalMile);
    r.best_hour = best_window(track, 3600);
    r.alpha_500 = best_alpha(track, 500, 50);
    r.distance = track.points.back().distance;
    r.duration = track.points.back().t;
    return r;
}

SpeedAnalysis speed_analysis(const SbpRecord* records, size_t n)
{
    SpeedAnalysis a;
    a.track = speed_track(records, n);
    a.results = speed_results(a.track);
    return a;
}

}  // namespace zr45
