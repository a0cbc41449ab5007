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
// The track outside the time the graph shows.
const QColor kOutsideColour(200, 200, 200);

// Round lengths for the scale bar, in metres.
const std::vector<double> kScaleLengths = {10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000, 100000};

// The track's speed band at each pixel, the fastest that passes over it (0
// for none, 1 for the greyed rest, then slow to fast): one-pixel lines
// straight into it, since the track has a segment for each pixel it enters,
// far too many for a painter's lines to be quick.
struct Bands {
    std::vector<uint8_t> band;
    int width, height;
    Bands(int w, int h) : band(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0))), width(w), height(h) {}
    bool inside(QPoint p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height; }
};

// The part of the segment a-b inside the picture (Liang and Barsky); false
// when none is. A zoomed track's segments may run far outside it.
bool clip(const Bands& image, QPointF& a, QPointF& b)
{
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x(), image.width - 1 - a.x(), a.y(), image.height - 1 - a.y()};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    if (t0 > t1)
        return false;
    b = a + QPointF(dx * t1, dy * t1);
    a = a + QPointF(dx * t0, dy * t0);
    return true;
}

void plot_line(Bands& image, QPoint a, QPoint b, uint8_t band)
{
    if (!image.inside(a) || !image.inside(b)) {
        QPointF fa = a, fb = b;
        if (!clip(image, fa, fb))
            return;
        a = fa.toPoint();
        b = fb.toPoint();
    }
    // Both ends are inside now, and so is every pixel between them.
    const int dx = std::abs(b.x() - a.x()), dy = -std::abs(b.y() - a.y());
    const int sx = a.x() < b.x() ? 1 : -1;
    const std::ptrdiff_t sy = a.y() < b.y() ? image.width : -image.width;
    uint8_t* at = image.band.data() + std::ptrdiff_t(a.y()) * image.width + a.x();
    int error = dx + dy;
    for (int x = a.x(), y = a.y();;) {
        *at = std::max(*at, band);
        if (x == b.x() && y == b.y())
            return;
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
            at += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy > 0 ? 1 : -1;
            at += sy;
        }
    }
}

}  // namespace

TrackView::TrackView(QWidget* parent) : AnalysisView(parent)
{
    setMinimumSize(60, 60);
    setToolTip("Track, north up, coloured by speed: click to select the nearest record, wheel to zoom, "
               "drag to move, double click to see it all");
}

QPoint TrackView::point_position(size_t point) const
{
    if (!has_track() || point >= analysis_->track.points.size())
        return {};
    const SpeedPoint& p = analysis_->track.points[point];
    return QPoint(static_cast<int>(std::lround(fit_->x(p))), static_cast<int>(std::lround(fit_->y(p))));
}

void TrackView::show_span(TimeSpan span)
{
    if (!has_data())
        return;
    const SpeedTrack& track = analysis_->track;
    const TimeSpan all = full_span(track);
    if (span.t0 <= all.t0 && span.t1 >= all.t1) {
        reset_view();
    } else {
        // The span's points with a little room around them.
        const auto [begin, end] = points_in_span(track, span);
        TrackArea a = area_of_points(local_frame(track), track, begin, end);
        a.half_width *= 1.1;
        a.half_height *= 1.1;
        area_ = a;
        span_ = span;
    }
    redraw();
}

std::optional<TimeSpan> TrackView::shown_span() const
{
    if (!has_track())
        return std::nullopt;
    if (!area_)
        return full_span(analysis_->track);
    return span_in_area(analysis_->track, fit_->frame(), fit_->shown_area());
}

void TrackView::reset_view()
{
    area_.reset();
    span_.reset();
}

void TrackView::zoom_at(QPointF at, double factor)
{
    if (!fit_)
        return;
    area_ = fit_->zoomed(factor, at.x(), at.y());
    span_.reset();
}

void TrackView::move_by(QPointF distance)
{
    if (!fit_)
        return;
    area_ = fit_->panned(distance.x(), distance.y());
    span_.reset();
}

size_t TrackView::point_at(QPointF at) const { return fit_ ? fit_->nearest_point(analysis_->track, at.x(), at.y()) : 0; }

void TrackView::redraw()
{
    fit_.reset();
    picture_ = QImage(size(), QImage::Format_RGB32);
    if (picture_.isNull())
        return;
    QPainter painter(&picture_);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    painter.setFont(view_font(font()));
    if (!has_data()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect(), Qt::AlignCenter, "No usable records");
        update();
        return;
    }
    const SpeedTrack& track = analysis_->track;
    // Below the track, the speed colours and the scale bar.
    const int legend = QFontMetrics(painter.font()).height() + 8;
    const double w = width() - 2 * kMargin, h = height() - 2 * kMargin - legend;
    fit_.emplace(track, area_, kMargin, kMargin, w, h);
    double top = 0.1;
    for (const SpeedPoint& p : track.points)
        top = std::max(top, p.speed);

    // One segment for each pixel the track enters, the faster ones over the
    // slower ones, and the time the graph shows over the rest, greyed.
    const std::vector<TrackPixel> pixels = track_pixels(track, *fit_, 0, track.points.size());
    auto band_of = [&](const SpeedPoint& p) {
        if (span_ && (p.t < span_->t0 || p.t > span_->t1))
            return uint8_t(1);
        return static_cast<uint8_t>(2 + std::min(kColours - 1, static_cast<int>(p.speed / top * kColours)));
    };
    Bands bands(width(), height());
    for (size_t k = 1; k < pixels.size(); ++k)
        plot_line(bands, {pixels[k - 1].x, pixels[k - 1].y}, {pixels[k].x, pixels[k].y},
                  band_of(track.points[pixels[k].point]));
    painter.end();
    std::array<QRgb, kColours + 2> colours{};
    colours[1] = kOutsideColour.rgb();
    for (int c = 0; c < kColours; ++c)
        colours[static_cast<size_t>(c + 2)] = speed_colour((c + 0.5) / kColours).rgb();
    for (int y = 0; y < height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture_.scanLine(y));
        const uint8_t* band = bands.band.data() + static_cast<size_t>(y) * static_cast<size_t>(width());
        for (int x = 0; x < width(); ++x)
            if (band[x])
                line[x] = colours[band[x]];
    }
    painter.begin(&picture_);
    painter.setFont(view_font(font()));

    // The best runs over it.
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto run_line = [&](const std::optional<SpeedRun>& run, const QColor& colour, qreal width) {
        if (run)
            draw_stretch(painter, track, {run->first, run->last}, QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    run_line(analysis_->results.best_500m, kBest500mColour, 4);
    run_line(analysis_->results.best_10s, kBest10sColour, 2.5);
    painter.setRenderHint(QPainter::Antialiasing, false);
    draw_scale(painter, top);
    update();
}

void TrackView::draw_stretch(QPainter& painter, const SpeedTrack& track, PointRange points, const QPen& pen) const
{
    // One point per pixel: a long stretch costs its pixels.
    QPolygonF line;
    for (const TrackPixel& p : track_pixels(track, *fit_, points.first, points.last + 1))
        line << QPointF(p.x, p.y);
    painter.setPen(pen);
    painter.drawPolyline(line);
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
    if (highlight_ && has_track() && highlight_->last < analysis_->track.points.size()) {
        painter.setRenderHint(QPainter::Antialiasing, true);
        QColor colour = kHighlightColour;
        colour.setAlpha(170);
        draw_stretch(painter, analysis_->track, *highlight_, QPen(colour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (mark_ && has_track() && *mark_ < analysis_->track.points.size())
        draw_mark(painter, point_position(*mark_));
}

}  // namespace zr45
