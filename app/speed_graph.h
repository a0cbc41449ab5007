#pragma once
// The speed over time of the analysed log, with the best 10 s and best 500 m
// shaded and the selected record marked; a click picks the record nearest in
// time. The curve is drawn from the lowest and highest speed of each pixel
// column and kept as a picture until the size or the data changes.
#include "analysis/results_table.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

namespace zr45 {

class SpeedGraph final : public QWidget {
public:
    explicit SpeedGraph(QWidget* parent = nullptr);

    // Draws this analysis (kept by reference) with speeds in the unit; call
    // again whenever it changed.
    void show_analysis(const SpeedAnalysis* analysis, SpeedUnit unit);
    void mark_point(std::optional<size_t> point);
    std::optional<size_t> marked_point() const { return mark_; }
    // Where a point of the track is drawn.
    QPoint point_position(size_t point) const;
    // The graph alone, without the mark, as a picture of its size drawn at
    // the scale.
    bool save_png(const QString& path, double scale) const;

    // A click picked this point of the track.
    std::function<void(size_t point)> on_point_clicked;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Axes {
        QRect plot;
        double top_speed = 1;  // in the unit, at the top of the plot
    };
    Axes axes(QSize size) const;
    void paint_graph(QPainter& painter, QSize size) const;
    void redraw();

    const SpeedAnalysis* analysis_ = nullptr;
    SpeedUnit unit_ = SpeedUnit::Knots;
    std::optional<size_t> mark_;
    QImage picture_;
};

}  // namespace zr45
