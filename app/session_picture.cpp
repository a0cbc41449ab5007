#include "app/session_picture.h"

#include "app/speed_graph.h"
#include "app/track_view.h"
#include "app/widget_helpers.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace zr45 {

namespace {

// Drawn at twice the scale of the window's views: their texts and lines stay
// as legible as on the screen.
constexpr int kScale = 2;
// Before the scale: the title's line, the results' two lines, the graph and the track.
constexpr int kTitleHeight = 26, kResultsHeight = 38, kGraphHeight = 260, kTrackHeight = 460;
constexpr int kTextMargin = 8;

}  // namespace

std::vector<PictureResult> picture_results(const SpeedAnalysis& analysis, SpeedUnit unit)
{
    std::vector<PictureResult> cells;
    for (const ResultRow& row : result_rows(analysis, unit)) {
        if (row.name == "Left out")  // no result, and in the track's colours already
            continue;
        // A duration's unit is its own form.
        const bool with_unit = row.value != "-" && row.name != "Duration";
        cells.push_back({qs(row.name), qs(row.value + (with_unit ? " " + row.unit : ""))});
    }
    return cells;
}

PictureLayout picture_layout(size_t results)
{
    PictureLayout l;
    const int width = kPictureWidth / kScale;
    auto scaled = [](int x, int y, int w, int h) { return QRect(x * kScale, y * kScale, w * kScale, h * kScale); };
    l.title = scaled(kTextMargin, 0, width - 2 * kTextMargin, kTitleHeight);
    const int cells = static_cast<int>(std::max<size_t>(results, 1));
    for (int k = 0; k < static_cast<int>(results); ++k) {
        // Whole pixels, each cell as wide as the others give or take one.
        const int left = kTextMargin + (width - 2 * kTextMargin) * k / cells;
        const int right = kTextMargin + (width - 2 * kTextMargin) * (k + 1) / cells;
        l.results.push_back(scaled(left, kTitleHeight, right - left, kResultsHeight));
    }
    const int heading = kTitleHeight + kResultsHeight;
    l.graph = scaled(0, heading, width, kGraphHeight);
    l.track = scaled(0, heading + kGraphHeight, width, kTrackHeight);
    l.size = QSize(kPictureWidth, (heading + kGraphHeight + kTrackHeight) * kScale);
    return l;
}

QByteArray session_picture_png(const QString& title, const std::vector<PictureResult>& results,
                               const SpeedGraph& graph, const TrackView& track)
{
    const PictureLayout l = picture_layout(results.size());
    // The track first: it may wait for its map's tiles.
    const QImage track_image = track.whole_picture(l.track.size(), kScale);
    QImage image(l.size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = graph.font();
    font.setPointSizeF((font.pointSizeF() + 3) * kScale);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(l.title, Qt::AlignLeft | Qt::AlignVCenter, title);

    // Each result's name small and grey over its value.
    QFont name_font = graph.font();
    name_font.setPointSizeF(name_font.pointSizeF() * kScale);
    QFont value_font = name_font;
    value_font.setBold(true);
    for (size_t k = 0; k < results.size(); ++k) {
        const QRect cell = l.results[k];
        const QRect name_part(cell.left(), cell.top(), cell.width(), cell.height() * 2 / 5);
        const QRect value_part(cell.left(), name_part.bottom() + 1, cell.width(), cell.height() - name_part.height());
        painter.setFont(name_font);
        painter.setPen(QColor(90, 90, 90));
        painter.drawText(name_part, Qt::AlignLeft | Qt::AlignBottom, results[k].name);
        painter.setFont(value_font);
        painter.setPen(Qt::black);
        painter.drawText(value_part, Qt::AlignLeft | Qt::AlignVCenter, results[k].value);
    }

    painter.save();
    painter.translate(l.graph.topLeft());
    painter.scale(kScale, kScale);
    graph.paint_whole(painter, l.graph.size() / kScale);
    painter.restore();
    painter.drawImage(l.track.topLeft(), track_image);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace zr45
