#pragma once
// What the speed graph and the track view draw, reduced to their pixels: the
// graph keeps the lowest and highest speed of each pixel column, the track
// one point per pixel it enters. Drawing then costs the pixels, not the
// records, whatever the log's size.
#include "analysis/speed_track.h"

#include <cstddef>
#include <vector>

namespace zr45 {

// The speeds of the points that fall in one pixel column of the graph, in m/s.
struct SpeedColumn {
    bool empty = true;
    float low = 0, high = 0;    // the column's extremes
    float first = 0, last = 0;  // its first and last point, which join the columns beside it
};
// The track's time span cut into width columns.
std::vector<SpeedColumn> speed_columns(const SpeedTrack& track, int width);
// The column of a time, and the time at the middle of a column.
int column_of(const SpeedTrack& track, int width, double t);
double time_of_column(const SpeedTrack& track, int width, double x);

// Round steps for an axis from lo to hi with at most max_count of them: 1,
// 2 or 5 times a power of ten, or from the given list when it is not empty.
double axis_step(double lo, double hi, int max_count, const std::vector<double>& choices = {});

// The track fitted into an area of pixels, centred, north up, the same
// metres to the pixel both ways.
class TrackFit {
public:
    TrackFit(const SpeedTrack& track, double left, double top, double width, double height);
    double x(const SpeedPoint& p) const { return cx_ + frame_.x(p.lon) / metres_per_pixel_; }
    double y(const SpeedPoint& p) const { return cy_ - frame_.y(p.lat) / metres_per_pixel_; }
    double metres_per_pixel() const { return metres_per_pixel_; }
    // The point nearest to a pixel.
    size_t nearest_point(const SpeedTrack& track, double x, double y) const;

private:
    LocalFrame frame_;
    double metres_per_pixel_ = 1;
    double cx_ = 0, cy_ = 0;
};

// The points at which the track enters another pixel, in order; the last
// point always ends it.
struct TrackPixel {
    int x = 0, y = 0;
    size_t point = 0;
};
std::vector<TrackPixel> track_pixels(const SpeedTrack& track, const TrackFit& fit);

}  // namespace zr45
