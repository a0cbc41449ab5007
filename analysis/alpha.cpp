// The alpha: the fastest way out and back round a turn. For each start two
// searches find the first point beyond the gate and then each point back
// within it. The positions' bounding boxes over ranges of points, kept as a
// tree, let a search step over every range that lies wholly inside (or wholly
// outside) the gate at once: a straight reach, or an hour on the beach, costs
// a few steps however many points it holds.
#include "analysis/speed_curve.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zr45 {

namespace {

struct Box {
    int32_t lat_lo = std::numeric_limits<int32_t>::max();
    int32_t lat_hi = std::numeric_limits<int32_t>::min();
    int32_t lon_lo = std::numeric_limits<int32_t>::max();
    int32_t lon_hi = std::numeric_limits<int32_t>::min();
    bool empty() const { return lat_lo > lat_hi; }
};

// The gate round a start, measured with the metres of longitude at the start.
struct Gate {
    int32_t lat = 0, lon = 0;
    double lon_scale = 0;
    double radius2 = 0;  // squared metres

    double squared(double dlat, double dlon) const
    {
        const double dy = dlat * kMetresPerLatUnit, dx = dlon * lon_scale;
        return dx * dx + dy * dy;
    }
    bool holds(const SpeedPoint& p) const
    {
        return squared_metres_between(lat, lon, p.lat, p.lon, lon_scale) <= radius2;
    }
    // Every point of the box lies within the gate, or every one beyond it.
    bool holds_all(const Box& b) const
    {
        const double dlat = std::max(std::abs(double(b.lat_lo) - lat), std::abs(double(b.lat_hi) - lat));
        const double dlon = std::max(std::abs(double(b.lon_lo) - lon), std::abs(double(b.lon_hi) - lon));
        return squared(dlat, dlon) <= radius2;
    }
    bool misses_all(const Box& b) const
    {
        const double dlat = std::max({double(b.lat_lo) - lat, double(lat) - b.lat_hi, 0.0});
        const double dlon = std::max({double(b.lon_lo) - lon, double(lon) - b.lon_hi, 0.0});
        return squared(dlat, dlon) > radius2;
    }
};

// The bounding boxes of the points, of each pair of them, each four and so on.
class BoxTree {
public:
    explicit BoxTree(const std::vector<SpeedPoint>& p)
    {
        while (leaves_ < p.size())
            leaves_ *= 2;
        boxes_.resize(2 * leaves_);
        for (size_t k = 0; k < p.size(); ++k)
            boxes_[leaves_ + k] = {p[k].lat, p[k].lat, p[k].lon, p[k].lon};
        for (size_t k = leaves_ - 1; k >= 1; --k) {
            const Box& a = boxes_[2 * k];
            const Box& b = boxes_[2 * k + 1];
            boxes_[k] = {std::min(a.lat_lo, b.lat_lo), std::max(a.lat_hi, b.lat_hi), std::min(a.lon_lo, b.lon_lo),
                         std::max(a.lon_hi, b.lon_hi)};
        }
    }

    // The first point from `from` up to `to` that lies within the gate (or
    // beyond it); past `to` when none does.
    size_t first(size_t from, size_t to, const Gate& gate, bool within) const
    {
        size_t node = leaves_ + from, lo = from, span = 1;
        while (lo <= to) {
            const Box& b = boxes_[node];
            const bool skip = b.empty() || (within ? gate.misses_all(b) : gate.holds_all(b));
            if (!skip) {
                if (span == 1)
                    return lo;
                node *= 2;  // the left half first
                span /= 2;
                continue;
            }
            // On to the range to the right: up while this one is a right half.
            for (; node & 1; node /= 2) {
                lo -= span;
                span *= 2;
            }
            if (node == 0)
                break;
            ++node;
            lo += span;
        }
        return to + 1;
    }

private:
    size_t leaves_ = 1;
    std::vector<Box> boxes_;  // node 1 holds all the points; node k's halves are 2k and 2k + 1
};

// The fastest alpha with its start in [from, to]; ends(i) gives the first and
// last point an alpha from point i may end at. With each_start, the fastest
// from each start instead, added to each_best.
template <typename Ends>
std::optional<SpeedRun> search(const std::vector<SpeedPoint>& p, const BoxTree& tree, double max_metres,
                               double gate_metres, size_t from, size_t to, Ends ends,
                               std::vector<SpeedRun>* each_best = nullptr)
{
    const size_t n = p.size();
    std::optional<SpeedRun> best;
    double best_speed = 0;
    size_t reach = from;  // the last point within max_metres of the start
    // The metres of longitude change by 2e-4 of themselves over a kilometre
    // north or south at 60 degrees: taken again only that far from the last.
    int32_t scale_lat = p[from].lat;
    double lon_scale = metres_per_lon_unit(scale_lat);
    for (size_t i = from; i <= to && i < n; ++i) {
        reach = std::max(reach, i);
        while (reach + 1 < n && p[reach + 1].distance - p[i].distance <= max_metres + kDistanceSlack)
            ++reach;
        // Named apart: a lambda below uses end_hi, and clang 14 cannot capture a structured binding.
        const auto end_range = ends(i);
        const size_t end_lo = end_range.first, end_hi = end_range.second;
        if (end_hi < end_lo)
            continue;
        if (each_best) {
            best.reset();
            best_speed = 0;
        }
        // Ends later than this cannot beat the best: even all the distance
        // within reach would be run too slowly.
        const double reachable = p[reach].distance - p[i].distance;
        auto last_end = [&] {
            if (!best)
                return std::min(reach, end_hi);
            const double deadline = p[i].t + reachable / best_speed;
            const auto after = std::lower_bound(p.begin() + static_cast<std::ptrdiff_t>(i),
                                                p.begin() + static_cast<std::ptrdiff_t>(reach + 1), deadline,
                                                [](const SpeedPoint& q, double t) { return q.t < t; });
            return std::min(static_cast<size_t>(after - p.begin()) - 1, end_hi);
        };
        size_t last = last_end();
        if (std::abs(int64_t(p[i].lat) - scale_lat) > 100000) {
            scale_lat = p[i].lat;
            lon_scale = metres_per_lon_unit(scale_lat);
        }
        const Gate gate{p[i].lat, p[i].lon, lon_scale, gate_metres * gate_metres};
        // The first point from `from` within the gate (or beyond it): mostly
        // one of the next few, looked at one by one, else searched.
        auto next = [&](size_t from, bool within) {
            const size_t near_end = std::min(last, from + 7);
            for (size_t k = from; k <= near_end; ++k)
                if (gate.holds(p[k]) == within)
                    return k;
            return tree.first(near_end + 1, last, gate, within);
        };
        const size_t out = next(i + 1, false);
        for (size_t j = next(std::max(out + 1, end_lo), true); j <= last; j = next(j + 1, true)) {
            const SpeedRun r{p[i].t, p[j].t, p[j].distance - p[i].distance, i, j};
            if (r.speed() > best_speed + 1e-12) {
                best = r;
                best_speed = r.speed();
                last = last_end();
            }
        }
        if (each_best && best)
            each_best->push_back(*best);
    }
    return best;
}

std::vector<SpeedRun> separate_alphas(const std::vector<SpeedPoint>& p, const BoxTree& tree, double max_metres,
                                      double gate_metres, size_t count)
{
    std::vector<SpeedRun> chosen;
    if (p.size() < 3 || count == 0)
        return chosen;
    auto any_end = [&](size_t i) { return std::pair<size_t, size_t>{i + 1, p.size() - 1}; };
    if (count == 1) {
        if (const std::optional<SpeedRun> best = search(p, tree, max_metres, gate_metres, 0, p.size() - 1, any_end))
            chosen.push_back(*best);
        return chosen;
    }
    // The fastest alpha from each start, in one sweep, taken fastest first.
    // One that overlaps an alpha chosen before is looked for again from its
    // start, around those chosen (a start inside one is passed over, an end
    // may reach the start of the next one), and put back: what is put back is
    // never faster, so the first one taken that overlaps none is the fastest
    // of all that overlap none.
    std::vector<SpeedRun> heap;
    search(p, tree, max_metres, gate_metres, 0, p.size() - 1, any_end, &heap);
    auto slower = [](const SpeedRun& a, const SpeedRun& b) {
        return a.speed() != b.speed() ? a.speed() < b.speed() : a.first > b.first;
    };
    std::make_heap(heap.begin(), heap.end(), slower);
    std::vector<SpeedRun> taken;  // ordered by start
    auto around_taken = [&](size_t i) {
        auto next = std::upper_bound(taken.begin(), taken.end(), i,
                                     [](size_t k, const SpeedRun& r) { return k < r.first; });
        if (next != taken.begin() && i < std::prev(next)->last)
            return std::pair<size_t, size_t>{1, 0};
        return std::pair<size_t, size_t>{i + 1, next == taken.end() ? p.size() - 1 : next->first};
    };
    while (chosen.size() < count && !heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), slower);
        const SpeedRun r = heap.back();
        heap.pop_back();
        const bool free = std::none_of(taken.begin(), taken.end(), [&](const SpeedRun& c) {
            return r.first < c.last && c.first < r.last;
        });
        if (!free) {
            if (const std::optional<SpeedRun> again =
                    search(p, tree, max_metres, gate_metres, r.first, r.first, around_taken)) {
                heap.push_back(*again);
                std::push_heap(heap.begin(), heap.end(), slower);
            }
            continue;
        }
        chosen.push_back(r);
        taken.insert(std::upper_bound(taken.begin(), taken.end(), r,
                                      [](const SpeedRun& a, const SpeedRun& b) { return a.first < b.first; }),
                     r);
    }
    return chosen;
}

// The fastest alpha that holds points first to last: its start lies within
// max_metres before first.
std::optional<SpeedRun> through(const std::vector<SpeedPoint>& p, const BoxTree& tree, double max_metres,
                                double gate_metres, size_t first, size_t last)
{
    if (p.size() < 3)
        return std::nullopt;
    const double from_distance = p[first].distance - max_metres - kDistanceSlack;
    const size_t from = static_cast<size_t>(
        std::lower_bound(p.begin(), p.begin() + static_cast<std::ptrdiff_t>(first), from_distance,
                         [](const SpeedPoint& q, double d) { return q.distance < d; }) -
        p.begin());
    return search(p, tree, max_metres, gate_metres, from, first,
                  [&](size_t) { return std::pair<size_t, size_t>{last, p.size() - 1}; });
}

}  // namespace

std::optional<SpeedRun> best_alpha(const SpeedTrack& track, double max_metres, double gate_metres)
{
    const std::vector<SpeedRun> best = best_separate_alphas(track, max_metres, gate_metres, 1);
    if (best.empty())
        return std::nullopt;
    return best.front();
}

std::vector<SpeedRun> best_separate_alphas(const SpeedTrack& track, double max_metres, double gate_metres,
                                           size_t count)
{
    return separate_alphas(track.points, BoxTree(track.points), max_metres, gate_metres, count);
}

std::vector<SpeedRun> find_alphas(const SpeedTrack& track, size_t count, std::vector<Turn>& turns)
{
    const BoxTree tree(track.points);
    for (Turn& t : turns)
        t.alpha = through(track.points, tree, kAlphaMetres, kAlphaGateMetres, t.first, t.last);
    return separate_alphas(track.points, tree, kAlphaMetres, kAlphaGateMetres, count);
}

}  // namespace zr45
