#pragma once
// What the speed graph and the track view draw, reduced to their pixels: the
// graph keeps the lowest and highest speed of each pixel column, the track
// one point per pixel it enters. Drawing then costs the pixels, not the
// records, whatever the log's size.
#include "analysis/speed_track.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace zr45 {

// A part of the track's time, in seconds after its first point.
struct TimeSpan {
    double t0 = 0, t1 = 0;
    double length() const { return t1 - t0; }
    bool operator==(const TimeSpan&) const = default;
};
// The track's whole time, from its first to its last point.
TimeSpan full_span(const SpeedTrack& track);
// The points whose time lies in the span, as [begin, end) indices.
std::pair<size_t, size_t> points_in_span(const SpeedTrack& track, TimeSpan span);

// The speeds of the points that fall in one pixel column of the graph, in m/s.
struct SpeedColumn {
    bool empty = true;
    bool joined = false;        // its first point follows the point before it without a pause
    float low = 0, high = 0;    // the column's extremes
    float first = 0, last = 0;  // its first and last point, which join the columns beside it
};
// The span cut into width columns, from the points inside it only: a short
// span of a long log costs its own points and the columns.
std::vector<SpeedColumn> speed_columns(const SpeedTrack& track, TimeSpan span, int width);
// The column of a time (kept within the columns), and the time at a place
// along the columns.
int column_of(TimeSpan span, int width, double t);
double time_of_column(TimeSpan span, int width, double x);

// Where the records left out lie in time, in time order: each between the
// used points beside it, by its place among the records (before the first or
// after the last, at that one).
std::vector<double> left_out_times(const SpeedTrack& track);

// Round steps for an axis from lo to hi with at most max_count of them: 1,
// 2 or 5 times a power of ten, or from the given list when it is not empty.
double axis_step(double lo, double hi, int max_count, const std::vector<double>& choices = {});

// A rectangle of the track's local frame, in metres east and north: its
// middle and its half extents.
struct TrackArea {
    double x = 0, y = 0;
    double half_width = 0, half_height = 0;
};
// The area of the points [begin, end), or of the whole track.
TrackArea area_of_points(const LocalFrame& frame, const SpeedTrack& track, size_t begin, size_t end);
TrackArea whole_area(const LocalFrame& frame);
// The time from the first to the last point inside an area; none when no
// point lies in it.
std::optional<TimeSpan> span_in_area(const SpeedTrack& track, const LocalFrame& frame, const TrackArea& area);

// An area of the track fitted into an area of pixels, centred, north up, the
// same metres to the pixel both ways; the whole track when no area is given.
class TrackFit {
public:
    TrackFit(const SpeedTrack& track, double left, double top, double width, double height);
    TrackFit(const SpeedTrack& track, const std::optional<TrackArea>& area, double left, double top, double width,
             double height);
    double x(const SpeedPoint& p) const { return x_of(frame_.x(p.lon)); }
    double y(const SpeedPoint& p) const { return y_of(frame_.y(p.lat)); }
    // The pixel of a place of the frame (metres east and north), and back.
    double x_of(double east) const { return cx_ + east / metres_per_pixel_; }
    double y_of(double north) const { return cy_ - north / metres_per_pixel_; }
    double east_at(double x) const { return (x - cx_) * metres_per_pixel_; }
    double north_at(double y) const { return (cy_ - y) * metres_per_pixel_; }
    double metres_per_pixel() const { return metres_per_pixel_; }
    const LocalFrame& frame() const { return frame_; }
    // The point nearest to a pixel.
    size_t nearest_point(const SpeedTrack& track, double x, double y) const;
    // What the whole pixel area shows (more than the area asked for on one side).
    TrackArea shown_area() const;
    // The area to show after zooming in by factor about a pixel, which keeps
    // the place under it; and after moving the picture by some pixels.
    TrackArea zoomed(double factor, double x, double y) const;
    TrackArea panned(double dx, double dy) const;

private:
    LocalFrame frame_;
    double left_ = 0, top_ = 0, width_ = 1, height_ = 1;
    double metres_per_pixel_ = 1;
    double cx_ = 0, cy_ = 0;  // the pixel of the frame's middle
};

// The points [begin, end) at which the track enters another pixel, in order;
// the last one always ends it.
struct TrackPixel {
    int x = 0, y = 0;
    size_t point = 0;
};
std::vector<TrackPixel> track_pixels(const SpeedTrack& track, const TrackFit& fit, size_t begin, size_t end);

}  // namespace zr45
