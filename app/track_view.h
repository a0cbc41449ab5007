#pragma once
// The analysed log's track, north up and to scale, coloured by speed, with
// the best 10 s and best 500 m drawn over it, the highlighted stretches and
// the selected record marked; a click picks the nearest record (the graph
// above it explains the runs' colours). Under it, a strip of its own holds
// the speed colours and the scale bar. It zooms and moves over the map; shown
// a part of the track's time, it fits that part and greys the rest, which
// stays grey while it zooms and moves. The track is drawn one segment per
// pixel it enters and kept as a picture until the size, the data or the view
// changes. Under the track lies the map (tile_map.h), drawn again as its
// tiles come.
#include "analysis/speed_plot.h"
#include "app/analysis_view.h"
#include "app/tile_map.h"

#include <utility>
#include <vector>

class QPen;

namespace zr45 {

class TrackView final : public AnalysisView {
public:
    explicit TrackView(QWidget* parent = nullptr);
    // Draws the map under the track; none for plain ground.
    void set_map(TileMap* map);

    // Where a point of the track is drawn.
    QPoint point_position(size_t point) const;
    // The metres to a pixel at its present view.
    double metres_per_pixel() const { return fit_ ? fit_->metres_per_pixel() : 0.0; }

    void show_span(TimeSpan span) override;
    std::optional<TimeSpan> shown_span() const override;
    // Fits these stretches of points into the view, the span's time in
    // colour (the graph's), the rest greyed.
    void show_points(const std::vector<PointRange>& stretches, TimeSpan span);
    // All of the track, all in colour, as a picture of a size in pixels, its
    // lines and texts drawn at a scale, on the map's tiles of the picture's
    // own zoom (fetched first, with a short wait).
    QImage whole_picture(QSize size, double scale) const;
    // Where the track is drawn, over the strip of the speed colours.
    QRect track_rect() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Out of sight, it asks for no tile: shown, it asks for those it lacks.
    void showEvent(QShowEvent* event) override;

private:
    void redraw() override;
    void reset_view() override;
    void zoom_at(QPointF at, double factor) override;
    void move_by(QPointF distance) override;
    size_t point_at(QPointF at) const override;
    std::optional<size_t> point_under(QPointF at) const override;
    // Draws the track into a picture: its area (none: all of it), the time in
    // colour (none: all), lines and texts at a scale, on the map's tiles from
    // a source. Gives the fit it drew by.
    TrackFit draw(QImage& image, double scale, const std::optional<TrackArea>& area,
                  const std::optional<TimeSpan>& span, TileMap::Source tiles) const;
    // How draw lays an image of a size out: the fit of the track and the
    // map's area above the strip.
    std::pair<TrackFit, QRect> layout(QSize size, double scale, const std::optional<TrackArea>& area) const;
    // The speed colours up to the top speed (m/s), and the scale bar.
    void draw_strip(QPainter& painter, const QRect& strip, const TrackFit& fit, double top_speed, double scale) const;
    // A stretch of the track as a line, one point per pixel.
    static void draw_stretch(QPainter& painter, const SpeedTrack& track, const TrackFit& fit, PointRange points,
                             const QPen& pen);
    bool has_track() const { return has_data() && fit_; }

    std::optional<TrackArea> area_;  // what the user or the graph chose; none: the whole track
    std::optional<TimeSpan> span_;   // the time the graph shows in colour; none: all of it
    std::optional<TrackFit> fit_;
    TileMap* map_ = nullptr;
};

}  // namespace zr45
