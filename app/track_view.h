#pragma once
// The analysed log's track, north up and to scale, coloured by speed, with
// the best 10 s and best 500 m drawn over it and the selected record marked;
// a click picks the nearest record (the graph above it explains the runs'
// colours). The track is drawn one segment per pixel
// it enters and kept as a picture until the size or the data changes.
#include "analysis/speed_plot.h"
#include "app/analysis_view.h"

namespace zr45 {

class TrackView final : public AnalysisView {
public:
    explicit TrackView(QWidget* parent = nullptr);

    // Where a point of the track is drawn.
    QPoint point_position(size_t point) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redraw() override;
    void draw_scale(QPainter& painter, double top_speed) const;
    bool has_track() const { return analysis_ && !analysis_->track.empty() && fit_; }

    std::optional<TrackFit> fit_;
};

}  // namespace zr45
