/*
 * Holds the mouse and readout handling that the graph and the track view share, leaving the
 * drawing and the view's geometry to the subclass's redraw, reset_view, zoom_at, move_by, point_at
 * and point_under. A left press records where it went down; moving at least kDragStart pixels
 * turns it into a drag, and a release without a drag reports the point under the mouse as clicked.
 * A double click resets the view and takes back that click's pick, and the wheel zooms about the
 * cursor. Each zoom or drag goes through view_changed, which redraws, refreshes the hover readout
 * and reports the newly shown time span.
 */
#include "app/analysis_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QWheelEvent>

#include <cmath>

namespace zr45 {

namespace {

// A press that moves farther than this (Manhattan pixels) drags; less is a click.
constexpr double kDragStart = 4;
// One wheel step zooms in or out by this much.
constexpr double kWheelZoom = 1.25;

}  // namespace

AnalysisView::AnalysisView(QWidget* parent) : QWidget(parent)
{
    // The readout follows the mouse without a button held.
    setMouseTracking(true);
}

// take_analysis runs first so that reset_view and redraw work from the new analysis. The
// highlights are cleared because their point ranges belong to the old track. The readout is then
// worked out again at the last mouse place, since a different point may now lie there.
void AnalysisView::show_analysis(const SpeedAnalysis* analysis, SpeedUnit unit)
{
    analysis_ = analysis;
    unit_ = unit;
    highlight_.clear();
    take_analysis();
    reset_view();
    redraw();
    hover(mouse_);
}

void AnalysisView::set_unit(SpeedUnit unit)
{
    // The same unit leaves the picture as it is; a new unit redraws without resetting the zoom or
    // position.
    if (unit == unit_)
        return;
    unit_ = unit;
    redraw();
}

void AnalysisView::mark_point(std::optional<size_t> point)
{
    if (point == mark_)
        return;
    mark_ = point;
    update();
}

void AnalysisView::highlight(std::vector<PointRange> stretches)
{
    if (stretches == highlight_)
        return;
    highlight_ = std::move(stretches);
    update();
}

void AnalysisView::view_changed()
{
    redraw();
    // The drawing moved under a resting mouse, so the point under it and its readout may have
    // changed.
    hover(mouse_);
    if (const std::optional<TimeSpan> span = shown_span(); span && on_span_changed)
        on_span_changed(*span);
}

void AnalysisView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    redraw();
}

void AnalysisView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !has_data())
        return;
    press_ = last_ = event->position();
    dragging_ = false;
    clicked_ = false;
}

void AnalysisView::mouseMoveEvent(QMouseEvent* event)
{
    mouse_ = event->position();
    if (!press_ || !(event->buttons() & Qt::LeftButton)) {
        hover(mouse_);
        return;
    }
    // A press counts as a click until it has moved 4 Manhattan pixels: 2 right and 1 down (3) is
    // still a click, while 3 right and 1 down (4) starts a drag.
    if (!dragging_ && (event->position() - *press_).manhattanLength() < kDragStart)
        return;
    if (!dragging_)
        setCursor(Qt::ClosedHandCursor);
    dragging_ = true;
    // No readout while dragging; the next move without a button held brings it back.
    hover(std::nullopt);
    // Only the distance since the last seen position is passed, so each move shifts the view by
    // its own step and not again by the distance from the press.
    move_by(event->position() - last_);
    last_ = event->position();
    view_changed();
}

void AnalysisView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !press_)
        return;
    // With press_ cleared, later moves without a press only update the hover readout.
    press_.reset();
    if (dragging_) {
        unsetCursor();
        dragging_ = false;
        return;
    }
    if (has_data() && on_point_clicked) {
        // Remembered so that a double click, which Qt sends after this press and release, can take
        // this pick back.
        clicked_ = true;
        on_point_clicked(point_at(event->position()));
    }
}

void AnalysisView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !has_data())
        return;
    reset_view();
    view_changed();
    if (on_show_all)
        on_show_all();
    if (clicked_ && on_click_taken_back)
        on_click_taken_back();
    clicked_ = false;
}

void AnalysisView::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y();
    if (steps == 0 || !has_data())
        return;
    event->accept();
    // angleDelta is in eighths of a degree and one usual wheel notch is 120, so one notch up zooms
    // by 1.25, two give 1.5625 and one down gives 0.8; finer wheels send fractions of a step.
    zoom_at(event->position(), std::pow(kWheelZoom, steps / 120.0));
    // Set before view_changed so that the readout is taken at the wheel's place.
    mouse_ = event->position();
    view_changed();
}

void AnalysisView::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Cleared so that a later view change does not bring back a readout at the place the mouse
    // left.
    mouse_.reset();
    hover(std::nullopt);
}

void AnalysisView::hover(std::optional<QPointF> at)
{
    // A repaint happens only when the readout's hover reports a change.
    if (readout_.hover(at && has_data() ? point_under(*at) : std::nullopt))
        update();
}

std::optional<QString> AnalysisView::readout() const
{
    // No readout without a hovered point or without a readout_text callback.
    if (!readout_.point() || !readout_text)
        return std::nullopt;
    return readout_text(*readout_.point());
}

void AnalysisView::paint_readout(QPainter& painter, const QRect& area, QPoint at, HoverReadout::Style style) const
{
    if (const std::optional<QString> text = readout())
        HoverReadout::paint(painter, area, at, style, *text);
}

}  // namespace zr45
