#pragma once
// What the speed graph and the track view share: the analysis they draw (kept
// by reference) with its speed unit, the selected record's mark, the
// highlighted stretches, the picture kept until the size, the data or the view
// changes, and the mouse: a click picks a record, the wheel zooms about the
// cursor, a drag moves the view, a double click shows the whole track again
// (and takes back its first click's pick), and the point under the resting
// or moving mouse has its readout.
#include "analysis/results_table.h"
#include "analysis/speed_plot.h"
#include "app/hover_readout.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace zr45 {

// The points first..last of the track, both included.
struct PointRange {
    size_t first = 0, last = 0;
    bool operator==(const PointRange&) const = default;
};

class AnalysisView : public QWidget {
public:
    explicit AnalysisView(QWidget* parent = nullptr);

    // Draws this analysis (kept by reference) with speeds in the unit, all of
    // it; call again whenever it changed.
    void show_analysis(const SpeedAnalysis* analysis, SpeedUnit unit);
    // Shows its speeds in another unit, the view kept.
    void set_unit(SpeedUnit unit);
    void mark_point(std::optional<size_t> point);
    std::optional<size_t> marked_point() const { return mark_; }
    // Shows stretches of points (a result, the five of 5 x 10 s, a turn)
    // apart from the rest; none for none.
    void highlight(std::vector<PointRange> stretches);
    const std::vector<PointRange>& highlighted() const { return highlight_; }
    // Shows this part of the track's time; the other view's zoom, so it does
    // not call on_span_changed.
    virtual void show_span(TimeSpan span) = 0;
    // The part of the track's time it shows; none when it shows no point.
    virtual std::optional<TimeSpan> shown_span() const = 0;

    // A click picked this point of the track.
    std::function<void(size_t point)> on_point_clicked;
    // The user zoomed or moved the view, which now shows this time.
    std::function<void(TimeSpan span)> on_span_changed;
    // The user asked to see all of the track again (a double click); the
    // point its first click picked is taken back.
    std::function<void()> on_show_all;
    std::function<void()> on_click_taken_back;
    // The readout of a point: its time and speed as the rider reads them.
    std::function<QString(size_t point)> readout_text;
    // The point under the mouse, whose readout is shown, and that readout;
    // none for none.
    std::optional<size_t> hovered_point() const { return readout_.point(); }
    std::optional<QString> readout() const;

protected:
    bool has_data() const { return analysis_ && !analysis_->track.empty(); }
    // What a view works out once from a new analysis, not at every redraw.
    virtual void take_analysis() {}
    // Draws picture_ anew at the widget's size and view.
    virtual void redraw() = 0;
    // The view shows all of the track again, zooms in by factor about a
    // place, moves by a distance in pixels; the point nearest a place.
    virtual void reset_view() = 0;
    virtual void zoom_at(QPointF at, double factor) = 0;
    virtual void move_by(QPointF distance) = 0;
    virtual size_t point_at(QPointF at) const = 0;
    // The point under the mouse at a place; none off the drawing.
    virtual std::optional<size_t> point_under(QPointF at) const = 0;
    // Draws the readout of the hovered point, if any, at its place in area.
    void paint_readout(QPainter& painter, const QRect& area, QPoint at, HoverReadout::Style style) const;

    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

    const SpeedAnalysis* analysis_ = nullptr;
    SpeedUnit unit_ = SpeedUnit::Knots;
    std::optional<size_t> mark_;
    std::vector<PointRange> highlight_;
    QImage picture_;

private:
    void view_changed();
    // The readout follows the mouse, at a place or off the view (none).
    void hover(std::optional<QPointF> at);

    std::optional<QPointF> press_;  // where the left button went down
    QPointF last_;                  // where the drag was last seen
    bool dragging_ = false;
    bool clicked_ = false;          // the last press ended as a click
    std::optional<QPointF> mouse_;  // where the mouse rests over the view
    HoverReadout readout_;
};

}  // namespace zr45
