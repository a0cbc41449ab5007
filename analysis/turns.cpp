// Turns from the course over ground. The course is the records' own cog, the
// receiver's Doppler course like the speed: it does not depend on how far
// apart the records lie, where the bearing between two positions a fifth of
// a second apart swings by tens of degrees with a metre of position noise.
// The course is unwound into one running angle, so that a swing through
// north is no jump; a window of kTurnSeconds slides over it with its lowest
// and highest angle kept in two queues, which costs one pass over the points.
#include "analysis/speed_curve.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace zr45 {

namespace {

// The running course in degrees: each step is the shorter way round.
std::vector<double> unwound_course(const std::vector<SpeedPoint>& p)
{
    std::vector<double> h(p.size());
    for (size_t k = 0; k < p.size(); ++k) {
        const double c = p[k].cog / 100.0;
        if (k == 0) {
            h[k] = c;
            continue;
        }
        double step = c - p[k - 1].cog / 100.0;
        step -= 360.0 * std::floor((step + 180.0) / 360.0);
        h[k] = h[k - 1] + step;
    }
    return h;
}

// The best 2 s window starting in [lo, hi], in m/s; none when no window fits.
std::optional<double> best_2s_between(const Curve& curve, double lo, double hi)
{
    if (hi < lo)
        return std::nullopt;
    const Window w = fastest_window(curve, kTurnSpeedWindow, lo, hi, {});
    if (!w.found)
        return std::nullopt;
    return w.distance / kTurnSpeedWindow;
}

class TurnFinder {
public:
    TurnFinder(const SpeedTrack& track, const Curve& curve)
        : track_(track), p_(track.points), h_(unwound_course(p_)), curve_(curve)
    {
    }

    std::vector<Turn> turns()
    {
        std::vector<Turn> out;
        size_t from = 0;  // the window's first point: after a pause, after the last turn
        std::deque<size_t> low, high;  // the window's points that may yet be its lowest or highest course
        for (size_t b = 0; b < p_.size(); ++b) {
            if (b > 0 && track_.pause_after(b - 1)) {
                from = b;
                low.clear();
                high.clear();
            }
            while (p_[b].t - p_[from].t > kTurnSeconds)
                ++from;
            for (std::deque<size_t>* q : {&low, &high}) {
                while (!q->empty() && q->front() < from)
                    q->pop_front();
            }
            while (!low.empty() && h_[low.back()] >= h_[b])
                low.pop_back();
            low.push_back(b);
            while (!high.empty() && h_[high.back()] <= h_[b])
                high.pop_back();
            high.push_back(b);
            int side = 0;
            if (h_[b] - h_[low.front()] >= kTurnDegrees)
                side = 1;
            else if (h_[high.front()] - h_[b] >= kTurnDegrees)
                side = -1;
            if (side == 0)
                continue;
            Turn t = swing(from, b, side);
            if (turn_counts(t))
                out.push_back(t);
            // The next turn starts after this one.
            b = t.last;
            from = b;
            low.clear();
            high.clear();
            low.push_back(b);
            high.push_back(b);
        }
        return out;
    }

private:
    // The swing that turned kTurnDegrees on the given side by point b, the
    // window starting at point from.
    Turn swing(size_t from, size_t b, int side) const
    {
        auto course = [&](size_t k) { return side * h_[k]; };
        double lowest = course(b);
        for (size_t k = from; k <= b; ++k)
            lowest = std::min(lowest, course(k));
        size_t first = b;
        while (first > from && course(first) > lowest + kCourseSlack)
            --first;
        size_t until = b;  // the last point within kTurnSeconds of the swing's start, before a pause
        while (until + 1 < p_.size() && p_[until + 1].t - p_[first].t <= kTurnSeconds && !track_.pause_after(until))
            ++until;
        double highest = course(b);
        for (size_t k = first; k <= until; ++k)
            highest = std::max(highest, course(k));
        size_t last = first;
        while (last < until && course(last) < highest - kCourseSlack)
            ++last;
        Turn t;
        t.first = first;
        t.last = last;
        t.start = p_[first].t;
        t.end = p_[last].t;
        t.swing = side * (highest - lowest);
        t.minimum = p_[first].speed;
        for (size_t k = first; k <= last; ++k)
            t.minimum = std::min(t.minimum, p_[k].speed);
        return t;
    }

    // Whether the swing is a turn: moving before it, and a way out after it
    // to take the exit speed from. Fills in both.
    bool turn_counts(Turn& t) const
    {
        const std::optional<double> entry =
            best_2s_between(curve_, t.start - kTurnSpeedSeconds, t.start - kTurnSpeedWindow);
        const std::optional<double> exit =
            best_2s_between(curve_, t.end, t.end + kTurnSpeedSeconds - kTurnSpeedWindow);
        if (!entry || !exit || *entry <= kTurnEntrySpeed)
            return false;
        t.entry = *entry;
        t.exit = *exit;
        return true;
    }

    const SpeedTrack& track_;
    const std::vector<SpeedPoint>& p_;
    std::vector<double> h_;
    const Curve& curve_;
};

}  // namespace

std::vector<Turn> find_swings(const SpeedTrack& track, const Curve& curve) { return TurnFinder(track, curve).turns(); }

std::vector<Turn> find_turns(const SpeedTrack& track)
{
    std::vector<Turn> turns = find_swings(track, Curve(track));
    find_alphas(track, 0, turns);
    return turns;
}

}  // namespace zr45
