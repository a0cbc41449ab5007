#pragma once
// The analysed log's track, north up and to scale, coloured by speed, with
// the best 10 s and best 500 m drawn over it, the highlighted stretch and the
// selected record marked; a click picks the nearest record (the graph above
// it explains the runs' colours). It zooms and moves over the map; shown a
// part of the track's time, it fits that part and greys the rest. The track
// is drawn one segment per pixel it enters and kept as a picture until the
// size, the data or the view changes.
#include "analysis/speed_plot.h"
#include "app/analysis_view.h"

class QPen;

namespace zr45 {

class TrackView final : public AnalysisView {
public:
    explicit TrackView(QWidget* parent = nullptr);

    // Where a point of the track is drawn.
    QPoint point_position(size_t point) const;
    // The metres to a pixel at its present view.
    double metres_per_pixel() const { return fit_ ? fit_->metres_per_pixel() : 0.0; }

    void show_span(TimeSpan span) override;
    std::optional<TimeSpan> shown_span() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void redraw() override;
    void reset_view() override;
    void zoom_at(QPointF at, double factor) override;
    void move_by(QPointF distance) override;
    size_t point_at(QPointF at) const override;
    void draw_scale(QPainter& painter, double top_speed) const;
    // A stretch of the track as a line, one point per pixel.
    void draw_stretch(QPainter& painter, const SpeedTrack& track, PointRange points, const QPen& pen) const;
    bool has_track() const { return has_data() && fit_; }

    std::optional<TrackArea> area_;  // what the user or the graph chose; none: the whole track
    std::optional<TimeSpan> span_;   // the time the graph shows, when the track fits it
    std::optional<TrackFit> fit_;
};

}  // namespace zr45
