#pragma once
// The "Browse" page: what the records came from, a chooser of the log's
// sessions, the rider's unit and clock, the "Map" switch; the chosen
// session's records in a grid (why a record was left out of the results in
// its second column), its speed results (the best five of each, the five of
// 5 x 10 s, what was left out), its turns and its runs; beside them the
// speed over time and the track. Selecting a row selects its record, which the graph and the track
// mark; a double click opens its point on the map. Selecting a result, a
// turn or a run zooms the graph and the track to its stretch and brings the
// grid to it; a click on a reason records were left out for steps through
// them. A click on the graph or the track, or a double click on a result, a
// turn or a run, selects a record in turn. The graph's time decides what the
// track shows in colour.
#include "analysis/results_table.h"

#include <QString>

#include <cstddef>
#include <vector>

class QComboBox;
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
class SettingsStore;
class SpeedGraph;
class TileMap;
class TrackView;
class ViewChoices;
struct PointRange;

class BrowsePage {
public:
    // Builds the page into page; the map operation runs through binder.
    // Speeds and times follow the rider's choices, the track lies on the
    // map; the store keeps the page's divisions.
    BrowsePage(QWidget* page, FormBinder& binder, ViewChoices& view, SettingsStore& store, TileMap& map);

    // Shows the record browser's table, its sessions, results and selection
    // again when they changed since the last look.
    void show_changes();

    // The grid's handlers: a row became the current one; a double click.
    void StringGrid1SelectCell(size_t row);
    void StringGrid1DblClick();
    // The session chooser's choice (from 0).
    void ComboBox_sessionChange(int k);
    // The selection of a table of results, turns or runs changed; a row of
    // one was clicked or double-clicked; a point of the graph or the track
    // was clicked.
    void StretchSelect(QTreeWidget* table);
    void StretchClick(QTreeWidgetItem* item);
    void StretchDblClick(QTreeWidgetItem* item);
    void SpeedGraphClick(size_t point);
    void TrackViewClick(size_t point);
    // "Save picture...": the chosen session's picture as a PNG file the user chooses.
    void Button_pictureClick();

private:
    void show_column_widths();
    // The chooser's entries, the one chosen current.
    void show_sessions();
    // Everything of the chosen session: its rows, the file's label, its
    // results and the views.
    void show_session();
    // Names the file the records came from, or the logbook's session.
    void show_file();
    // The tables of results, turns and runs; the views drawn anew, or only
    // in the unit and clock chosen now.
    void show_results(bool keep_views);
    // The graph and the track mark the selected record; the grid moves to it
    // when the selection came from elsewhere.
    void show_selection(bool move_grid);
    // Zooms the graph and the track to stretches, highlighted, the grid
    // brought to the browser row.
    void show_stretches(const std::vector<PointRange>& stretches, size_t browser_row);
    // The graph's time moved to hold a point, its length kept.
    void bring_into_view(size_t point);
    // What the picture's title names: the date and start, and the file or the session.
    QString title() const;

    Session& s_;
    const BrowserModel& browser_;
    ViewChoices& view_;
    QWidget* page_;
    QLabel* file_;
    // What the results of another logger's file could not judge by.
    QLabel* notes_;
    QComboBox* sessions_;
    QTabWidget* views_;
    QTableView* grid_;
    BrowserTable* table_;
    QTreeWidget* results_;
    QTreeWidget* turns_;
    QTreeWidget* runs_;
    SpeedGraph* graph_;
    TrackView* track_;
};

}  // namespace zr45
