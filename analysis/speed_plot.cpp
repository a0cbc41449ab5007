/*
 * Reduces a track to what the speed graph and the track view draw, so drawing costs follow the
 * pixels rather than the records. Time spans select points by binary search over the time-ordered
 * points, and columns map times to graph pixels and back. TrackFit turns an area of the track's
 * local frame into one scale and a pixel centre; zoomed and panned return new areas, from which a
 * new TrackFit is built. The track pixels then keep each point where the track changes pixel.
 */
#include "analysis/speed_plot.h"

#include <algorithm>
#include <cmath>

namespace zr45 {

namespace {

// The smallest area the track view shows: ten metres across.
constexpr double kSmallestArea = 10.0;

size_t first_point_from(const SpeedTrack& track, double t)
{
    // Points are in time order, so this finds the first point at or after t.
    const auto at = std::lower_bound(track.points.begin(), track.points.end(), t,
                                     [](const SpeedPoint& p, double time) { return p.t < time; });
    return static_cast<size_t>(at - track.points.begin());
}

}  // namespace

// An empty track gives a span of zero length.
TimeSpan full_span(const SpeedTrack& track) { return {0.0, track.empty() ? 0.0 : track.points.back().t}; }

std::pair<size_t, size_t> points_in_span(const SpeedTrack& track, TimeSpan span)
{
    const size_t begin = first_point_from(track, span.t0);
    // Both ends of the span count: begin is the first point at or after t0, end the first point
    // after t1, searched only from begin.
    const auto end = std::upper_bound(track.points.begin() + static_cast<std::ptrdiff_t>(begin), track.points.end(),
                                      span.t1, [](double time, const SpeedPoint& p) { return time < p.t; });
    return {begin, static_cast<size_t>(end - track.points.begin())};
}

int column_of(TimeSpan span, int width, double t)
{
    if (width <= 0)
        return 0;
    // For span 0 to 100 s and 50 columns, t = 37 gives floor(18.5) = 18; t = 100 gives 50 and is
    // clamped to 49. A span of zero length puts everything in column 0.
    const int c = span.length() > 0 ? static_cast<int>(std::floor((t - span.t0) / span.length() * width)) : 0;
    return std::clamp(c, 0, width - 1);
}

double time_of_column(TimeSpan span, int width, double x)
{
    return width > 0 ? span.t0 + x / width * span.length() : span.t0;
}

std::vector<SpeedColumn> speed_columns(const SpeedTrack& track, TimeSpan span, int width)
{
    std::vector<SpeedColumn> columns(static_cast<size_t>(std::max(width, 0)));
    if (columns.empty())
        return columns;
    const auto [begin, end] = points_in_span(track, span);
    for (size_t k = begin; k < end; ++k) {
        const SpeedPoint& p = track.points[k];
        SpeedColumn& c = columns[static_cast<size_t>(column_of(span, width, p.t))];
        const float v = static_cast<float>(p.speed);
        if (c.empty) {
            // The first point of a column sets all four speeds; it is joined only when a point
            // comes before it and no pause lies between them.
            c = {false, k > 0 && !track.pause_after(k - 1), v, v, v, v};
        } else {
            c.low = std::min(c.low, v);
            c.high = std::max(c.high, v);
            c.last = v;
        }
    }
    return columns;
}

std::vector<double> left_out_times(const SpeedTrack& track)
{
    std::vector<double> times;
    const std::vector<SpeedPoint>& p = track.points;
    if (p.empty())
        return times;
    size_t next = 0;  // the first point of a later record
    for (size_t record = 0; record < track.reasons.size(); ++record) {
        // next only grows, so the whole pass is one sweep and the times come out in record order.
        while (next < p.size() && p[next].record <= record)
            ++next;
        if (track.reasons[record] == LeftOutReason::None)
            continue;
        if (next == 0 || next == p.size()) {
            times.push_back(next == 0 ? p.front().t : p.back().t);
            continue;
        }
        const SpeedPoint& a = p[next - 1];
        const SpeedPoint& b = p[next];
        // Linear in the record index: a at record 10 and 5 s, b at record 14 and 9 s, record 12
        // lies at 5 + 4 × 2 / 4 = 7 s.
        times.push_back(a.t + (b.t - a.t) * double(record - a.record) / double(b.record - a.record));
    }
    return times;
}

double axis_step(double lo, double hi, int max_count, const std::vector<double>& choices)
{
    const double raw = (hi - lo) / std::max(max_count, 1);
    if (!choices.empty()) {
        for (double c : choices)
            if (c >= raw)
                return c;
        // Beyond the list, a multiple of its largest step: with 60 last and raw 130, 60 ×
        // ceil(2.17) = 180.
        return choices.back() * std::ceil(raw / choices.back());
    }
    // Also keeps log10 away from zero or a negative value.
    if (raw <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

TrackArea whole_area(const LocalFrame& frame) { return {0, 0, frame.half_width, frame.half_height}; }

TrackArea area_of_points(const LocalFrame& frame, const SpeedTrack& track, size_t begin, size_t end)
{
    end = std::min(end, track.points.size());
    if (begin >= end)
        return whole_area(frame);
    double x0 = frame.x(track.points[begin].lon), x1 = x0;
    double y0 = frame.y(track.points[begin].lat), y1 = y0;
    for (size_t k = begin + 1; k < end; ++k) {
        const double x = frame.x(track.points[k].lon), y = frame.y(track.points[k].lat);
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // One point gives half extents of zero; TrackFit's smallest area still gives it a scale.
    return {(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2, (y1 - y0) / 2};
}

std::optional<TimeSpan> span_in_area(const SpeedTrack& track, const LocalFrame& frame, const TrackArea& area)
{
    std::optional<TimeSpan> span;
    for (const SpeedPoint& p : track.points) {
        if (std::abs(frame.x(p.lon) - area.x) > area.half_width || std::abs(frame.y(p.lat) - area.y) > area.half_height)
            continue;
        if (!span)
            span = TimeSpan{p.t, p.t};
        // Points inside the area may be far apart in time; the span runs from the first to the
        // last of them.
        span->t1 = p.t;
    }
    return span;
}

TrackFit::TrackFit(const SpeedTrack& track, double left, double top, double width, double height)
    : TrackFit(track, std::nullopt, left, top, width, height)
{
}

TrackFit::TrackFit(const SpeedTrack& track, const std::optional<TrackArea>& shown, double left, double top,
                   double width, double height)
    : frame_(local_frame(track)), left_(left), top_(top), width_(std::max(width, 1.0)), height_(std::max(height, 1.0))
{
    const TrackArea area = shown ? *shown : whole_area(frame_);
    // A track of one place still gets a scale.
    metres_per_pixel_ = std::max(
        {2 * area.half_width / width_, 2 * area.half_height / height_, kSmallestArea / std::min(width_, height_)});
    // cx_ and cy_ put the area's middle at the pixel area's middle; y is subtracted because north
    // is up.
    cx_ = left_ + width_ / 2 - area.x / metres_per_pixel_;
    cy_ = top_ + height_ / 2 + area.y / metres_per_pixel_;
}

size_t TrackFit::nearest_point(const SpeedTrack& track, double x, double y) const
{
    return nearest_point_at(track, frame_, east_at(x), north_at(y));
}

TrackArea TrackFit::shown_area() const
{
    return {(left_ + width_ / 2 - cx_) * metres_per_pixel_, (cy_ - top_ - height_ / 2) * metres_per_pixel_,
            width_ / 2 * metres_per_pixel_, height_ / 2 * metres_per_pixel_};
}

TrackArea TrackFit::zoomed(double factor, double x, double y) const
{
    // The place under the pixel, and the new scale about it.
    const double mx = (x - cx_) * metres_per_pixel_, my = (cy_ - y) * metres_per_pixel_;
    // The new scale is limited like the constructor's, so zooming in stops at ten metres across.
    const double scale = std::max(metres_per_pixel_ / factor, kSmallestArea / std::min(width_, height_));
    return {mx - (x - left_ - width_ / 2) * scale, my + (y - top_ - height_ / 2) * scale, width_ / 2 * scale,
            height_ / 2 * scale};
}

TrackArea TrackFit::panned(double dx, double dy) const
{
    TrackArea a = shown_area();
    // Dragging the picture right or down moves the shown area west or north.
    a.x -= dx * metres_per_pixel_;
    a.y += dy * metres_per_pixel_;
    return a;
}

std::vector<TrackPixel> track_pixels(const SpeedTrack& track, const TrackFit& fit, size_t begin, size_t end)
{
    std::vector<TrackPixel> pixels;
    const std::vector<SpeedPoint>& p = track.points;
    end = std::min(end, p.size());
    for (size_t k = begin; k < end; ++k) {
        // A zoomed track lies partly left of or above the area: round down, not towards zero.
        const TrackPixel px{static_cast<int>(std::floor(fit.x(p[k]) + 0.5)),
                            static_cast<int>(std::floor(fit.y(p[k]) + 0.5)), k};
        // Points that stay in the same pixel as the one before are dropped, but the last point is
        // always kept so the drawn line reaches the end.
        if (pixels.empty() || px.x != pixels.back().x || px.y != pixels.back().y || k + 1 == end)
            pixels.push_back(px);
    }
    return pixels;
}

}  // namespace zr45
