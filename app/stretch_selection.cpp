/*
 * Keeps the records grid, the speed graph and the track view in step with the session's selected
 * record. Selecting a row or a track point changes the session first; show_record then moves the
 * grid's current cell and marks the record's nearest track point on both views. show_stretches
 * highlights ranges of points, zooms the graph around them with room and fits the track to them,
 * and step_through cycles through the records left out for one reason. Every change of the time
 * shown goes to the graph first, and the track view takes the graph's span after clamping, so the
 * two views agree.
 */
#include "app/stretch_selection.h"

#include "app/browser_table.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "core/session.h"
#include "log/browse.h"
#include "log/results.h"

#include <QTableView>

#include <algorithm>

namespace zr45 {

namespace {

// A selected stretch is shown with room around it: this many times its
// length, and at least this long (seconds).
constexpr double kRoomFactor = 3, kShortestRoom = 60;

}  // namespace

StretchSelection::StretchSelection(Session& s, QTableView* grid, BrowserTable* table, SpeedGraph* graph,
                                   TrackView* track)
    : s_(s), grid_(grid), table_(table), graph_(graph), track_(track)
{
}

void StretchSelection::show_record(bool move_grid)
{
    const int row = table_->grid_row(s_.browser.selected_row);
    const QModelIndex current = grid_->currentIndex();
    // The grid only moves when asked, when the selected record has a grid row (grid_row gives a
    // negative value otherwise) and when it is not current already; it keeps the current column,
    // or column 0 without one.
    if (move_grid && row >= 0 && current.row() != row) {
        const QModelIndex index = table_->index(row, std::max(current.column(), 0));
        grid_->setCurrentIndex(index);
        grid_->scrollTo(index);
    }
    const std::optional<size_t> point = nearest_track_point(s_);
    graph_->mark_point(point);
    track_->mark_point(point);
}

void StretchSelection::select_row(size_t row, bool move_grid)
{
    select_record(s_, row);
    show_record(move_grid);
}

void StretchSelection::show_stretches(const std::vector<PointRange>& stretches, size_t browser_row)
{
    const SpeedTrack& track = s_.analysis.track;
    // An empty list, an empty track or any range reaching past the track clears the highlight on
    // both views instead of showing part of it.
    if (stretches.empty() || track.empty() ||
        std::any_of(stretches.begin(), stretches.end(), [&](const PointRange& p) { return p.last >= track.points.size(); })) {
        graph_->highlight({});
        track_->highlight({});
        return;
    }
    graph_->highlight(stretches);
    track_->highlight(stretches);
    // The graph shows the stretches with room around them, the track fits
    // their points.
    double t0 = track.points[stretches.front().first].t, t1 = t0;
    for (const PointRange& p : stretches) {
        t0 = std::min(t0, track.points[p.first].t);
        t1 = std::max(t1, track.points[p.last].t);
    }
    // For example stretches from 100 to 110 s get 60 s, shown from 75 to 135 s; stretches from 100
    // to 200 s get 300 s, shown from 0 to 300 s.
    const double length = std::max(kRoomFactor * (t1 - t0), kShortestRoom);
    graph_->show_span({(t0 + t1 - length) / 2, (t0 + t1 + length) / 2});
    track_->show_points(stretches, *graph_->shown_span());
    // The records table shows where it starts, the selection kept.
    if (const int row = table_->grid_row(browser_row); row >= 0)
        grid_->scrollTo(table_->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void StretchSelection::step_through(LeftOutReason reason)
{
    // Its first record, then at each click the next one, round to the first again.
    const SpeedTrack& track = s_.analysis.track;
    const size_t n = track.reasons.size();
    const size_t selected = s_.browser.selected_row;
    // With first_record 10 and row 15 selected and of this reason, from is 5, the index of row 16,
    // so the search starts at the next record and wraps past the end back to index 0.
    const size_t from = track.reason_at_row(selected) == reason ? selected - track.first_record : 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (from + k) % n;
        if (track.reasons[i] != reason)
            continue;
        select_row(track.first_record + i + 1, true);
        if (const std::optional<size_t> point = nearest_track_point(s_))
            bring_into_view(*point);
        return;
    }
}

void StretchSelection::select_point(size_t point)
{
    // The row before the click is kept so take_back_click can select it again.
    before_click_ = s_.browser.selected_row;
    select_track_point(s_, point);
    show_record(true);
}

void StretchSelection::take_back_click() { select_row(before_click_, true); }

void StretchSelection::show_all()
{
    const TimeSpan all = full_span(s_.analysis.track);
    graph_->show_span(all);
    track_->show_span(all);
}

void StretchSelection::bring_into_view(size_t point)
{
    const SpeedTrack& track = s_.analysis.track;
    const std::optional<TimeSpan> shown = graph_->shown_span();
    if (!shown || point >= track.points.size())
        return;
    const double t = track.points[point].t;
    // A point already in view changes nothing; otherwise the view is centred on it with its length
    // kept.
    if (t >= shown->t0 && t <= shown->t1)
        return;
    graph_->show_span({t - shown->length() / 2, t + shown->length() / 2});
    track_->show_span(*graph_->shown_span());
}

}  // namespace zr45
