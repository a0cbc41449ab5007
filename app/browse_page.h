#pragma once
// The "Browse" page: the name of the file shown, the record browser's table
// in a grid, its columns wide enough for what they hold (the last says why a
// record was left out of the results), and beside it the speed results of
// its log (a table of results with the best five of each, a table of turns,
// the speed over time and the track). Selecting a row selects its record,
// which the graph and the track mark; a double click opens its point on the
// map. Selecting a result or a turn shows its stretch in the graph and the
// track and brings the grid to it. A click on the graph or the track, or a
// double click on a result or a turn, selects a record in turn.
#include "analysis/results_table.h"

#include <cstddef>
#include <optional>

class QLabel;
class QTabWidget;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;

namespace zr45 {

class BrowserModel;
class BrowserTable;
class FormBinder;
class Session;
class SpeedGraph;
class TrackView;

class BrowsePage {
public:
    // Builds the page into page; the map operation runs through binder.
    BrowsePage(QWidget* page, FormBinder& binder);

    // Shows the record browser's table, its results and its selection again
    // when they changed since the last look.
    void show_changes();

    // The grid's handlers: a row became the current one; a double click.
    void StringGrid1SelectCell(size_t row);
    void StringGrid1DblClick();
    // A result or a turn became the current row, or was double-clicked; a
    // point of the graph or the track was clicked.
    void StretchSelect(QTreeWidgetItem* item);
    void StretchDblClick(QTreeWidgetItem* item);
    void SpeedGraphClick(size_t point);
    void TrackViewClick(size_t point);
    // "Save graph": the graph as a PNG picture, into a file the user chooses.
    void Button_graph_pngClick();

private:
    void show_column_widths();
    // Names the file the records came from.
    void show_file();
    void show_results();
    // The graph and the track mark the selected record; the grid moves to it
    // when the selection came from elsewhere.
    void show_selection(bool move_grid);

    Session& s_;
    const BrowserModel& browser_;
    QWidget* page_;
    QLabel* file_;
    QTabWidget* views_;
    QTableView* grid_;
    BrowserTable* table_;
    QTreeWidget* results_;
    QTreeWidget* turns_;
    SpeedGraph* graph_;
    TrackView* track_;
    std::optional<SpeedUnit> shown_unit_;
};

}  // namespace zr45
