#pragma once
// The speed over time of the analysed log, with the best 10 s and best 500 m
// shaded and the selected record marked; a click picks the record nearest in
// time. The curve is drawn from the lowest and highest speed of each pixel
// column and kept as a picture until the size or the data changes.
#include "app/analysis_view.h"

namespace zr45 {

class SpeedGraph final : public AnalysisView {
public:
    explicit SpeedGraph(QWidget* parent = nullptr);

    // Where a point of the track is drawn.
    QPoint point_position(size_t point) const;
    // The graph alone, without the mark, as a picture of its size drawn at
    // the scale.
    bool save_png(const QString& path, double scale) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    struct Axes {
        QRect plot;
        double top_speed = 1;  // in the unit, at the top of the plot
    };
    Axes axes(QSize size) const;
    void paint_graph(QPainter& painter, QSize size) const;
    void redraw() override;
};

}  // namespace zr45
