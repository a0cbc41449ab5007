/*
 * Decides whether two sessions' points are one ride in two steps. First, the time spans of their
 * fixes must mostly overlap. Then each track is sampled at evenly spaced times across the overlap,
 * interpolating between neighbouring fixes, and enough of the sampled pairs must lie close
 * together. better_copy separately ranks copies of a ride by a fixed order of qualities.
 */
#include "logbook/same_ride.h"

#include "analysis/speed_track.h"

#include <algorithm>
#include <optional>
#include <tuple>
#include <vector>

namespace zr45 {

namespace {

struct Fix {
    int64_t ms;
    double lat;
    double lon;
};

// The points with a time and a position, in time order.
std::vector<Fix> fixes(const GpsPoint* points, size_t count)
{
    std::vector<Fix> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i)
        if (points[i].valid_time && points[i].fix)
            out.push_back({points[i].ms, double(points[i].lat), double(points[i].lon)});
    // position_at's binary search needs time order; the stable sort keeps points with equal times
    // in their input order.
    std::stable_sort(out.begin(), out.end(), [](const Fix& x, const Fix& y) { return x.ms < y.ms; });
    return out;
}

// The position at a time, between the points on either side of it; none
// across a pause, where the rider's way is not known.
std::optional<Fix> position_at(const std::vector<Fix>& track, double ms)
{
    // upper_bound gives the first fix strictly later than ms, so the one before it is the last fix
    // at or before ms.
    const auto after = std::upper_bound(track.begin(), track.end(), ms, [](double t, const Fix& f) { return t < double(f.ms); });
    if (after == track.begin())
        return std::nullopt;
    const Fix& before = *(after - 1);
    if (double(before.ms) == ms)
        return before;
    // Past the last fix, or across a gap longer than kPauseSeconds, there is no position.
    if (after == track.end() || double(after->ms - before.ms) > kPauseSeconds * 1000)
        return std::nullopt;
    // With fixes at 0 and 2000 ms and ms = 500, k = 0.25, a quarter of the way from the earlier
    // fix to the later one.
    const double k = (ms - double(before.ms)) / double(after->ms - before.ms);
    return Fix{int64_t(ms), before.lat + (after->lat - before.lat) * k, before.lon + (after->lon - before.lon) * k};
}

}  // namespace

bool spans_mostly_overlap(int64_t a_start, int64_t a_end, int64_t b_start, int64_t b_end)
{
    // Negative when the spans are disjoint. For [0, 100] and [40, 200], overlap = 60 and shorter =
    // 100, and 60 > 0.5 × 100 holds.
    const int64_t overlap = std::min(a_end, b_end) - std::max(a_start, b_start);
    const int64_t shorter = std::min(a_end - a_start, b_end - b_start);
    // A span of zero length, such as a single fix, never overlaps enough.
    return shorter > 0 && double(overlap) > kSameRideOverlap * double(shorter);
}

bool same_ride(const GpsPoint* a, size_t a_count, const GpsPoint* b, size_t b_count)
{
    const std::vector<Fix> x = fixes(a, a_count);
    const std::vector<Fix> y = fixes(b, b_count);
    if (x.empty() || y.empty() || !spans_mostly_overlap(x.front().ms, x.back().ms, y.front().ms, y.back().ms))
        return false;
    const double from = double(std::max(x.front().ms, y.front().ms));
    const double to = double(std::min(x.back().ms, y.back().ms));
    // One longitude scale, taken at x's first latitude, serves both tracks, since near positions
    // share nearly the same latitude.
    const double lon_scale = metres_per_lon_unit(int32_t(x.front().lat));
    const double limit2 = kSameRideMetres * kSameRideMetres;
    size_t compared = 0, near = 0;
    for (size_t i = 0; i < kSameRideSamples; ++i) {
        // Midpoints of equal slices: over 0..10000 ms with 100 samples, t runs 50, 150, … 9950.
        const double t = from + (to - from) * (double(i) + 0.5) / double(kSameRideSamples);
        const std::optional<Fix> p = position_at(x, t);
        const std::optional<Fix> q = position_at(y, t);
        // A time where either track is paused is neither compared nor counted as near.
        if (!p || !q)
            continue;
        ++compared;
        const double dy = (q->lat - p->lat) * kMetresPerLatUnit;
        const double dx = (q->lon - p->lon) * lon_scale;
        // Comparing squared distances against the squared limit avoids a square root.
        near += dx * dx + dy * dy <= limit2;
    }
    // With 12 compared and 10 near, 10 ≥ 0.8 × 12 = 9.6 holds; fewer than 10 compared is never one
    // ride.
    return compared >= kSameRideLeastSamples && double(near) >= kSameRideShare * double(compared);
}

bool better_copy(const CopyQuality& a, const CopyQuality& b)
{
    // Tuples compare field by field, so own_log decides first, then speeds_recorded, then records;
    // equal tuples give false.
    return std::tuple(a.own_log, a.speeds_recorded, a.records) > std::tuple(b.own_log, b.speeds_recorded, b.records);
}

}  // namespace zr45
