#include "analysis/speed_results.h"

#include "analysis/speed_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace zr45 {

namespace {

// Calls visit(a0, a1, s, e) for each piece [a0, a1] of the window starts
// a in [lo, hi] over which the window's start stays in the interval from
// point s and its end in the interval from point e: the distance run in the
// window is one quadratic of a over a piece. Returns false when no window of
// length T starts in [lo, hi].
template <typename Visit>
bool for_each_piece(const std::vector<double>& t, double T, double lo, double hi, Visit visit)
{
    const size_t n = t.size();
    if (n < 2)
        return false;
    const double a_end = std::min(hi, t.back() - T);
    if (a_end < lo - kTimeSlack)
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

}  // namespace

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

namespace {

std::optional<SpeedRun> fastest_window(const Curve& curve, double T)
{
    const Window w = fastest_window(curve, T, 0, std::numeric_limits<double>::infinity(), {});
    if (!w.found)
        return std::nullopt;
    return window_run(curve.t, w.a, T, w.distance);
}

}  // namespace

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

// The greedy choice of separate windows. The starts are cut into spans of
// length T, each holding its own fastest window: a window taken changes only
// the spans within T of it, which are looked at again, so the whole costs one
// sweep over the records and a few short ones. Only the spans near a point
// are kept: in the others every window lies in a pause and runs no distance,
// so of a row of them only the first with a window counts, and it is looked
// for when needed. A record years after the rest costs nothing.
std::vector<SpeedRun> separate_windows(const Curve& curve, double T, size_t count)
{
    std::vector<SpeedRun> runs;
    const std::vector<double>& t = curve.t;
    if (t.size() < 2 || t.back() - T < -kTimeSlack)
        return runs;
    const double a_end = t.back() - T;
    const size_t spans = static_cast<size_t>(std::max(a_end, 0.0) / T) + 1;
    // A window starting in span k covers [kT, (k + 2)T]; a point more than a
    // pause away from that leaves it in a pause. One second more of room.
    const double reach = kPauseSeconds + 1;
    std::vector<size_t> kept;  // ascending
    for (double ti : t) {
        const double from = std::max(0.0, (ti - reach - 2 * T) / T);
        const size_t last = std::min(spans - 1, static_cast<size_t>(std::min((ti + reach) / T + 1, double(spans))));
        for (size_t k = std::max(static_cast<size_t>(from), kept.empty() ? 0 : kept.back() + 1); k <= last; ++k)
            kept.push_back(k);
    }
    std::vector<Window> best(kept.size());
    std::vector<double> taken;
    auto window_of = [&](size_t k) { return fastest_window(curve, T, double(k) * T, double(k + 1) * T, taken); };
    for (size_t i = 0; i < kept.size(); ++i)
        best[i] = window_of(kept[i]);
    while (runs.size() < count) {
        Window pick;
        auto consider = [&](const Window& w) {
            if (w.beats(pick))
                pick = w;
        };
        for (size_t i = 0, k = 0; k < spans; ++i) {
            const size_t next_kept = i < kept.size() ? kept[i] : spans;
            for (; k < next_kept; ++k) {
                if (const Window w = window_of(k); w.found) {
                    consider(w);
                    break;
                }
            }
            if (next_kept < spans)
                consider(best[i]);
            k = next_kept + 1;
        }
        if (!pick.found)
            break;
        const double a = pick.a;
        runs.push_back(window_run(t, a, T, pick.distance));
        taken.push_back(a);
        const size_t from = a > T ? static_cast<size_t>((a - T) / T) : 0;
        for (auto i = std::lower_bound(kept.begin(), kept.end(), from); i != kept.end() && double(*i) * T < a + T; ++i)
            best[static_cast<size_t>(i - kept.begin())] = window_of(*i);
    }
    return runs;
}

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
    const std::vector<SpeedRun> best = best_separate_stretches(track, metres, 1);
    if (best.empty())
        return std::nullopt;
    return best.front();
}

std::vector<SpeedRun> best_separate_stretches(const SpeedTrack& track, double metres, size_t count)
{
    const std::vector<SpeedPoint>& p = track.points;
    // The shortest stretch from each point: its end and its speed. The ends
    // follow the starts in order, so the stretches that overlap one chosen
    // start in one run of points, which is then struck out; each choice is
    // one sweep over the speeds.
    std::vector<size_t> end;
    std::vector<double> speed;
    size_t j = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        j = std::max(j, i + 1);
        while (j < p.size() && p[j].distance - p[i].distance < metres - kDistanceSlack)
            ++j;
        if (j >= p.size())
            break;
        end.push_back(j);
        speed.push_back((p[j].distance - p[i].distance) / (p[j].t - p[i].t));
    }
    constexpr double kTaken = -1.0;
    std::vector<SpeedRun> chosen;
    while (chosen.size() < count) {
        size_t best = speed.size();
        for (size_t i = 0; i < speed.size(); ++i)
            if (speed[i] != kTaken && (best == speed.size() || speed[i] > speed[best] + 1e-12))
                best = i;
        if (best == speed.size())
            break;
        const size_t first = best, last = end[best];
        chosen.push_back({p[first].t, p[last].t, p[last].distance - p[first].distance, first, last});
        // Overlapping: starting before its last point and ending after its first.
        const size_t from = static_cast<size_t>(std::upper_bound(end.begin(), end.end(), first) - end.begin());
        for (size_t i = from; i < std::min(last, speed.size()); ++i)
            speed[i] = kTaken;
    }
    return chosen;
}

std::optional<double> SpeedResults::five_10s_speed() const
{
    if (five_10s.size() < 5)
        return std::nullopt;
    return std::accumulate(five_10s.begin(), five_10s.end(), 0.0,
                           [](double sum, const SpeedRun& r) { return sum + r.speed(); }) /
           double(five_10s.size());
}

SpeedResults speed_results(const SpeedTrack& track, size_t top)
{
    return speed_results(track, Curve(track), top, best_separate_alphas(track, kAlphaMetres, kAlphaGateMetres, top));
}

SpeedResults speed_results(const SpeedTrack& track, const Curve& curve, size_t top, std::vector<SpeedRun> top_alpha)
{
    SpeedResults r;
    if (track.empty())
        return r;
    auto first = [](const std::vector<SpeedRun>& runs) {
        return runs.empty() ? std::nullopt : std::optional<SpeedRun>(runs.front());
    };
    r.top_2s = separate_windows(curve, 2, top);
    r.best_2s = first(r.top_2s);
    // The greedy choice makes the five best the first five of any longer list.
    r.top_10s = separate_windows(curve, 10, std::max(top, size_t(5)));
    r.five_10s.assign(r.top_10s.begin(), r.top_10s.begin() + std::ptrdiff_t(std::min(r.top_10s.size(), size_t(5))));
    r.top_10s.resize(std::min(r.top_10s.size(), top));
    r.best_10s = first(r.top_10s);
    r.top_500m = best_separate_stretches(track, 500, top);
    r.best_500m = first(r.top_500m);
    r.top_mile = best_separate_stretches(track, kNauticalMile, top);
    r.best_mile = first(r.top_mile);
    r.best_hour = fastest_window(curve, 3600);
    r.top_alpha = std::move(top_alpha);
    r.alpha_500 = first(r.top_alpha);
    r.distance = track.points.back().distance;
    r.duration = track.points.back().t;
    return r;
}

SpeedAnalysis speed_analysis(const SbpRecord* records, size_t n, const RecordFilter& filter, size_t top)
{
    const std::vector<GpsPoint> points = gps_points(records, n);
    return speed_analysis(points.data(), n, filter, top);
}

SpeedAnalysis speed_analysis(const GpsPoint* records, size_t n, const RecordFilter& filter, size_t top)
{
    SpeedAnalysis a;
    a.track = speed_track(records, n, filter);
    const Curve curve(a.track);
    a.turns = find_swings(a.track, curve);
    a.results = speed_results(a.track, curve, top, find_alphas(a.track, top, a.turns));
    a.runs = find_runs(a.track, curve, a.turns);
    return a;
}

}  // namespace zr45
