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
// track shows in colour; the mouse over either reads the time and speed there.
// A page that shows nothing yet says how to load a ride; "Open..." opens
// any track file, as "Read SBP file" does.
#include "analysis/results_table.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QWidget;

namespace zr45 {

class BrowserModel;
class BrowserTable;
class FormBinder;
class ResultsTables;
class Session;
class SettingsStore;
class SpeedGraph;
class StretchSelection;
class TileMap;
class TrackView;
class ViewChoices;

class BrowsePage {
public:
    // Builds the page into page; the map operation runs through binder.
    // Speeds and times follow the rider's choices, the track lies on the
    // map; the store keeps the page's divisions. open_file is the operation
    // of "Open...".
    BrowsePage(QWidget* page, FormBinder& binder, ViewChoices& view, SettingsStore& store, TileMap& map,
               std::function<void()> open_file);
    ~BrowsePage();

    // Shows the record browser's table, its sessions, results and selection
    // again when they changed since the last look.
    void show_changes();

    // The grid's handlers: a row became the current one; a double click.
    void StringGrid1SelectCell(size_t row);
    void StringGrid1DblClick();
    // The session chooser's choice (from 0).
    void ComboBox_sessionChange(int k);
    // "Save picture...": the chosen session's picture as a PNG file the user chooses.
    void Button_pictureClick();

private:
    void build_views(QWidget* page, SettingsStore& store, TileMap& map);
    void show_column_widths();
    // The chooser's entries, the one chosen current.
    void show_sessions();
    // Everything of the chosen session: its rows, the file's label, its
    // results and the views.
    void show_session();
    // Names the file the records came from, or the logbook's session; the
    // empty page says how to load a ride.
    void show_file();
    // The tables of results, turns and runs; the views drawn anew, or only
    // in the unit and clock chosen now.
    void show_results(bool keep_views);
    // What the picture's title names: the date and start, and the file or the session.
    QString title() const;
    // The readout of a point of the track: its time and speed.
    QString readout(size_t point) const;

    Session& s_;
    const BrowserModel& browser_;
    ViewChoices& view_;
    QWidget* page_;
    QLabel* file_;
    // What the results of another logger's file could not judge by.
    QLabel* notes_;
    QComboBox* sessions_;
    // The views, or the empty page's text in their place.
    QStackedWidget* body_;
    QLabel* empty_;
    QWidget* split_;
    QTabWidget* views_;
    QTableView* grid_;
    BrowserTable* table_;
    std::unique_ptr<ResultsTables> tables_;
    SpeedGraph* graph_;
    TrackView* track_;
    std::unique_ptr<StretchSelection> selection_;
};

}  // namespace zr45
