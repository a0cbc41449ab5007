/*
 * Draws the view into a cached picture and paints only the changing marks over it. redraw asks
 * draw for the picture: layout splits the image into the map's area and the strip, the map draws
 * its tiles, the track's segments are rasterised into a byte grid of speed bands, and those bands
 * are written straight into the picture's pixels before the best runs, the map's notes and the
 * strip are painted. draw gives back the fit it used, and redraw keeps it in fit_, by which
 * paintEvent places highlights, the mark and the hover readout and by which clicks find records.
 * area_ and span_ choose what draw fits and greys; whole_picture uses the same draw with neither.
 */
#include "app/track_view.h"

#include "app/view_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <cmath>

namespace zr45 {

namespace {

// Room in pixels at scale 1 between the map area's edges and the track; layout multiplies it by
// the scale.
constexpr int kMargin = 8;
// Bands 2 to 17 hold these colours, after 0 for no track and 1 for grey, so a byte holds any band
// and the colour table has kColours + 2 entries.
constexpr int kColours = 16;  // speed bands of the track's colours
// The track outside the time the graph shows.
const QColor kOutsideColour(200, 200, 200);
// On the map's light ground (water is pale blue under its veil) the light
// grey would vanish.
const QColor kOutsideOnMapColour(120, 120, 120);

// Round lengths for the scale bar, in metres.
const std::vector<double> kScaleLengths = {1,    2,    5,    10,    20,    50,    100,   200,
                                           500,  1000, 2000, 5000, 10000, 20000, 50000, 100000};

// The track's speed band at each pixel, the fastest that passes over it (0
// for none, 1 for the greyed rest, then slow to fast): one-pixel lines
// straight into it, since the track has a segment for each pixel it enters,
// far too many for a painter's lines to be quick.
struct Bands {
    // One byte per pixel, row by row: the pixel (x, y) is at y * width + x.
    std::vector<uint8_t> band;
    int width, height;
    // A negative size gives an empty grid, and then inside is false for every point.
    Bands(int w, int h) : band(static_cast<size_t>(std::max(w, 0)) * static_cast<size_t>(std::max(h, 0))), width(w), height(h) {}
    bool inside(QPoint p) const { return p.x() >= 0 && p.y() >= 0 && p.x() < width && p.y() < height; }
};

// The part of the segment a-b inside the picture (Liang and Barsky); false
// when none is. A zoomed track's segments may run far outside it.
bool clip(const Bands& image, QPointF& a, QPointF& b)
{
    // t0 and t1 are where the kept part starts and ends along a-b, 0 at a and 1 at b; they start
    // as the whole segment.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    // Left, right, top and bottom edges in turn; the far bounds are width - 1 and height - 1 so
    // clipped ends land on pixels. Example: a = (-10, 5), b = (10, 5), width 8: the left edge
    // gives r = -10 / -20 = 0.5, so a becomes (0, 5); the right edge gives r = 17 / 20 = 0.85, so
    // b becomes (7, 5).
    const double p[] = {-dx, dx, -dy, dy};
    const double q[] = {a.x(), image.width - 1 - a.x(), a.y(), image.height - 1 - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge lies wholly outside it when q is negative, or else this
        // edge cuts nothing off.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double r = q[i] / p[i];
        // Where p is negative the segment enters across this edge, raising the start; otherwise it
        // leaves, lowering the end.
        if (p[i] < 0)
            t0 = std::max(t0, r);
        else
            t1 = std::min(t1, r);
    }
    // The entry comes after the exit: no part is inside.
    if (t0 > t1)
        return false;
    // b first, since both use a's value from before clipping.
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
    // A step in y moves the pointer by a whole row.
    const std::ptrdiff_t sy = a.y() < b.y() ? image.width : -image.width;
    // at stays on the pixel of (x, y), moved in step with them.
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

// The strip under the track: the speed colours and the scale bar, on a line
// of the view's text with room around it.
int strip_height(const QFont& font, double scale)
{
    // Eight pixels of room at scale 1, growing with the scale as the font does.
    return QFontMetrics(font).height() + static_cast<int>(std::lround(8 * scale));
}

QFont scaled_font(const QFont& font, double scale)
{
    // The view's font with its point size multiplied by the scale, so a larger picture's texts
    // grow with its lines.
    QFont f = view_font(font);
    f.setPointSizeF(f.pointSizeF() * scale);
    return f;
}

}  // namespace

TrackView::TrackView(QWidget* parent) : AnalysisView(parent)
{
    setMinimumSize(60, 60);
    setToolTip("Track, north up, coloured by speed: click to select the nearest record, wheel to zoom, "
               "drag to move, double click to see it all");
}

void TrackView::set_map(TileMap* map)
{
    // A replaced map must no longer redraw this view.
    if (map_)
        disconnect(map_, nullptr, this, nullptr);
    map_ = map;
    // Without data the picture is only its message, which tiles do not change.
    connect(map, &TileMap::changed, this, [this] {
        if (has_data())
            redraw();
    });
}

void TrackView::showEvent(QShowEvent* event)
{
    AnalysisView::showEvent(event);
    // A hidden view drew with tiles from memory only, so on showing it draws again to ask the
    // service for those it lacks.
    if (map_ && has_data())
        redraw();
}

QRect TrackView::track_rect() const
{
    // The strip's height at scale 1, as redraw's draw lays it out, so clicks and highlights keep
    // to the same part the picture's track takes.
    return QRect(0, 0, width(), std::max(0, height() - strip_height(view_font(font()), 1)));
}

QPoint TrackView::point_position(size_t point) const
{
    // (0, 0) when there is no fit or the record is past the track's end.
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
    // A span covering the whole track is no span at all: the whole track, all in colour.
    if (span.t0 <= all.t0 && span.t1 >= all.t1) {
        reset_view();
    } else {
        // The span's points with a little room around them.
        const auto [begin, end] = points_in_span(track, span);
        // points_in_span gives the span's points as a begin and an end past the last, and each
        // half-size grows by a tenth.
        TrackArea a = area_of_points(local_frame(track), track, begin, end);
        a.half_width *= 1.1;
        a.half_height *= 1.1;
        area_ = a;
        span_ = span;
    }
    redraw();
}

void TrackView::show_points(const std::vector<PointRange>& stretches, TimeSpan span)
{
    if (!has_data() || stretches.empty())
        return;
    const SpeedTrack& track = analysis_->track;
    const TimeSpan all = full_span(track);
    // The span is kept to grey the rest only when it leaves some of the track's time out.
    span_.reset();
    if (span.t0 > all.t0 || span.t1 < all.t1)
        span_ = span;
    const LocalFrame frame = local_frame(track);
    // The smallest area holding every stretch, with room around it.
    double x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    for (size_t k = 0; k < stretches.size(); ++k) {
        // A stretch's last point is included, and area_of_points takes an end one past it.
        const TrackArea a = area_of_points(frame, track, stretches[k].first, stretches[k].last + 1);
        // The first stretch starts the bounds and each later one only widens them; starting from
        // zero would stretch the area to the frame's origin.
        x0 = k ? std::min(x0, a.x - a.half_width) : a.x - a.half_width;
        x1 = k ? std::max(x1, a.x + a.half_width) : a.x + a.half_width;
        y0 = k ? std::min(y0, a.y - a.half_height) : a.y - a.half_height;
        y1 = k ? std::max(y1, a.y + a.half_height) : a.y + a.half_height;
    }
    // Centre and half-sizes, widened by a fifth: x from -50 to 150 gives centre 50 and half-width
    // 120.
    area_ = TrackArea{(x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 * 1.2, (y1 - y0) / 2 * 1.2};
    redraw();
}

std::optional<TimeSpan> TrackView::shown_span() const
{
    if (!has_track())
        return std::nullopt;
    // With no chosen area the whole track shows, so its whole time; otherwise the times of the
    // track within the area the fit shows.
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
    // Zooming and moving start from what the fit shows, so a view of the whole track with no area
    // chosen gets one; with no fit nothing changes.
    if (fit_)
        area_ = fit_->zoomed(factor, at.x(), at.y());
}

void TrackView::move_by(QPointF distance)
{
    if (fit_)
        area_ = fit_->panned(distance.x(), distance.y());
}

std::optional<size_t> TrackView::point_under(QPointF at) const
{
    // Only over the track's part: a point over the strip picks no record.
    if (!has_track() || !track_rect().contains(at.toPoint()))
        return std::nullopt;
    return point_at(at);
}

// Record 0 when nothing has been drawn.
size_t TrackView::point_at(QPointF at) const { return fit_ ? fit_->nearest_point(analysis_->track, at.x(), at.y()) : 0; }

void TrackView::redraw()
{
    // Cleared first so that, if no picture can be made, has_track is false and painting and clicks
    // use no stale fit.
    fit_.reset();
    picture_ = QImage(size(), QImage::Format_RGB32);
    if (picture_.isNull())
        return;
    if (has_data()) {
        // At scale 1 and the widget's size; a visible view asks the service for tiles, a hidden
        // one takes only those in memory.
        fit_ = draw(picture_, 1, area_, span_, isVisible() ? TileMap::Source::Service : TileMap::Source::Memory);
    } else {
        QPainter painter(&picture_);
        painter.fillRect(rect(), palette().color(QPalette::Base));
        painter.setFont(view_font(font()));
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect(), Qt::AlignCenter, "No usable records");
    }
    update();
}

QImage TrackView::whole_picture(QSize size, double scale) const
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(palette().color(QPalette::Base));
    if (has_data() && !image.isNull()) {
        if (map_) {
            // The same layout draw makes with no area, so the tiles fetched are those the Picture
            // source will look for.
            const auto [fit, map_area] = layout(size, scale, std::nullopt);
            map_->fetch_picture_tiles(fit, map_area);
        }
        // The whole track, all in colour; fit_ and the view's picture are left as they are.
        draw(image, scale, std::nullopt, std::nullopt, TileMap::Source::Picture);
    }
    return image;
}

std::pair<TrackFit, QRect> TrackView::layout(QSize size, double scale, const std::optional<TrackArea>& area) const
{
    // The strip takes its height at this scale from the bottom; the map's area is the rest, none
    // when the image is too short.
    const int strip_top = std::max(0, size.height() - strip_height(scaled_font(font(), scale), scale));
    const double margin = kMargin * scale;
    // The fit's box is the map's area less the margin on each side.
    return {TrackFit(analysis_->track, area, margin, margin, size.width() - 2 * margin, strip_top - 2 * margin),
            QRect(0, 0, size.width(), strip_top)};
}

TrackFit TrackView::draw(QImage& image, double scale, const std::optional<TrackArea>& area,
                         const std::optional<TimeSpan>& span, TileMap::Source tiles) const
{
    const SpeedTrack& track = analysis_->track;
    const QFont text_font = scaled_font(font(), scale);
    const int width = image.width();
    const std::pair<TrackFit, QRect> laid = layout(image.size(), scale, area);
    const TrackFit& fit = laid.first;
    const QRect& map_area = laid.second;
    // The strip runs from below the map's area to the image's bottom.
    const QRect strip(0, map_area.bottom() + 1, width, image.height() - map_area.height());
    const int height = map_area.height();  // of the track's part
    QPainter painter(&image);
    // Plain ground first, left showing wherever no tile is drawn or the map is off.
    painter.fillRect(map_area, palette().color(QPalette::Base));
    // Without a map no tile is missing.
    const bool tiles_missing = map_ && map_->draw_tiles(painter, fit, map_area, scale, tiles);
    // At least 0.1 m/s, so a track that never moves still divides by something.
    double top = 0.1;
    for (const SpeedPoint& p : track.points)
        top = std::max(top, p.speed);

    // One segment for each pixel the track enters, the faster ones over the
    // slower ones, and the time the graph shows over the rest, greyed.
    const std::vector<TrackPixel> pixels = track_pixels(track, fit, 0, track.points.size());
    // Outside the shown time a point is grey; inside, its band scales with speed over the top
    // speed. Example: top 10 m/s and 5 m/s give 5 / 10 * 16 = 8, band 10; 10 m/s gives 16, held to
    // 15, band 17.
    auto band_of = [&](const SpeedPoint& p) {
        if (span && (p.t < span->t0 || p.t > span->t1))
            return uint8_t(1);
        return static_cast<uint8_t>(2 + std::min(kColours - 1, static_cast<int>(p.speed / top * kColours)));
    };
    Bands bands(width, height);
    // A line a pixel wide at the view's scale, as wide at a larger one.
    const int thickness = std::max(1, static_cast<int>(scale));
    // Each segment takes its end point's band; at scale 2 each is plotted four times, shifted one
    // pixel right, down and both.
    for (size_t k = 1; k < pixels.size(); ++k)
        for (int dx = 0; dx < thickness; ++dx)
            for (int dy = 0; dy < thickness; ++dy)
                plot_line(bands, {pixels[k - 1].x + dx, pixels[k - 1].y + dy}, {pixels[k].x + dx, pixels[k].y + dy},
                          band_of(track.points[pixels[k].point]));
    // The painter finishes before the bands are written into the pixels by hand, and begins again
    // after.
    painter.end();
    // Entry 0 is never read: a pixel of band 0 keeps the map or ground.
    std::array<QRgb, kColours + 2> colours{};
    colours[1] = (map_ && map_->shown() ? kOutsideOnMapColour : kOutsideColour).rgb();
    for (int c = 0; c < kColours; ++c)
        colours[static_cast<size_t>(c + 2)] = speed_colour((c + 0.5) / kColours).rgb();
    // Only the track's rows: the bands cover the map's area, not the strip.
    for (int y = 0; y < height; ++y) {
        // Each pixel of Format_RGB32 is a 32-bit QRgb.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const uint8_t* band = bands.band.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x)
            if (band[x])
                line[x] = colours[band[x]];
    }
    painter.begin(&image);
    painter.setFont(text_font);

    // The best runs over it, kept off the strip.
    painter.setClipRect(QRect(0, 0, width, height));
    painter.setRenderHint(QPainter::Antialiasing, true);
    auto run_line = [&](const std::optional<SpeedRun>& run, const QColor& colour, qreal pen_width) {
        if (run)
            draw_stretch(painter, track, fit, {run->first, run->last},
                         QPen(colour, pen_width * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    };
    // The wider 500 m line first, so the narrower 10 s line shows on top where they share the
    // track.
    run_line(analysis_->results.best_500m, kBest500mColour, 4);
    run_line(analysis_->results.best_10s, kBest10sColour, 2.5);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setClipping(false);
    // After the runs, so the credit and the notice lie over the track.
    if (map_)
        map_->draw_notes(painter, map_area, scale, tiles_missing, tiles);
    // With clipping off, as the strip lies outside the track's part.
    draw_strip(painter, strip, fit, top, scale);
    painter.setPen(QPen(palette().color(QPalette::Mid), scale));
    painter.drawLine(0, strip.top(), width, strip.top());
    return fit;
}

void TrackView::draw_stretch(QPainter& painter, const SpeedTrack& track, const TrackFit& fit, PointRange points,
                             const QPen& pen)
{
    // One point per pixel: a long stretch costs its pixels.
    QPolygonF line;
    // last + 1 since a stretch includes its last point.
    for (const TrackPixel& p : track_pixels(track, fit, points.first, points.last + 1))
        line << QPointF(p.x, p.y);
    painter.setPen(pen);
    painter.drawPolyline(line);
}

void TrackView::draw_strip(QPainter& painter, const QRect& strip, const TrackFit& fit, double top_speed,
                           double scale) const
{
    painter.fillRect(strip, palette().color(QPalette::Window));
    const QFontMetrics m(painter.font());
    // Four pixels at scale 1 between the strip's parts.
    const int gap = static_cast<int>(std::lround(4 * scale));
    // A baseline that centres the digits' ascent in the strip.
    const int base = strip.top() + (strip.height() + m.ascent()) / 2 - 1;
    painter.setPen(palette().color(QPalette::Text));

    // The speed colours, slow to fast, between their extremes.
    const QString low = "0";
    const QString high = QString("%1 %2").arg(speed_in(unit_, top_speed), 0, 'f', 0)
                             .arg(speed_unit_text(unit_));
    // Seventy pixels at scale 1, but no more than a quarter of the strip.
    const int bar = std::min(static_cast<int>(70 * scale), strip.width() / 4);
    int x = gap;
    painter.drawText(x, base, low);
    x += m.horizontalAdvance(low) + gap;
    const int bar_top = strip.top() + (strip.height() - m.ascent()) / 2;
    // One column of colour per pixel, from speed_colour(0) to just short of speed_colour(1).
    for (int k = 0; k < bar; ++k) {
        painter.setPen(speed_colour(double(k) / bar));
        painter.drawLine(x + k, bar_top, x + k, bar_top + m.ascent() - 1);
    }
    x += bar + gap;
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(x, base, high);

    // At the right, the longest round length of at most a third of the
    // width that leaves room for its label beside the colours.
    const int colours_end = x + m.horizontalAdvance(high) + 2 * gap;
    const int right = strip.right() - gap;
    auto label_of = [](double metres) {
        return metres >= 1000 ? QString("%1 km").arg(metres / 1000) : QString("%1 m").arg(metres);
    };
    double metres = 0;
    int length = 0;
    // The lengths rise, so the first that is too long or leaves no room ends the search, keeping
    // the last that fitted. Example: 2 m a pixel in a strip 600 wide allows 200 pixels: 200 m is
    // 100 pixels, 500 m is 250, so 200 m.
    for (double round : kScaleLengths) {
        const int pixels = static_cast<int>(std::lround(round / fit.metres_per_pixel()));
        if (pixels > strip.width() / 3 || right - pixels - gap - m.horizontalAdvance(label_of(round)) < colours_end)
            break;
        metres = round;
        length = pixels;
    }
    // Not even a metre fits: no scale bar.
    if (metres == 0)
        return;
    const QString label = label_of(metres);
    const int left = right - length;
    // A little below the middle, with a tick three pixels high at each end.
    const int y = strip.top() + strip.height() / 2 + static_cast<int>(std::lround(3 * scale));
    painter.setPen(QPen(palette().color(QPalette::Text), scale));
    painter.drawLine(left, y, right, y);
    painter.drawLine(left, y - static_cast<int>(3 * scale), left, y);
    painter.drawLine(right, y - static_cast<int>(3 * scale), right, y);
    // The label stands left of the bar.
    painter.drawText(left - gap - m.horizontalAdvance(label), base, label);
}

void TrackView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cached picture as it is; what follows changes without a redraw.
    painter.drawImage(0, 0, picture_);
    if (!has_track())
        return;
    const std::vector<SpeedPoint>& points = analysis_->track.points;
    // Highlights and marks keep to the track's part, off the strip.
    painter.setClipRect(track_rect());
    painter.setRenderHint(QPainter::Antialiasing, true);
    QColor colour = kHighlightColour;
    colour.setAlpha(170);
    // A stretch ending past the track is skipped.
    for (const PointRange& stretch : highlight_)
        if (stretch.last < points.size())
            draw_stretch(painter, analysis_->track, *fit_, stretch,
                         QPen(colour, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setRenderHint(QPainter::Antialiasing, false);
    if (mark_ && *mark_ < points.size())
        draw_mark(painter, point_position(*mark_));
    // The readout of the hovered record, only while it is within the track.
    if (const std::optional<size_t> hovered = hovered_point(); hovered && *hovered < points.size()) {
        painter.setFont(view_font(font()));
        paint_readout(painter, track_rect(), point_position(*hovered), HoverReadout::Style::Ring);
    }
}

}  // namespace zr45
