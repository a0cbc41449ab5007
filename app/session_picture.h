#pragma once
// A picture of one session to share: a title (its date, start and where it
// comes from) over every result, then its whole speed graph and its whole
// track on the map, 1600 pixels wide.
#include "analysis/results_table.h"

#include <QByteArray>
#include <QRect>
#include <QString>

#include <vector>

namespace zr45 {

class SpeedGraph;
class TrackView;

constexpr int kPictureWidth = 1600;

// One result as the picture lists it: its name over its value.
struct PictureResult {
    QString name;   // "2 s", ..., "Distance", "Duration"
    QString value;  // "32.10 kts", "41.27 km", "1:15:02"; "-" for a result the session lacks
};
// Every result of a session in the unit: 2 s, 10 s, 5 x 10 s, 500 m,
// nautical mile, 1 hour, alpha 500, the distance and the duration.
std::vector<PictureResult> picture_results(const SpeedAnalysis& analysis, SpeedUnit unit);

// Where the picture's parts stand, in its pixels.
struct PictureLayout {
    QSize size;
    QRect title;
    std::vector<QRect> results;  // one cell for each result, side by side
    QRect graph, track;
};
PictureLayout picture_layout(size_t results);

// The picture as PNG bytes; the graph and the track show their analysis.
QByteArray session_picture_png(const QString& title, const std::vector<PictureResult>& results,
                               const SpeedGraph& graph, const TrackView& track);

}  // namespace zr45
