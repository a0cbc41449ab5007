#pragma once
// The speed over time of the analysed log, with the best 10 s and best 500 m
// shaded, the highlighted stretches and the selected record marked; a click
// picks the record nearest in time. Its time axis reads in the rider's clock. The time axis zooms and moves (the
// speed axis keeps the whole log's top speed). The curve is drawn from the
// lowest and highest speed of each pixel column of the time shown and kept
// as a picture until the size, the data or the view changes.
#include "app/analysis_view.h"

#include <QRect>
#include <QString>

#include <vector>

namespace zr45 {

class SpeedGraph final : public AnalysisView {
public:
    explicit SpeedGraph(QWidget* parent = nullptr);

    // The clock of its time axis: seconds ahead of UTC, and the zone's name.
    void set_clock(int utc_offset, const QString& zone);
    // Where a point of the track is drawn; none outside the time shown.
    std::optional<QPoint> point_position(size_t point) const;
    // All of the track's time as a picture of a size, without the mark and
    // the highlight.
    void paint_whole(QPainter& painter, QSize size) const;
    // Where its texts stand at its present size (title, legend, axis labels).
    std::vector<QRect> label_rects() const;

    void show_span(TimeSpan span) override;
    std::optional<TimeSpan> shown_span() const override { return span_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Label {
        QRect rect;
        QString text;
        int flags = 0;
    };
    // Where everything stands at a size: no label outside it or over another.
    struct Layout {
        QRect plot;
        double top_speed = 1;  // in the unit, at the top of the plot
        std::vector<Label> labels;
        std::optional<QRect> legend;  // when it fits
        std::vector<int> speed_lines, time_lines;
    };
    Layout layout(QSize size, TimeSpan span) const;
    void paint_graph(QPainter& painter, QSize size, TimeSpan span) const;
    void take_analysis() override;
    void redraw() override;
    void reset_view() override;
    void zoom_at(QPointF at, double factor) override;
    void move_by(QPointF distance) override;
    size_t point_at(QPointF at) const override;
    std::optional<size_t> point_under(QPointF at) const override;
    // The span kept within the track, no shorter than the shortest zoom.
    TimeSpan clamped(TimeSpan span) const;

    TimeSpan span_;
    int utc_offset_ = 0;
    QString zone_ = "UTC";
    double top_mps_ = 0;  // the whole log's top speed
    std::vector<double> left_out_;  // the times of the records left out
};

}  // namespace zr45
