#include "app/track_view.h"

#include "app/view_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>

namespace zr45 {

namespace {

constexpr int kMargin = 8;
constexpr int kColours = 16;  // speed bands of the track's colours

// Round lengths for the scale bar, in metres.
const std::vector<double> kScaleLengths = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};

// A one-pixel line straight into a picture's pixels: the track has a segment
// for each pixel it enters, far too many for a painter's lines to be quick.
struct Pixels {
    QRgb* bits;
    qsizetype stride;  // pixels to the next row
    int width, height;
};

void plot_line(const Pixels& image, QPoint a, QPoint b, QRgb colour)
{
    const int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1, sy = a.y() < b.y() ? 1 : -1;
    int error = dx + dy;
    for (QPoint p = a;;) {
        if (p.x() >= 0 && p.y() >= 0 && p.x() < image.width && p.y() < image.height)
            image.bits[p.y() * image.stride + p.x()] = colour;
        if (p == b)
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            p.rx() += sx;
        }
        if (twice <= dx) {
            error += dx;
            p.ry() += sy;
        }
    }
}

}  // namespace

TrackView::TrackView(QWidget* parent) : AnalysisView(parent)
{
    setMinimumSize(60, 60);
    setToolTip("Track, north up, coloured by speed: click to select the nearest record");
}

QPoint TrackView::point_position(size_t point) const
{
    if (!has_track() || point >= analysis_->track.points.size())
        return {};
    const SpeedPoint& p = analysis_->track.points[point];
    return QPoint(static_cast<int>(std::lround(fit_->x(p))), static_cast<int>(std::lround(fit_->y(p))));
}

void TrackView::redraw()
{
    fit_.reset();
    picture_ = QImage(size(), QImage::Format_RGB32);
    if (picture_.isNull())
        return;
    QPainter painter(&picture_);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setFont(view_font(font()));
    if (!analysis_ || analysis_->track.empty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect(), Qt::AlignCenter, "No usable records");
        update();
        return;
    }
    const SpeedTrack& track = analysis_->track;
    // Below the track, the speed colours and the scale bar.
    const int legend = QFontMetrics(painter.font()).height() + 8;
    fit_.emplace(track, kMargin, kMargin, width() - 2 * kMargin, height() - 2 * kMargin - legend);
    double top = 0.1;
    for (const SpeedPoint& p : track.points)
        top = std::max(top, p.speed);

    // One segment for each pixel the track enters, the faster ones over the
    // slower ones.
    const std::vector<TrackPixel> pixels = track_pixels(track, *fit_);
    std::array<std::vector<size_t>, kColours> by_colour;
    auto band_of = [&](double speed) { return std::min(kColours - 1, static_cast<int>(speed / top * kColours)); };
    for (size_t k = 1; k < pixels.size(); ++k)
        by_colour[static_cast<size_t>(band_of(track.points[pixels[k].point].speed))].push_back(k);
    painter.end();
    const Pixels image{reinterpret_cast<QRgb*>(picture_.bits()), picture_.bytesPerLine() / 4, width(), height()};
    for (int c = 0; c < kColours; ++c) {
        const QRgb colour = speed_colour((c + 0.5) / kColours).rgb();
        for (size_t k : by_colour[static_cast<size_t>(c)])
            plot_line(image, {pixels[k - 1].x, pixels[k - 1].y}, {pixels[k].x, pixels[k].y}, colour);
    }
    painter.begin(&picture_);
    painter.setFont(view_font(font()));

    // The best runs over it.
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto run_line = [&](const std::optional<SpeedRun>& run, const QColor& colour, qreal width) {
        if (!run)
            return;
        QPolygonF line;
        for (size_t k = run->first; k <= run->last; ++k)
            line << QPointF(fit_->x(track.points[k]), fit_->y(track.points[k]));
        painter.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(line);
    };
    run_line(analysis_->results.best_500m, kBest500mColour, 4);
    run_line(analysis_->results.best_10s, kBest10sColour, 2.5);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw_scale(painter, top);
    update();
}

void TrackView::draw_scale(QPainter& painter, double top_speed) const
{
    const QFontMetrics m(painter.font());
    // The speed colours, slow to fast, under their extremes.
    const int bar = std::min(70, width() / 3), y = height() - m.height() - 6;
    for (int x = 0; x < bar; ++x) {
        painter.setPen(speed_colour(double(x) / bar));
        painter.drawLine(4 + x, y, 4 + x, y + 4);
    }
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(4, y + 5 + m.ascent(), "0");
    const QString top = QString("%1 %2").arg(speed_in(unit_, top_speed), 0, 'f', 0).arg(speed_unit_text(unit_));
    painter.drawText(4 + bar - m.horizontalAdvance(top) / 2, y + 5 + m.ascent(), top);

    // A round length about a quarter of the width.
    const double metres = axis_step(0, fit_->metres_per_pixel() * width() / 4, 1, kScaleLengths);
    const int length = static_cast<int>(std::lround(metres / fit_->metres_per_pixel()));
    const int right = width() - 6, base = height() - 6;
    painter.drawLine(right - length, base, right, base);
    painter.drawLine(right - length, base - 3, right - length, base);
    painter.drawLine(right, base - 3, right, base);
    const QString label = metres >= 1000 ? QString("%1 km").arg(metres / 1000) : QString("%1 m").arg(metres);
    painter.drawText(right - length / 2 - m.horizontalAdvance(label) / 2, base - 4, label);
}

void TrackView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    if (mark_ && has_track() && *mark_ < analysis_->track.points.size())
        draw_mark(painter, point_position(*mark_));
}

void TrackView::mousePressEvent(QMouseEvent* event)
{
    if (!has_track() || event->button() != Qt::LeftButton)
        return;
    const size_t point = fit_->nearest_point(analysis_->track, event->position().x(), event->position().y());
    pick(point);
}

}  // namespace zr45
