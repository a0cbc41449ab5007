#pragma once
// What the "Browse" page's graph, track and records grid show of the
// session's selection: the selected record marked on the graph and the track
// (a record left out where it lies, at the record used before it), the grid
// brought to it when the selection came from elsewhere; chosen stretches
// highlighted, the graph zoomed to them with room around them and the track
// fitted to them; a reason's records stepped through. A click on the graph
// or the track selects the nearest record.
#include "analysis/results_table.h"

#include <cstddef>
#include <vector>

class QTableView;

namespace zr45 {

class BrowserTable;
class Session;
class SpeedGraph;
class TrackView;
struct PointRange;

class StretchSelection {
public:
    StretchSelection(Session& s, QTableView* grid, BrowserTable* table, SpeedGraph* graph, TrackView* track);

    // The graph and the track mark the selected record; the grid moves to it
    // when move_grid.
    void show_record(bool move_grid);
    // Selects a browser row and shows it.
    void select_row(size_t row, bool move_grid);
    // Zooms the graph and the track to stretches, highlighted, the grid
    // brought to the browser row; none: nothing highlighted.
    void show_stretches(const std::vector<PointRange>& stretches, size_t browser_row);
    // The next record left out for a reason after the selected one (round to
    // the first), selected and brought into view.
    void step_through(LeftOutReason reason);
    // A click on the graph or the track picked a point of the track; the
    // first click of a double click is taken back.
    void select_point(size_t point);
    void take_back_click();
    // The graph and the track show all of the session.
    void show_all();

private:
    // The graph's time moved to hold a point, its length kept.
    void bring_into_view(size_t point);

    Session& s_;
    QTableView* grid_;
    BrowserTable* table_;
    SpeedGraph* graph_;
    TrackView* track_;
    // The row selected before the last click on the graph or the track.
    size_t before_click_ = 0;
};

}  // namespace zr45
