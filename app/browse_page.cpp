/*
 * Builds and drives the Browse page. The constructor lays out the heading row and a stacked body
 * that switches between the "no ride" text and the views, and build_views fills in the records
 * grid, the result tabs, the graph and the track. The grid's current row, the result tables'
 * choices and the clicks on either view all go to one StretchSelection, and the graph's shown time
 * decides the span the track colours. show_changes re-analyses the records when the browser's
 * table changed; show_session then shows the chosen session's rows, column widths, file label and
 * results, and a change of unit or clock redraws with the views' zoom kept.
 */
#include "app/browse_page.h"

#include "app/browser_table.h"
#include "app/form_binder.h"
#include "app/kept_splitter.h"
#include "app/results_tables.h"
#include "app/session_picture.h"
#include "app/speed_graph.h"
#include "app/stretch_selection.h"
#include "app/tile_map.h"
#include "app/track_view.h"
#include "app/view_choices.h"
#include "app/widget_helpers.h"
#include "core/session.h"
#include "log/browse.h"
#include "log/output_file.h"
#include "log/results.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zr45 {

namespace {

// A count as a rider reads it: "10,800".
QString grouped(size_t n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(n)); }

}  // namespace

BrowsePage::BrowsePage(QWidget* page, FormBinder& binder, ViewChoices& view, SettingsStore& store, TileMap& map,
                       std::function<void()> open_file)
    : s_(binder.session()), browser_(s_.browser), view_(view), page_(page)
{
    // What the records came from, the session chosen and the rider's unit
    // and clock over the records and their results on the left, the graph
    // over the track on the right; the user may move the borders, and a
    // larger window gives its room to all three.
    auto* column_of_page = new QVBoxLayout(page);
    column_of_page->setContentsMargins(4, 2, 4, 4);
    column_of_page->setSpacing(2);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    QPushButton* open = binder.operation_button(page, "Button_open", "Open...", {}, std::move(open_file));
    open->setToolTip("Open a log file or another logger's track file (GPX, NMEA, FIT)");
    // No wider than its word: the row is short of room in the smallest window.
    open->setFixedWidth(open->fontMetrics().horizontalAdvance(open->text()) + 18);
    heading->addWidget(open);
    file_ = new QLabel(page);
    file_->setObjectName("Label_browse_file");
    // The name is never cut: the session box gives way first.
    file_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    heading->addWidget(file_);
    sessions_ = new QComboBox(page);
    sessions_->setObjectName("ComboBox_session");
    // Combined with the minimum of two characters and the expanding policy, the chooser can shrink
    // to a sliver, and its stretch of 1 gives it whatever width the row has left.
    sessions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sessions_->setMinimumContentsLength(2);
    sessions_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    heading->addWidget(sessions_, 1);
    heading->addWidget(view_.unit_box(page));
    heading->addWidget(view_.clock_box(page));
    heading->addWidget(map.map_box(page));
    column_of_page->addLayout(heading);
    body_ = new QStackedWidget(page);
    column_of_page->addWidget(body_, 1);
    empty_ = new QLabel(
        "No ride loaded.\n\nOpen a log file or another logger's track file (GPX, NMEA, FIT) with \"Open...\" or "
        "drop one on the window, download the device's log on \"Log Data\", or open a kept session on \"Logbook\".",
        body_);
    empty_->setObjectName("Label_browse_empty");
    empty_->setAlignment(Qt::AlignCenter);
    empty_->setWordWrap(true);
    empty_->setMargin(24);
    body_->addWidget(empty_);
    // This must come before the connections below, which use grid_, tables_, graph_, track_ and
    // selection_, all of them made in build_views.
    build_views(page, store, map);

    // An invalid index (no current row) is ignored; a valid view row goes through the table's
    // model_row before it is selected.
    QObject::connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, page,
                     [this](const QModelIndex& current) {
                         if (current.isValid())
                             StringGrid1SelectCell(table_->model_row(current.row()));
                     });
    QObject::connect(grid_, &QTableView::doubleClicked, page,
                     [this, &binder] { binder.run([this] { StringGrid1DblClick(); }); });
    // activated is emitted for the user's choice only, not when show_sessions sets the current
    // index.
    QObject::connect(sessions_, &QComboBox::activated, page, [this](int k) { ComboBox_sessionChange(k); });
    // A narrow window cuts the chosen entry short: its tip holds it whole.
    QObject::connect(sessions_, &QComboBox::currentTextChanged, page,
                     [this](const QString& text) { sessions_->setToolTip(text); });
    // Every choice made in the result, turn and run tables is handed to the one selection, which
    // moves the grid, the graph and the track together.
    tables_->on_stretches = [this](const std::vector<PointRange>& stretches, size_t row) {
        selection_->show_stretches(stretches, row);
    };
    tables_->on_reason = [this](LeftOutReason reason) { selection_->step_through(reason); };
    tables_->on_first_record = [this](size_t row) { selection_->select_row(row, true); };
    // Both views report clicks and take-backs to the same selection, and read a point through
    // readout().
    for (AnalysisView* v : std::initializer_list<AnalysisView*>{graph_, track_}) {
        v->on_point_clicked = [this](size_t point) { selection_->select_point(point); };
        v->on_click_taken_back = [this] { selection_->take_back_click(); };
        v->readout_text = [this](size_t point) { return readout(point); };
    }
    // The graph's time is what the track shows in colour; the track zooms
    // and moves on its own. A double click on either shows all of the session.
    graph_->on_span_changed = [this](TimeSpan span) { track_->show_span(span); };
    track_->on_show_all = [this] { selection_->show_all(); };
    // Session entries, the file label and the result tables all hold units and clock text, so all
    // three are rebuilt; true keeps the views' zoom and only changes their unit.
    view_.on_change([this] {
        show_sessions();
        show_file();
        show_results(true);
    });
    show_sessions();
    show_session();
}

BrowsePage::~BrowsePage() = default;

void BrowsePage::build_views(QWidget* page, SettingsStore& store, TileMap& map)
{
    // The splitters keep the user's border positions in store under these keys.
    auto* split = new KeptSplitter(Qt::Horizontal, store, "BROWSE_SPLIT", body_);
    split->setObjectName("Splitter_browse");
    split_ = split;
    body_->addWidget(split);
    views_ = new QTabWidget(split);
    views_->setObjectName("PageControl_browse");
    auto* drawings = new KeptSplitter(Qt::Vertical, store, "BROWSE_VIEWS", split);
    drawings->setObjectName("Splitter_browse_views");
    graph_ = new SpeedGraph(drawings);
    graph_->setObjectName("SpeedGraph");
    track_ = new TrackView(drawings);
    track_->setObjectName("TrackView");
    track_->set_map(&map);
    // The results' four columns fit the left side at the usual size.
    split->restore({322, 287});
    drawings->restore({104, 152});

    grid_ = new QTableView;
    grid_->setObjectName("StringGrid1");
    grid_->setToolTip("Double click to view point on map!");
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setWordWrap(false);
    grid_->verticalHeader()->hide();
    // Rows of one height let the grid show a full log without measuring it.
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setDefaultSectionSize(20);
    // The table model reads the browser's rows and the analysed track of the same session.
    table_ = new BrowserTable(browser_, s_.analysis.track, grid_);
    grid_->setModel(table_);
    views_->addTab(grid_, "Records");

    // The results, turns and runs tables follow the same unit and clock choices as the rest of the
    // page.
    tables_ = std::make_unique<ResultsTables>(view_);
    auto* results_page = new QWidget;
    results_page->setObjectName("TabSheet_results");
    auto* column = new QVBoxLayout(results_page);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);
    column->addWidget(tables_->results());
    notes_ = new QLabel(results_page);
    notes_->setObjectName("Label_source_notes");
    notes_->setWordWrap(true);
    notes_->hide();
    column->addWidget(notes_);
    auto* save = new QPushButton("Save picture...", results_page);
    save->setObjectName("Button_picture");
    save->setToolTip("The session's graph and track with its best results, as a picture to share");
    save->setFixedHeight(24);
    column->addWidget(save, 0, Qt::AlignRight);
    QObject::connect(save, &QPushButton::clicked, page, [this] { Button_pictureClick(); });
    views_->addTab(results_page, "Results");
    views_->addTab(tables_->turns(), "Turns");
    views_->addTab(tables_->runs(), "Runs");
    // Made last: it needs the grid, the table, the graph and the track to exist.
    selection_ = std::make_unique<StretchSelection>(s_, grid_, table_, graph_, track_);
}

void BrowsePage::StringGrid1SelectCell(size_t row) { selection_->select_row(row, false); }

void BrowsePage::StringGrid1DblClick() { open_record_on_map(s_); }

void BrowsePage::ComboBox_sessionChange(int k)
{
    // A negative index means nothing is chosen; choosing the session already shown changes nothing
    // and is not rebuilt.
    if (k < 0 || static_cast<size_t>(k) == s_.chosen_session)
        return;
    choose_session(s_, static_cast<size_t>(k));
    show_session();
}

QString BrowsePage::readout(size_t point) const
{
    const SpeedTrack& track = s_.analysis.track;
    // A point beyond the track reads as empty text.
    if (point >= track.points.size())
        return {};
    const SpeedUnit unit = view_.unit();
    // The time, two spaces, then the speed with two decimals and its unit: 31.4159 in the chosen
    // unit shows as "31.42".
    return QString("%1  %2 %3")
        .arg(view_.time_text(track.clock_ms(track.points[point].t)))
        .arg(speed_in(unit, track.points[point].speed), 0, 'f', 2)
        .arg(speed_unit_text(unit));
}

QString BrowsePage::title() const
{
    const SpeedTrack& track = s_.analysis.track;
    // An empty track has no start and shows "-".
    const QString start = track.empty() ? QString("-")
                                        : view_.date_time_text(track.start_ms) + " " + view_.zone_text(track.start_ms);
    const QString source = browser_.from_logbook ? QString("session from the logbook")
                                                 : QFileInfo(qs(browser_.loaded_path)).fileName();
    return start + ", " + source;
}

void BrowsePage::Button_pictureClick()
{
    const SpeedTrack& track = s_.analysis.track;
    if (track.empty()) {
        s_.ui().message_box("No usable records to draw");
        return;
    }
    // Named after the file (or the logbook) and the session's start.
    const QString stamp = view_.date_time_text(track.start_ms).replace(' ', '_').remove(':');
    const std::string& log = browser_.loaded_path;
    // A logbook session or a track with no file gets session_<stamp>.png; a file's ride is
    // proposed beside it, e.g. a log ride.sbp gives ride_<stamp>.png, since completeBaseName drops
    // only the last suffix.
    const QString proposed = log.empty() || browser_.from_logbook
                                 ? QString("session_%1.png").arg(stamp)
                                 : QFileInfo(qs(log)).path() + "/" + QFileInfo(qs(log)).completeBaseName() + "_" +
                                       stamp + ".png";
    const QString path = QFileDialog::getSaveFileName(page_, "Save the session's picture", proposed,
                                                      "PNG pictures (*.png)");
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // The dialog asked before a file there is replaced.
    const QByteArray png =
        session_picture_png(title(), picture_results(s_.analysis, view_.unit()), *graph_, *track_);
    const std::string name = path.toStdString();
    // write_whole_file returns an empty text on success, otherwise the failure shown to the user.
    if (const std::string failure = write_whole_file(name, png.toStdString()); failure.empty())
        s_.log_line("Picture saved to " + name);
    else
        s_.ui().message_box(failure);
}

void BrowsePage::show_changes()
{
    // Only a changed table re-analyses the records and rebuilds the chooser and session; the
    // selected record is shown again either way.
    if (table_->refresh()) {
        analyse_browser_records(s_);
        show_sessions();
        show_session();
    }
    selection_->show_record(false);
}

void BrowsePage::show_sessions()
{
    // The box's signals stay held back until this function returns, while it is cleared and
    // refilled.
    const QSignalBlocker quiet(sessions_);
    sessions_->clear();
    const SpeedUnit unit = view_.unit();
    int widest = 0;
    for (const LogSession& session : s_.log_sessions) {
        QString when = "-";
        // Without both a start and an end the entry reads "-"; the end shows only the last five
        // characters of its text.
        if (session.start_ms && session.end_ms)
            when = view_.date_time_text(*session.start_ms) + " to " + view_.date_time_text(*session.end_ms).right(5) +
                   " " + view_.zone_text(*session.start_ms);
        const QString text =
            QString("%1, %2, %3 %4, 10 s %5 %6")
                .arg(when, qs(duration_text(session.duration)))
                .arg(distance_in(unit, session.distance), 0, 'f', 2)
                .arg(distance_unit_text(unit))
                .arg(session.best_10s ? QString::number(speed_in(unit, *session.best_10s), 'f', 2) : QString("-"))
                .arg(speed_unit_text(unit));
        sessions_->addItem(text);
        // The widest entry, measured in the box's font, sets the dropdown list's width so entries
        // show whole even when the box itself is narrow.
        widest = std::max(widest, sessions_->fontMetrics().horizontalAdvance(text));
    }
    // chosen_session indexes log_sessions, so the entry at the same position becomes current.
    sessions_->setCurrentIndex(static_cast<int>(s_.chosen_session));
    // One session leaves nothing to choose.
    sessions_->setEnabled(s_.log_sessions.size() > 1);
    sessions_->view()->setMinimumWidth(widest + 24);
}

void BrowsePage::show_session()
{
    // The rows first up to end, end excluded, are the chosen session's; the column widths are
    // measured after they are set.
    const auto [first, end] = chosen_session_rows(s_);
    table_->show_rows(first, end);
    show_column_widths();
    show_file();
    show_results(false);
}

void BrowsePage::show_file()
{
    const size_t records = browser_.row_counter();
    // Another logger's file has points, the device's log records.
    const QString rows = browser_.holds_points() ? "points" : "records";
    // Tab 0 is the grid's, the first one added in build_views.
    views_->setTabText(0, browser_.holds_points() ? "Points" : "Records");
    QStringList notes;
    for (const std::string& note : browser_.source_notes())
        notes << qs(note);
    notes_->setText(notes.join('\n'));
    notes_->setVisible(!notes.isEmpty());
    // A page with no records, or with neither a file path nor a logbook session, shows the text on
    // how to load a ride.
    const bool empty = records == 0 || (browser_.loaded_path.empty() && !browser_.from_logbook);
    body_->setCurrentWidget(empty ? static_cast<QWidget*>(empty_) : split_);
    if (empty) {
        file_->setText("No log loaded");
        file_->setToolTip({});
        return;
    }
    const QString device = browser_.source_device.empty() ? QString() : ", " + qs(browser_.source_device);
    if (browser_.from_logbook) {
        // A session kept in the logbook, by its start.
        const SpeedTrack& track = s_.analysis.track;
        QString start = "-";
        // The chosen index is checked against the list before its start is read; without a start
        // the label shows "-".
        if (s_.chosen_session < s_.log_sessions.size() && s_.log_sessions[s_.chosen_session].start_ms)
            start = view_.date_time_text(*s_.log_sessions[s_.chosen_session].start_ms);
        file_->setText(QString("Session %1, %2 %3").arg(start, grouped(records), rows));
        file_->setToolTip(track.empty() ? QString() : "From the logbook, " + view_.zone_text(track.start_ms) + device);
        return;
    }
    // The file the records came from, by name and its sessions; the whole
    // path in its tip, with the format and logger of another logger's file.
    const size_t sessions = s_.log_sessions.size();
    const QString name = QFileInfo(qs(browser_.loaded_path)).fileName();
    // The session count appears only when the file holds more than one.
    file_->setText(sessions > 1 ? QString("File: %1, %2 sessions, %3 %4").arg(name).arg(sessions).arg(grouped(records), rows)
                                : QString("File: %1, %2 %3").arg(name, grouped(records), rows));
    file_->setToolTip(browser_.source_format.empty() ? qs(browser_.loaded_path)
                                                     : qs(browser_.loaded_path) + "\n" + qs(browser_.source_format) + device);
}

void BrowsePage::show_results(bool keep_views)
{
    const SpeedUnit unit = view_.unit();
    const SpeedAnalysis& analysis = s_.analysis;
    const SpeedTrack& track = analysis.track;
    tables_->show(analysis, keep_views);
    // Tabs 2 and 3 are the turns and runs, counting from the records tab at 0 as added in
    // build_views.
    views_->setTabText(2, QString("Turns (%1)").arg(tables_->turns()->topLevelItemCount()));
    views_->setTabText(3, QString("Runs (%1)").arg(tables_->runs()->topLevelItemCount()));
    const QString zone = view_.zone_text(track.empty() ? 0 : track.start_ms);
    // An empty track takes a zero offset; otherwise the offset is taken at the track's start.
    graph_->set_clock(track.empty() ? 0 : view_.utc_offset(track.start_ms), zone);
    // Only the unit changes: the views keep their zoom and position.
    if (keep_views) {
        graph_->set_unit(unit);
        track_->set_unit(unit);
        return;
    }
    // Drawing the analysis anew resets both views to the whole track.
    graph_->show_analysis(&analysis, unit);
    track_->show_analysis(&analysis, unit);
}

void BrowsePage::show_column_widths()
{
    // Each column as wide as the widest text it can hold, whichever rows it
    // shows: its heading, and each field at its extremes (the row number at
    // the table's last); the reasons are few, the longest of them.
    const BrowserModel& table = browser_;
    const QFontMetrics metrics(grid_->font());
    const QFontMetrics header_metrics(grid_->horizontalHeader()->font());
    // The row number is measured at the table's last row, and at least row 1: 500 rows give 499,
    // while 0 or 1 rows give 1.
    const size_t last_row = std::max<size_t>(table.rows(), 2) - 1;
    for (int c = 0; c < table_->columnCount(); ++c) {
        // The reason column is sized after the loop, from every reason's text.
        if (c == BrowserTable::kReasonColumn)
            continue;
        const int m = BrowserTable::model_column(c);
        // The model's own width or the heading's text plus 16 pixels, whichever is wider;
        // widest_cells then widens it for any field's extreme text plus 12 pixels.
        int width = std::max(table.column_width(m), header_metrics.horizontalAdvance(qs(table.cell(0, m))) + 16);
        for (const std::string& cell : table.widest_cells(m, last_row))
            width = std::max(width, metrics.horizontalAdvance(qs(cell)) + 12);
        grid_->setColumnWidth(c, width);
    }
    int why = header_metrics.horizontalAdvance("Why left out") + 16;
    // Each left-out reason's text under the track's filter is measured, and the column takes the
    // widest of them or its heading.
    for (LeftOutReason r : kLeftOutReasons)
        why = std::max(why, metrics.horizontalAdvance(qs(left_out_reason_text(r, s_.analysis.track.filter))) + 12);
    grid_->setColumnWidth(BrowserTable::kReasonColumn, why);
}

}  // namespace zr45
