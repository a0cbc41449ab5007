#pragma once
// The analysed log's track, north up and to scale, coloured by speed, with
// the best 10 s and best 500 m drawn over it and the selected record marked;
// a click picks the nearest record (the graph above it explains the runs'
// colours). The track is drawn one segment per pixel
// it enters and kept as a picture until the size or the data changes.
#include "analysis/results_table.h"
#include "analysis/speed_plot.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace zr45 {

class TrackView final : public QWidget {
public:
    explicit TrackView(QWidget* parent = nullptr);

    // Draws this analysis (kept by reference) with speeds in the unit; call
    // again whenever it changed.
    void show_analysis(const SpeedAnalysis* analysis, SpeedUnit unit);
    void mark_point(std::optional<size_t> point);
    std::optional<size_t> marked_point() const { return mark_; }
    // Where a point of the track is drawn.
    QPoint point_position(size_t point) const;

    // A click picked this point of the track.
    std::function<void(size_t point)> on_point_clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void redraw();
    void draw_scale(QPainter& painter, double top_speed) const;
    bool has_track() const { return analysis_ && !analysis_->track.empty() && fit_; }

    const SpeedAnalysis* analysis_ = nullptr;
    SpeedUnit unit_ = SpeedUnit::Knots;
    std::optional<TrackFit> fit_;
    std::optional<size_t> mark_;
    QImage picture_;
};

}  // namespace zr45
