#include "app/session_picture.h"

#include "app/speed_graph.h"
#include "app/track_view.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QStringList>

#include <cstring>

namespace zr45 {

namespace {

// Drawn at twice the scale of the window's views: their texts and lines stay
// as legible as on the screen.
constexpr int kScale = 2;
constexpr int kHeadingHeight = 46, kGraphHeight = 260, kTrackHeight = 460;  // before the scale

}  // namespace

QString best_results_line(const SpeedResults& results, SpeedUnit unit)
{
    QStringList parts;
    for (const NamedResult& r : named_results(results)) {
        if (std::strcmp(r.name, "1 hour") == 0)
            continue;
        parts << QString("%1 %2").arg(r.name, r.run ? QString::number(speed_in(unit, r.speed), 'f', 2) : QString("-"));
    }
    return parts.join(QString::fromUtf8(" \u00b7 ")) + QString(" (%1)").arg(speed_unit_text(unit));
}

QByteArray session_picture_png(const QString& title, const QString& results, const SpeedGraph& graph,
                               const TrackView& track)
{
    const int width = kPictureWidth / kScale;
    QImage image(kPictureWidth, (kHeadingHeight + kGraphHeight + kTrackHeight) * kScale, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    QFont font = graph.font();
    font.setPointSizeF(font.pointSizeF() + 3);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(8, 2, width - 16, kHeadingHeight / 2), Qt::AlignLeft | Qt::AlignVCenter, title);
    font.setBold(false);
    font.setPointSizeF(font.pointSizeF() - 2);
    painter.setFont(font);
    painter.drawText(QRect(8, kHeadingHeight / 2, width - 16, kHeadingHeight / 2), Qt::AlignLeft | Qt::AlignVCenter,
                     results);
    painter.translate(0, kHeadingHeight);
    graph.paint_whole(painter, QSize(width, kGraphHeight));
    painter.resetTransform();
    painter.drawImage(0, (kHeadingHeight + kGraphHeight) * kScale,
                      track.whole_picture(QSize(kPictureWidth, kTrackHeight * kScale), kScale));
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

}  // namespace zr45
