#include "app/speed_graph.h"

#include "analysis/speed_plot.h"
#include "app/view_style.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace zr45 {

namespace {

// Steps of the time axis, in seconds.
const std::vector<double> kTimeSteps = {60, 120, 300, 600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};

}  // namespace

SpeedGraph::SpeedGraph(QWidget* parent) : AnalysisView(parent)
{
    setMinimumSize(120, 60);
    setToolTip("Speed over time: click to select the nearest record");
}

SpeedGraph::Axes SpeedGraph::axes(QSize size) const
{
    Axes a;
    const QFontMetrics m(view_font(font()));
    a.plot = QRect(m.horizontalAdvance("000") + 8, m.height() + 4, 0, 0);
    a.plot.setRight(size.width() - 8);
    a.plot.setBottom(size.height() - m.height() - 4);
    double top = 0;
    if (analysis_)
        for (const SpeedPoint& p : analysis_->track.points)
            top = std::max(top, p.speed);
    top = speed_in(unit_, top);
    const double step = axis_step(0, std::max(top, 1.0), 4);
    a.top_speed = std::max(step, std::ceil(top / step) * step);
    return a;
}

QPoint SpeedGraph::point_position(size_t point) const
{
    if (!analysis_ || point >= analysis_->track.points.size())
        return {};
    const Axes a = axes(size());
    const SpeedPoint& p = analysis_->track.points[point];
    const int x = a.plot.left() + column_of(analysis_->track, a.plot.width(), p.t);
    const double y = a.plot.bottom() - speed_in(unit_, p.speed) / a.top_speed * a.plot.height();
    return QPoint(x, static_cast<int>(std::lround(y)));
}

void SpeedGraph::paint_graph(QPainter& painter, QSize size) const
{
    painter.fillRect(QRect(QPoint(0, 0), size), palette().color(QPalette::Base));
    painter.setFont(view_font(font()));
    const QFontMetrics m(painter.font());
    const Axes a = axes(size);
    const QRect& plot = a.plot;
    if (!analysis_ || analysis_->track.empty() || plot.width() < 10 || plot.height() < 10) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, "No usable records");
        return;
    }
    const SpeedTrack& track = analysis_->track;
    const double span = track.points.back().t;
    auto x_of = [&](double t) { return plot.left() + (span > 0 ? t / span * plot.width() : 0.0); };
    auto y_of = [&](double mps) { return plot.bottom() - speed_in(unit_, mps) / a.top_speed * plot.height(); };

    // The best runs, as bands at least two pixels wide.
    auto band = [&](const std::optional<SpeedRun>& run, const QColor& colour) {
        if (!run)
            return;
        const double x0 = x_of(run->start), x1 = std::max(x_of(run->end), x0 + 2);
        painter.fillRect(QRectF(x0, plot.top(), x1 - x0, plot.height()), band_colour(colour));
    };
    band(analysis_->results.best_500m, kBest500mColour);
    band(analysis_->results.best_10s, kBest10sColour);

    // Speed lines and their labels, time lines at round clock times.
    painter.setPen(QPen(QColor(215, 215, 215), 0));
    const double step = axis_step(0, a.top_speed, std::max(2, plot.height() / (m.height() + 6)));
    for (double v = 0; v <= a.top_speed + 1e-9; v += step) {
        const int y = static_cast<int>(std::lround(plot.bottom() - v / a.top_speed * plot.height()));
        painter.setPen(QPen(QColor(215, 215, 215), 0));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(0, y - m.height() / 2, plot.left() - 4, m.height()), Qt::AlignRight | Qt::AlignVCenter,
                         QString::number(v, 'f', 0));
    }
    const double start_clock = double(track.start_ms % 86400000) / 1000.0;
    const double time_step = axis_step(0, span, std::max(1, plot.width() / (m.horizontalAdvance("00:00") + 16)), kTimeSteps);
    for (double c = std::ceil(start_clock / time_step) * time_step; c - start_clock <= span; c += time_step) {
        const int x = static_cast<int>(std::lround(x_of(c - start_clock)));
        painter.setPen(QPen(QColor(215, 215, 215), 0));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        const long minutes = std::lround(c / 60) % 1440;
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(QRect(x - 30, plot.bottom() + 2, 60, m.height()), Qt::AlignHCenter | Qt::AlignTop,
                         QString::asprintf("%02ld:%02ld", minutes / 60, minutes % 60));
    }

    // The curve: each column from its lowest to its highest speed, joined to
    // the column before it.
    const std::vector<SpeedColumn> columns = speed_columns(track, plot.width());
    QVector<QLineF> lines;
    lines.reserve(static_cast<int>(columns.size()) * 2);
    for (size_t c = 0; c < columns.size(); ++c) {
        if (columns[c].empty)
            continue;
        const double x = plot.left() + double(c) + 0.5;
        if (c > 0 && !columns[c - 1].empty)
            lines.push_back(QLineF(x - 1, y_of(columns[c - 1].last), x, y_of(columns[c].first)));
        lines.push_back(QLineF(x, y_of(columns[c].low), x, y_of(columns[c].high) - 0.01));
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(20, 70, 170), 1));
    painter.drawLines(lines);

    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(QRect(2, 1, size.width(), m.height()), Qt::AlignLeft | Qt::AlignTop,
                     QString("Speed (%1), UTC").arg(speed_unit_text(unit_)));
    draw_run_legend(painter, QPoint(size.width() - 4, 1));
}

void SpeedGraph::redraw()
{
    picture_ = QImage(size(), QImage::Format_RGB32);
    if (picture_.isNull())
        return;
    QPainter painter(&picture_);
    paint_graph(painter, size());
    update();
}

void SpeedGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(0, 0, picture_);
    if (mark_ && analysis_ && *mark_ < analysis_->track.points.size()) {
        const QPoint at = point_position(*mark_);
        const Axes a = axes(size());
        painter.setPen(QPen(kMarkColour, 1));
        painter.drawLine(at.x(), a.plot.top(), at.x(), a.plot.bottom());
        draw_mark(painter, at);
    }
}

void SpeedGraph::mousePressEvent(QMouseEvent* event)
{
    if (!analysis_ || analysis_->track.empty() || event->button() != Qt::LeftButton)
        return;
    const Axes a = axes(size());
    const double x = std::clamp(event->position().x() - a.plot.left(), 0.0, double(a.plot.width()));
    const size_t point = nearest_point_in_time(analysis_->track, time_of_column(analysis_->track, a.plot.width(), x));
    pick(point);
}

bool SpeedGraph::save_png(const QString& path, double scale) const
{
    QImage image(size() * scale, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.scale(scale, scale);
    paint_graph(painter, size());
    painter.end();
    return image.save(path, "PNG");
}

}  // namespace zr45
