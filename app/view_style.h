#pragma once
// What the speed graph and the track view share: their small font, the
// colours of the best runs and of the mark, and the legend of the runs.
#include <QColor>
#include <QFont>
#include <QPoint>

class QFontMetrics;
class QPainter;

namespace zr45 {

inline const QColor kBest10sColour(200, 0, 160);
inline const QColor kBest500mColour(235, 130, 0);
inline const QColor kMarkColour(220, 0, 0);
// The stretch of a chosen result or turn.
inline const QColor kHighlightColour(0, 150, 210);
// The ticks of the records left out.
inline const QColor kLeftOutColour(230, 40, 40);

// The views' text: a little smaller than the window's.
QFont view_font(const QFont& base);
// A run's colour, light enough to lie under a curve.
QColor band_colour(const QColor& run);
// Slow blue through green and yellow to fast red; fraction from 0 to 1.
QColor speed_colour(double fraction);
// "best 10 s" and "best 500 m" with their colours, ending at top_right; its width.
void draw_run_legend(QPainter& painter, QPoint top_right);
int run_legend_width(const QFontMetrics& metrics);
// The mark of the selected record: a red ring around a white dot.
void draw_mark(QPainter& painter, QPoint at);

}  // namespace zr45
