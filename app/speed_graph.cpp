/*
 * Draws the analysed track's speed over time and maps between widget positions and track points.
 * layout works out, for a size and a time span, the plot rectangle, the speed scale, the grid
 * lines and the labels; a Placer drops any label that would leave the picture or cover one placed
 * before it. Painting, hit testing and point_position all call layout the same way, so they agree
 * on where things stand. redraw paints the bands, grid, labels, curve and left-out ticks into a
 * cached image; paintEvent copies that image and adds the highlight, the mark and the hover
 * readout over it. Zooming and dragging change span_ only through clamped, and take_analysis
 * refreshes the top speed and the left-out times from the analysis.
 */
#include "app/speed_graph.h"

#include "app/view_style.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace zr45 {

namespace {

// Steps of the time axis, in seconds.
const std::vector<double> kTimeSteps = {1,    2,    5,    10,   15,    30,    60,    120,   300,
                                        600,  900,  1800, 3600, 7200, 10800, 21600, 43200, 86400};
// The shortest time the graph zooms in to.
constexpr double kShortestSpan = 5;
const QColor kGridColour(215, 215, 215);
constexpr int kTick = 6;  // pixels, the height of a left-out record's tick

// Where a time falls across the plot.
double x_of(const QRect& plot, TimeSpan span, double t)
{
    // A linear map from seconds to x; for a span of 100 to 200 s on a plot at x 50 and 400 px
    // wide, t = 150 lands at 250. A zero-length span puts every time on the left edge.
    return plot.left() + (span.length() > 0 ? (t - span.t0) / span.length() * plot.width() : 0.0);
}

// Labels are kept inside the picture and off each other: one that cannot be
// is left out.
class Placer {
public:
    explicit Placer(QSize size) : area_(QPoint(0, 0), size) {}
    bool fits(const QRect& r) const
    {
        // A label fits only when it lies wholly inside the picture and overlaps nothing taken so
        // far.
        return area_.contains(r) && std::none_of(taken_.begin(), taken_.end(), [&](const QRect& t) {
                   return t.intersects(r);
               });
    }
    // Labels are taken first come, first served, so the order of calls in layout sets their
    // priority: title, legend, speed labels, then time labels.
    bool take(const QRect& r)
    {
        if (!fits(r))
            return false;
        taken_.push_back(r);
        return true;
    }

private:
    QRect area_;
    std::vector<QRect> taken_;
};

}  // namespace

SpeedGraph::SpeedGraph(QWidget* parent) : AnalysisView(parent)
{
    setMinimumSize(120, 60);
    setToolTip("Speed over time, red ticks below for records left out: click to select the nearest record, "
               "wheel to zoom, drag to move, double click to see it all");
}

TimeSpan SpeedGraph::clamped(TimeSpan span) const
{
    const TimeSpan all = has_data() ? full_span(analysis_->track) : TimeSpan{};
    // The length is at least kShortestSpan but never more than the whole track, so a track shorter
    // than 5 s is simply shown whole.
    const double length = std::min(std::max(span.length(), kShortestSpan), all.length());
    // A span that grew is widened equally on both sides, then shifted to lie inside the track;
    // with a track of 0 to 1000 s, the span 998 to 1000 becomes 5 s long, t0 = 996.5, clamped to
    // 995, giving 995 to 1000.
    const double t0 = std::clamp(span.t0 - (length - span.length()) / 2, all.t0, all.t1 - length);
    return {t0, t0 + length};
}

void SpeedGraph::set_clock(int utc_offset, const QString& zone)
{
    // An unchanged clock does not cost a redraw.
    if (utc_offset == utc_offset_ && zone == zone_)
        return;
    utc_offset_ = utc_offset;
    zone_ = zone;
    redraw();
}

void SpeedGraph::show_span(TimeSpan span)
{
    span_ = clamped(span);
    redraw();
}

void SpeedGraph::reset_view() { span_ = has_data() ? full_span(analysis_->track) : TimeSpan{}; }

void SpeedGraph::zoom_at(QPointF at, double factor)
{
    const Layout l = layout(size(), span_);
    // A cursor left or right of the plot acts as if it were on the plot's nearest edge.
    const double x = std::clamp(at.x() - l.plot.left(), 0.0, double(l.plot.width()));
    const double t = time_of_column(span_, l.plot.width(), x);
    // For example a 600 s view zoomed by a factor of 2 becomes 300 s; it never gets shorter than 5
    // s (or than the present length, if that is shorter already) nor longer than the whole track.
    const double length = std::clamp(span_.length() / factor, std::min(kShortestSpan, span_.length()),
                                     full_span(analysis_->track).length());
    // The time under the cursor stays under it.
    const double t0 = t - x / std::max(l.plot.width(), 1) * length;
    // With the cursor 100 px into a 400 px plot, t0 is set a quarter of the new length before t,
    // so t stays at that pixel.
    span_ = clamped({t0, t0 + length});
}

void SpeedGraph::move_by(QPointF distance)
{
    // A drag in pixels becomes seconds at the present scale: on a 400 px plot showing 600 s, a 100
    // px drag to the right gives dt = 150, and the view moves 150 s earlier. The max with 1 keeps
    // a zero-width plot from dividing by zero.
    const double dt = distance.x() / std::max(layout(size(), span_).plot.width(), 1) * span_.length();
    span_ = clamped({span_.t0 - dt, span_.t1 - dt});
}

size_t SpeedGraph::point_at(QPointF at) const
{
    const Layout l = layout(size(), span_);
    const double x = std::clamp(at.x() - l.plot.left(), 0.0, double(l.plot.width()));
    // The cursor's x is clamped into the plot first, so this always finds a point, even for a
    // position outside it; point_under is the variant that answers none there.
    return nearest_point_in_time(analysis_->track, time_of_column(span_, l.plot.width(), x));
}

std::optional<size_t> SpeedGraph::point_under(QPointF at) const
{
    if (!layout(size(), span_).plot.contains(at.toPoint()))
        return std::nullopt;
    return point_at(at);
}

SpeedGraph::Layout SpeedGraph::layout(QSize size, TimeSpan span) const
{
    Layout l;
    const QFontMetrics m(view_font(font()));
    const int h = m.height();
    Placer placer(size);

    // The title, and the legend beside it or on a line of its own when narrow.
    const QString title = QString("Speed (%1), %2").arg(speed_unit_text(unit_), zone_);
    const QRect title_rect(2, 1, m.horizontalAdvance(title), h);
    if (placer.take(title_rect))
        l.labels.push_back({title_rect, title, Qt::AlignLeft | Qt::AlignTop});
    // header is where the plot may start; it grows by a line when the legend has to move below the
    // title.
    int header = title_rect.bottom() + 1;
    const int legend_width = run_legend_width(m);
    const QRect beside(size.width() - 4 - legend_width, 1, legend_width, h);
    // The legend first tries the title's line, reserving 8 px more on its left as a gap from the
    // title; failing that it goes on the next line down.
    if (has_data() && placer.take(beside.adjusted(-8, 0, 0, 0))) {
        l.legend = beside;
    } else if (has_data() && placer.take(beside.translated(0, h))) {
        l.legend = beside.translated(0, h);
        header += h;
    }

    const double top = speed_in(unit_, top_mps_);
    const double rough = axis_step(0, std::max(top, 1.0), 4);
    // The top of the scale is the top speed rounded up to a whole number of steps, and at least
    // one step, so a log without speed still gets a non-zero scale.
    l.top_speed = std::max(rough, std::ceil(top / rough) * rough);
    const int label_width = m.horizontalAdvance(QString::number(l.top_speed, 'f', 0));
    // The top label, centred on the top line, stays below the header.
    l.plot = QRect(QPoint(label_width + 8, header + h / 2 + 2), QPoint(size.width() - 9, size.height() - h - 5));
    // With no data or a plot under 10 px either way, only the title and legend are laid out, and
    // paint_graph shows its message instead.
    if (!has_data() || l.plot.width() < 10 || l.plot.height() < 10)
        return l;
    const QRect& plot = l.plot;

    // Speed lines, each label beside its line; the lowest sits above the axis,
    // off the time labels.
    const double step = axis_step(0, l.top_speed, std::max(2, plot.height() / (h + 6)));
    // The 1e-9 lets the top line through despite rounding in the repeated sums.
    for (double v = 0; v <= l.top_speed + 1e-9; v += step) {
        const int y = static_cast<int>(std::lround(plot.bottom() - v / l.top_speed * plot.height()));
        l.speed_lines.push_back(y);
        QRect r(0, y - h / 2, plot.left() - 4, h);
        // Only the lowest label can reach below the plot; it is lifted to end on the plot's
        // bottom, clear of the time labels.
        if (r.bottom() > plot.bottom())
            r.moveBottom(plot.bottom());
        if (placer.take(r))
            l.labels.push_back({r, QString::number(v, 'f', 0), Qt::AlignRight | Qt::AlignVCenter});
    }

    // Time lines at round clock times, labelled below, each label kept inside
    // the picture.
    const SpeedTrack& track = analysis_->track;
    constexpr int64_t kDayMs = 86400000;
    // The log's start as seconds into the local day; the double modulo keeps a negative value in
    // range: a 01:00 UTC start with an offset of -7200 gives -3,600,000 ms, which becomes
    // 82,800,000 ms, so 23:00.
    const double start_clock = double(((track.start_ms + int64_t(utc_offset_) * 1000) % kDayMs + kDayMs) % kDayMs) / 1000.0;
    const int label_room = m.horizontalAdvance("00:00:00") + 16;
    // A time label is given its widest text plus 16 px, and that decides how many steps the plot's
    // width allows.
    const double time_step = axis_step(0, span.length(), std::max(1, plot.width() / label_room), kTimeSteps);
    // Seconds are only shown when the step is under a minute.
    const bool seconds = time_step < 60;
    // The first round clock time at or after the span's start; with start_clock 36000 (10:00:00),
    // t0 = 50 and a 60 s step, it is 36060, 10:01:00, drawn at t = 60.
    const double first = std::ceil((start_clock + span.t0) / time_step - 1e-9) * time_step;
    for (double c = first; c - start_clock <= span.t1 + 1e-9; c += time_step) {
        const int x = static_cast<int>(std::lround(x_of(plot, span, c - start_clock)));
        l.time_lines.push_back(x);
        // The modulo wraps labels past midnight back to 00:00.
        const long s = std::lround(c) % 86400;
        const QString text = seconds ? QString::asprintf("%02ld:%02ld:%02ld", s / 3600, s / 60 % 60, s % 60)
                                     : QString::asprintf("%02ld:%02ld", s / 3600, s / 60 % 60);
        const int w = m.horizontalAdvance(text) + 4;
        QRect r(x - w / 2, plot.bottom() + 3, w, h);
        // A label near an edge is slid sideways to stay inside the picture rather than being
        // dropped.
        r.moveLeft(std::clamp(r.left(), 0, size.width() - w));
        if (placer.take(r))
            l.labels.push_back({r, text, Qt::AlignHCenter | Qt::AlignTop});
    }
    return l;
}

std::vector<QRect> SpeedGraph::label_rects() const
{
    std::vector<QRect> rects;
    const Layout l = layout(size(), span_);
    for (const Label& label : l.labels)
        rects.push_back(label.rect);
    if (l.legend)
        rects.push_back(*l.legend);
    return rects;
}

std::optional<QPoint> SpeedGraph::point_position(size_t point) const
{
    // None for an index past the track or a point outside the time shown.
    if (!has_data() || point >= analysis_->track.points.size())
        return std::nullopt;
    const SpeedPoint& p = analysis_->track.points[point];
    if (p.t < span_.t0 || p.t > span_.t1)
        return std::nullopt;
    const Layout l = layout(size(), span_);
    const double y = l.plot.bottom() - speed_in(unit_, p.speed) / l.top_speed * l.plot.height();
    return QPoint(static_cast<int>(std::lround(x_of(l.plot, span_, p.t))), static_cast<int>(std::lround(y)));
}

void SpeedGraph::paint_graph(QPainter& painter, QSize size, TimeSpan span) const
{
    // The background is filled first, so even the no-data message stands on a clean picture.
    painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
    painter.setFont(view_font(font()));
    const Layout l = layout(size, span);
    const QRect& plot = l.plot;
    if (!has_data() || plot.width() < 10 || plot.height() < 10) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, "No usable records");
        return;
    }
    const SpeedTrack& track = analysis_->track;
    auto y_of = [&](double mps) { return plot.bottom() - speed_in(unit_, mps) / l.top_speed * plot.height(); };

    // The best runs, as bands at least two pixels wide.
    painter.save();
    painter.setClipRect(plot);
    auto band = [&](const std::optional<SpeedRun>& run, const QColor& colour) {
        if (!run)
            return;
        // A run shorter than two pixels still gets a two-pixel band; the 10 s band is painted
        // after the 500 m one, so it lies over it where they meet.
        const double x0 = x_of(plot, span, run->start), x1 = std::max(x_of(plot, span, run->end), x0 + 2);
        painter.fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()), band_colour(colour));
    };
    band(analysis_->results.best_500m, kBest500mColour);
    band(analysis_->results.best_10s, kBest10sColour);
    painter.restore();

    painter.setPen(QPen(kGridColour, 0));
    for (int y : l.speed_lines)
        painter.drawLine(plot.left(), y, plot.right(), y);
    for (int x : l.time_lines)
        painter.drawLine(x, plot.top(), x, plot.bottom());
    painter.setPen(palette().color(QPalette::Text));
    for (const Label& label : l.labels)
        painter.drawText(label.rect, label.flags, label.text);
    if (l.legend)
        draw_run_legend(painter, l.legend->topRight() + QPoint(1, 0));

    // The curve: each column from its lowest to its highest speed, joined to
    // the column before it unless a pause lies between; at the edges, joined
    // to the points just outside the time shown.
    const std::vector<SpeedColumn> columns = speed_columns(track, span, plot.width());
    QVector<QLineF> lines;
    lines.reserve(static_cast<int>(columns.size()) * 2 + 2);
    const auto [begin, end] = points_in_span(track, span);
    std::optional<QPointF> previous;
    // points_in_span's begin and end are read here as the first point shown and the first after
    // it: the point before begin and points[end] tie the curve to the edges, unless a pause falls
    // between.
    if (begin > 0 && begin < track.points.size() && !track.pause_after(begin - 1))
        previous = QPointF(x_of(plot, span, track.points[begin - 1].t), y_of(track.points[begin - 1].speed));
    for (size_t c = 0; c < columns.size(); ++c) {
        const SpeedColumn& column = columns[c];
        if (column.empty)
            continue;
        // Each column is drawn through the middle of its pixel.
        const double x = plot.left() + double(c) + 0.5;
        if (previous && column.joined)
            lines.push_back(QLineF(*previous, QPointF(x, y_of(column.first))));
        // The tiny offset keeps the line from having zero length when a column's lowest and
        // highest speed are equal.
        lines.push_back(QLineF(x, y_of(column.low), x, y_of(column.high) - 0.01));
        previous = QPointF(x, y_of(column.last));
    }
    if (previous && end > begin && end < track.points.size() && !track.pause_after(end - 1))
        lines.push_back(QLineF(*previous, QPointF(x_of(plot, span, track.points[end].t), y_of(track.points[end].speed))));
    painter.save();
    painter.setClipRect(plot);
    // Without antialiasing, each column stays a crisp one-pixel line.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(20, 70, 170), 1));
    painter.drawLines(lines);
    painter.restore();

    painter.setPen(palette().color(QPalette::Mid));
    // The frame is drawn after the curve, so it lies over it.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));

    // A tick on the axis for each column holding a record left out.
    painter.setPen(QPen(kLeftOutColour, 1));
    int last_tick = -1;
    // lower_bound needs left_out_ in ascending order; it starts at the first left-out time inside
    // the span.
    const auto first_tick = std::lower_bound(left_out_.begin(), left_out_.end(), span.t0);
    for (auto t = first_tick; t != left_out_.end() && *t <= span.t1; ++t) {
        const int x = plot.left() + column_of(span, plot.width(), *t);
        // Several left-out records in one column make a single tick; the times are sorted, so such
        // records come one after another.
        if (x == last_tick)
            continue;
        last_tick = x;
        painter.drawLine(x, plot.bottom() - kTick, x, plot.bottom() - 1);
    }
}

void SpeedGraph::take_analysis()
{
    // Both values are reset first, so with no data the top speed is 0 and there are no ticks.
    top_mps_ = 0;
    left_out_.clear();
    if (has_data()) {
        for (const SpeedPoint& p : analysis_->track.points)
            top_mps_ = std::max(top_mps_, p.speed);
        left_out_ = left_out_times(analysis_->track);
    }
}

void SpeedGraph::redraw()
{
    // The image is made anew at the widget's size; at a zero size it is null and nothing is
    // painted.
    picture_ = QImage(size(), QImage::Format_RGB32);
    if (picture_.isNull())
        return;
    QPainter painter(&picture_);
    paint_graph(painter, size(), span_);
    update();
}

void SpeedGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The cached graph is copied as it is; the highlight, mark and readout are drawn over it on
    // each paint, so moving them never repaints the graph.
    painter.drawImage(0, 0, picture_);
    if (!has_data())
        return;
    const QRect plot = layout(size(), span_).plot;
    const std::vector<SpeedPoint>& points = analysis_->track.points;
    // Each stretch as a band, with its edges drawn so a short one shows.
    painter.setClipRect(plot);
    QColor fill = kHighlightColour;
    fill.setAlpha(45);
    for (const PointRange& stretch : highlight_) {
        // A stretch reaching past the track's end is skipped.
        if (stretch.last >= points.size())
            continue;
        const double x0 = x_of(plot, span_, points[stretch.first].t), x1 = x_of(plot, span_, points[stretch.last].t);
        painter.fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()), fill);
        painter.setPen(QPen(kHighlightColour, 1));
        painter.drawLine(QPointF(x0, plot.top()), QPointF(x0, plot.bottom()));
        painter.drawLine(QPointF(x1, plot.top()), QPointF(x1, plot.bottom()));
    }
    // Clipping is turned off so the mark's symbol and the readout may reach beyond the plot.
    painter.setClipping(false);
    if (mark_)
        if (const std::optional<QPoint> at = point_position(*mark_)) {
            painter.setPen(QPen(kMarkColour, 1));
            painter.drawLine(at->x(), plot.top(), at->x(), plot.bottom());
            draw_mark(painter, *at);
        }
    if (const std::optional<size_t> hovered = hovered_point())
        if (const std::optional<QPoint> at = point_position(*hovered)) {
            painter.setFont(view_font(font()));
            paint_readout(painter, plot, *at, HoverReadout::Style::Line);
        }
}

void SpeedGraph::paint_whole(QPainter& painter, QSize size) const
{
    // The whole track, whatever span the widget is zoomed to at present.
    paint_graph(painter, size, has_data() ? full_span(analysis_->track) : TimeSpan{});
}

}  // namespace zr45
