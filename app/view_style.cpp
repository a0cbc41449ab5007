/*
 * Shared drawing helpers: the smaller view font, colours derived from a run or a speed, the run
 * legend and the record mark. run_legend_width and draw_run_legend step through kRuns with the
 * same spacing, so a legend measured by one fits where the other draws it.
 */
#include "app/view_style.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

namespace zr45 {

QFont view_font(const QFont& base)
{
    QFont f(base);
    // A 9 pt base gives 7.5 pt; the floor means a 7 pt base gives 6.5 pt rather than 5.5 pt.
    f.setPointSizeF(std::max(6.5, base.pointSizeF() - 1.5));
    return f;
}

QColor band_colour(const QColor& run)
{
    QColor c = run;
    c.setAlpha(60);
    return c;
}

QColor speed_colour(double fraction)
{
    const double f = std::clamp(fraction, 0.0, 1.0);
    // The hue runs from 240 (blue) at 0 down to 0 (red) at 1, so 0.5 gives 120, green.
    return QColor::fromHsv(static_cast<int>(240 * (1 - f)), 230, 210);
}

namespace {

const std::pair<const char*, QColor> kRuns[] = {{"best 500 m", kBest500mColour}, {"best 10 s", kBest10sColour}};
constexpr int kRunGap = 8;  // between the two entries

}  // namespace

int run_legend_width(const QFontMetrics& m)
{
    // Starts one gap below zero because a gap follows every entry but the last. Each entry adds
    // its text, a square of ascent − 2, 3 pixels and a gap.
    int width = -kRunGap;
    for (const auto& [text, colour] : kRuns)
        width += m.horizontalAdvance(text) + m.ascent() - 2 + 3 + kRunGap;
    return width;
}

void draw_run_legend(QPainter& painter, QPoint top_right)
{
    const QFontMetrics m(painter.font());
    const int box = m.ascent() - 2;
    int x = top_right.x();
    for (const auto& [text, colour] : kRuns) {
        x -= m.horizontalAdvance(text);
        painter.setPen(Qt::black);
        painter.drawText(x, top_right.y() + m.ascent(), text);
        // Entries are laid out right to left: the text first, then the square 3 pixels to its
        // left.
        x -= box + 3;
        painter.fillRect(x, top_right.y() + m.ascent() - box, box, box, colour);
        x -= kRunGap;
    }
}

void draw_mark(QPainter& painter, QPoint at)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(QPen(kMarkColour, 2));
    painter.setBrush(Qt::white);
    painter.drawEllipse(at, 4, 4);
    painter.restore();
}

}  // namespace zr45
