#pragma once
// The readout of the point under the mouse on the speed graph or the track,
// as riders' tools show it: a line through the graph at the point's time (on
// the track a ring round the point) and a small box with its time and speed,
// kept inside the view.
#include <QColor>
#include <QString>

#include <cstddef>
#include <optional>

class QPainter;
class QPoint;
class QRect;

namespace zr45 {

inline const QColor kReadoutColour(40, 40, 40);

class HoverReadout {
public:
    std::optional<size_t> point() const { return point_; }
    // The point under the mouse now (none: the mouse is off the drawing);
    // true when that changed.
    bool hover(std::optional<size_t> point);

    enum class Style { Line, Ring };
    // Draws the readout of a point drawn at `at` within area: its text in a
    // box beside the line or the ring.
    static void paint(QPainter& painter, const QRect& area, QPoint at, Style style, const QString& text);

private:
    std::optional<size_t> point_;
};

}  // namespace zr45
