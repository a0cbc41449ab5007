#pragma once
// A picture of one session to share: a title (its date, start and where it
// comes from) over its best results, then its whole speed graph and its whole
// track, 1600 pixels wide.
#include "analysis/results_table.h"

#include <QByteArray>
#include <QString>

namespace zr45 {

class SpeedGraph;
class TrackView;

constexpr int kPictureWidth = 1600;

// The best 2 s, 10 s, 5 x 10 s, 500 m, nautical mile and alpha 500 in the
// unit, on one line: "2 s 32.10 · 10 s 30.95 · ... (kts)".
QString best_results_line(const SpeedResults& results, SpeedUnit unit);
// The picture as PNG bytes; the graph and the track show their analysis.
QByteArray session_picture_png(const QString& title, const QString& results, const SpeedGraph& graph,
                               const TrackView& track);

}  // namespace zr45
