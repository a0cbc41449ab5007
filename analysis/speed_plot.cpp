#include "analysis/speed_plot.h"

#include <algorithm>
#include <cmath>

namespace zr45 {

namespace {

double span_of(const SpeedTrack& track) { return track.empty() ? 0.0 : track.points.back().t; }

}  // namespace

int column_of(const SpeedTrack& track, int width, double t)
{
    const double span = span_of(track);
    if (width <= 0)
        return 0;
    const int c = span > 0 ? static_cast<int>(std::floor(t / span * width)) : 0;
    return std::clamp(c, 0, width - 1);
}

double time_of_column(const SpeedTrack& track, int width, double x)
{
    return width > 0 ? x / width * span_of(track) : 0.0;
}

std::vector<SpeedColumn> speed_columns(const SpeedTrack& track, int width)
{
    std::vector<SpeedColumn> columns(static_cast<size_t>(std::max(width, 0)));
    if (columns.empty())
        return columns;
    for (const SpeedPoint& p : track.points) {
        SpeedColumn& c = columns[static_cast<size_t>(column_of(track, width, p.t))];
        const float v = static_cast<float>(p.speed);
        if (c.empty) {
            c = {false, v, v, v, v};
        } else {
            c.low = std::min(c.low, v);
            c.high = std::max(c.high, v);
            c.last = v;
        }
    }
    return columns;
}

double axis_step(double lo, double hi, int max_count, const std::vector<double>& choices)
{
    const double raw = (hi - lo) / std::max(max_count, 1);
    if (!choices.empty()) {
        for (double c : choices)
            if (c >= raw)
                return c;
        return choices.back() * std::ceil(raw / choices.back());
    }
    if (raw <= 0)
        return 1;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    for (double m : {1.0, 2.0, 5.0})
        if (m * power >= raw * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

TrackFit::TrackFit(const SpeedTrack& track, double left, double top, double width, double height)
    : frame_(local_frame(track))
{
    const double w = std::max(width, 1.0), h = std::max(height, 1.0);
    // A track of one place still gets a scale: ten metres across.
    metres_per_pixel_ = std::max({2 * frame_.half_width / w, 2 * frame_.half_height / h, 10.0 / std::min(w, h)});
    cx_ = left + w / 2;
    cy_ = top + h / 2;
}

size_t TrackFit::nearest_point(const SpeedTrack& track, double x, double y) const
{
    return nearest_point_at(track, frame_, (x - cx_) * metres_per_pixel_, (cy_ - y) * metres_per_pixel_);
}

std::vector<TrackPixel> track_pixels(const SpeedTrack& track, const TrackFit& fit)
{
    std::vector<TrackPixel> pixels;
    const std::vector<SpeedPoint>& p = track.points;
    for (size_t k = 0; k < p.size(); ++k) {
        // Pixels of the area are not negative: adding a half and cutting rounds them.
        const TrackPixel px{static_cast<int>(fit.x(p[k]) + 0.5), static_cast<int>(fit.y(p[k]) + 0.5), k};
        if (pixels.empty() || px.x != pixels.back().x || px.y != pixels.back().y || k + 1 == p.size())
            pixels.push_back(px);
    }
    return pixels;
}

}  // namespace zr45
