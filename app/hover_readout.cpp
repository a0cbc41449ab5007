#include "app/hover_readout.h"

#include <QPainter>

#include <algorithm>

namespace zr45 {

namespace {

constexpr int kPadding = 3;
constexpr int kRingRadius = 7;

}  // namespace

bool HoverReadout::hover(std::optional<size_t> point)
{
    if (point == point_)
        return false;
    point_ = point;
    return true;
}

void HoverReadout::paint(QPainter& painter, const QRect& area, QPoint at, Style style, const QString& text)
{
    painter.save();
    painter.setClipRect(area);
    if (style == Style::Line) {
        painter.setPen(QPen(kReadoutColour, 1, Qt::DashLine));
        painter.drawLine(at.x(), area.top(), at.x(), area.bottom());
    }
    // The point itself: a ring on the track, a dot on the curve; in white
    // under the dark, so it shows on any colour.
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    const int radius = style == Style::Ring ? kRingRadius : 3;
    painter.setPen(QPen(Qt::white, 4));
    painter.drawEllipse(at, radius, radius);
    painter.setPen(QPen(kReadoutColour, 2));
    painter.drawEllipse(at, radius, radius);
    painter.setRenderHint(QPainter::Antialiasing, false);

    // The box beside the line at the top of the graph, or above the ring to
    // its right; on the other side where it would not fit.
    const QFontMetrics m(painter.font());
    const QSize size(m.horizontalAdvance(text) + 2 * kPadding, m.height() + 2 * kPadding);
    const int gap = style == Style::Line ? 4 : kRingRadius + 2;
    QRect box(QPoint(at.x() + gap, style == Style::Line ? area.top() + 2 : at.y() - gap - size.height()), size);
    if (box.right() > area.right())
        box.moveRight(at.x() - gap);
    if (box.top() < area.top())
        box.moveTop(at.y() + gap);
    box.moveLeft(std::clamp(box.left(), area.left(), std::max(area.left(), area.right() - box.width())));
    box.moveTop(std::clamp(box.top(), area.top(), std::max(area.top(), area.bottom() - box.height())));
    painter.setPen(QPen(kReadoutColour, 1));
    painter.setBrush(QColor(255, 255, 255, 235));
    painter.drawRect(box.adjusted(0, 0, -1, -1));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

}  // namespace zr45
