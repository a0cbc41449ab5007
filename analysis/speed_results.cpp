#include "analysis/speed_results.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zr45 {

namespace {

// Times are exact to the millisecond; sums of them are not quite.
constexpr double kTimeSlack = 1e-6;     // seconds
constexpr double kDistanceSlack = 1e-6;  // metres

// The speed curve: linear between two points, zero through a pause; in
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
            if (k + 1 < n && !track.pause_after(k)) {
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

// Calls visit(a0, a1, s, e) for each piece [a0, a1] of the window starts
// a in [lo, hi] over which the window's start stays in the interval from
// point s and its end in the interval from point e: the distance run in the
// window is one quadratic of a over a piece. Returns false when no window of
// length T starts in [lo, hi].
template <typename Visit>
bool for_each_piece(const std::vector<double>& t, double T, double lo, double hi, Visit visit)
{
    const size_t n = t.size();
    const double a_end = std::min(hi, t.back() - T);
    if (n < 2 || a_end < lo - kTimeSlack)
        return false;
    double a = std::max(lo, 0.0);
    size_t s = static_cast<size_t>(std::upper_bound(t.begin(), t.end(), a + kTimeSlack) - t.begin()) - 1;
    size_t e = s;
    for (;;) {
        while (s + 1 < n && t[s + 1] <= a + kTimeSlack)
            ++s;
        while (e + 1 < n && t[e + 1] <= a + T + kTimeSlack)
            ++e;
        double a1 = a_end;
        if (s + 1 < n)
            a1 = std::min(a1, t[s + 1]);
        if (e + 1 < n)
            a1 = std::min(a1, t[e + 1] - T);
        a1 = std::max(a, a1);
        visit(a, a1, s, e);
        if (a1 >= a_end - kTimeSlack)
            return true;
        a = a1;
    }
}

// A window from a to a + T with the points that cover it: the last one at or
// before its start to the first one at or after its end.
SpeedRun window_run(const std::vector<double>& t, double a, double T, double distance)
{
    const auto first = std::upper_bound(t.begin(), t.end(), a + kTimeSlack);
    const auto last = std::lower_bound(t.begin(), t.end(), a + T - kTimeSlack);
    SpeedRun r;
    r.start = a;
    r.end = a + T;
    r.distance = distance;
    r.first = first == t.begin() ? 0 : static_cast<size_t>(first - t.begin()) - 1;
    r.last = last == t.end() ? t.size() - 1 : static_cast<size_t>(last - t.begin());
    return r;
}

struct Window {
    bool found = false;
    double a = 0;
    double distance = 0;
    // An equal window later on does not replace an earlier one.
    bool beats(const Window& other) const { return found && (!other.found || distance > other.distance + kDistanceSlack); }
};

// The fastest window of length T that starts in [lo, hi] and lies T or more
// from every start already taken.
Window fastest_window(const Curve& curve, double T, double lo, double hi, const std::vector<double>& taken)
{
    Window best;
    auto consider = [&](double a, size_t s, size_t e) {
        for (double b : taken)
            if (std::abs(a - b) < T - kTimeSlack)
                return;
        const Window w{true, a, curve.distance_at(e, a + T) - curve.distance_at(s, a)};
        if (w.beats(best))
            best = w;
    };
    // Each piece's end is the next one's start: the last end is looked at last.
    double last_a = 0;
    size_t last_s = 0, last_e = 0;
    const bool any = for_each_piece(curve.t, T, lo, hi, [&](double a0, double a1, size_t s, size_t e) {
        consider(a0, s, e);
        // Inside the piece the distance peaks where the speeds at both ends
        // of the window are equal, when the end's speed falls against the start's.
        const double bend = curve.slope[e] - curve.slope[s];
        if (bend < 0) {
            const double peak = (curve.offset(s) - curve.offset(e) - curve.slope[e] * T) / bend;
            if (peak > a0 && peak < a1)
                consider(peak, s, e);
        }
        for (double b : taken)
            for (double edge : {b - T, b + T})
                if (edge > a0 && edge < a1)
                    consider(edge, s, e);
        last_a = a1;
        last_s = s;
        last_e = e;
    });
    if (any)
        consider(last_a, last_s, last_e);
    return best;
}

std::optional<SpeedRun> fastest_window(const Curve& curve, double T)
{
    const Window w = fastest_window(curve, T, 0, curve.t.back(), {});
    if (!w.found)
        return std::nullopt;
    return window_run(curve.t, w.a, T, w.distance);
}

// The greedy choice of separate windows. The starts are cut into spans of
// length T, each holding its own fastest window: a window taken changes only
// the spans within T of it, which are looked at again, so the whole costs one
// sweep over the records and a few short ones.
std::vector<SpeedRun> separate_windows(const Curve& curve, double T, size_t count)
{
    std::vector<SpeedRun> runs;
    const double a_end = curve.t.back() - T;
    if (curve.t.size() < 2 || a_end < -kTimeSlack)
        return runs;
    const size_t spans = static_cast<size_t>(std::max(a_end, 0.0) / T) + 1;
    std::vector<Window> best(spans);
    std::vector<double> taken;
    auto look_at = [&](size_t k) { best[k] = fastest_window(curve, T, double(k) * T, double(k + 1) * T, taken); };
    for (size_t k = 0; k < spans; ++k)
        look_at(k);
    while (runs.size() < count) {
        const Window* pick = nullptr;
        for (const Window& w : best)
            if (w.beats(pick ? *pick : Window{}))
                pick = &w;
        if (!pick)
            break;
        const double a = pick->a;
        runs.push_back(window_run(curve.t, a, T, pick->distance));
        taken.push_back(a);
        const size_t from = a > T ? static_cast<size_t>((a - T) / T) : 0;
        for (size_t k = from; k < spans && double(k) * T < a + T; ++k)
            look_at(k);
    }
    return runs;
}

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
    for (size_t k = 1; k < p.size(); ++k) {
        const double dy = double(int64_t(p[k].lat) - p[k - 1].lat) * kMetresPerLatUnit;
        const double dx = double(int64_t(p[k].lon) - p[k - 1].lon) * lon_scale[k - 1];
        path[k] = path[k - 1] + std::sqrt(dx * dx + dy * dy);
    }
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

std::optional<SpeedRun> best_window(const SpeedTrack& track, double seconds)
{
    return fastest_window(Curve(track), seconds);
}

std::vector<SpeedRun> best_separate_windows(const SpeedTrack& track, double seconds, size_t count)
{
    return separate_windows(Curve(track), seconds, count);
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
            const double dy = double(int64_t(p[k].lat) - p[i].lat) * kMetresPerLatUnit;
            const double dx = double(int64_t(p[k].lon) - p[i].lon) * lon_scale[i];
            return dx * dx + dy * dy;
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
    const Curve curve(track);
    r.best_2s = fastest_window(curve, 2);
    r.five_10s = separate_windows(curve, 10, 5);
    if (!r.five_10s.empty())
        r.best_10s = r.five_10s.front();
    r.best_500m = best_stretch(track, 500);
    r.best_mile = best_stretch(track, kNauticalMile);
    r.best_hour = fastest_window(curve, 3600);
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
