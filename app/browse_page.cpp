#include "app/browse_page.h"

#include "app/browser_table.h"
#include "app/form_binder.h"
#include "app/kept_splitter.h"
#include "app/session_picture.h"
#include "app/speed_graph.h"
#include "app/stretch_table.h"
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
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zr45 {

namespace {

// A selected stretch is shown with room around it: this many times its
// length, and at least this long (seconds).
constexpr double kRoomFactor = 3, kShortestRoom = 60;

PointRange points_of(const SpeedRun& run) { return {run.first, run.last}; }

// A count as a rider reads it: "10,800".
QString grouped(size_t n) { return QLocale(QLocale::English, QLocale::UnitedStates).toString(qulonglong(n)); }

}  // namespace

BrowsePage::BrowsePage(QWidget* page, FormBinder& binder, ViewChoices& view, SettingsStore& store, TileMap& map)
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
    heading->setSpacing(6);
    file_ = new QLabel(page);
    file_->setObjectName("Label_browse_file");
    // The name is never cut: the session box gives way first.
    file_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    heading->addWidget(file_);
    sessions_ = new QComboBox(page);
    sessions_->setObjectName("ComboBox_session");
    sessions_->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    sessions_->setMinimumContentsLength(10);
    sessions_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    heading->addWidget(sessions_, 1);
    heading->addWidget(view_.unit_box(page));
    heading->addWidget(view_.clock_box(page));
    heading->addWidget(map.map_box(page));
    column_of_page->addLayout(heading);

    auto* split = new KeptSplitter(Qt::Horizontal, store, "BROWSE_SPLIT", page);
    split->setObjectName("Splitter_browse");
    column_of_page->addWidget(split, 1);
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
    table_ = new BrowserTable(browser_, s_.analysis.track, grid_);
    grid_->setModel(table_);
    views_->addTab(grid_, "Records");

    auto* results_page = new QWidget;
    results_page->setObjectName("TabSheet_results");
    auto* column = new QVBoxLayout(results_page);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);
    results_ = stretch_table("StringGrid_results",
                             "Select a result to see its stretch, a reason to step through its records; double click "
                             "to select the first record");
    column->addWidget(results_);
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
    views_->addTab(results_page, "Results");
    turns_ = sortable_table("StringGrid_turns", "Select a turn to see it; double click to select its first record");
    views_->addTab(turns_, "Turns");
    runs_ = sortable_table("StringGrid_runs", "Select a run to see it; double click to select its first record");
    views_->addTab(runs_, "Runs");

    QObject::connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, page,
                     [this](const QModelIndex& current) {
                         if (current.isValid())
                             StringGrid1SelectCell(table_->model_row(current.row()));
                     });
    QObject::connect(grid_, &QTableView::doubleClicked, page,
                     [this, &binder] { binder.run([this] { StringGrid1DblClick(); }); });
    QObject::connect(sessions_, &QComboBox::activated, page, [this](int k) { ComboBox_sessionChange(k); });
    // A narrow window cuts the chosen entry short: its tip holds it whole.
    QObject::connect(sessions_, &QComboBox::currentTextChanged, page,
                     [this](const QString& text) { sessions_->setToolTip(text); });
    // The selection, not the current row: a table given the focus makes its
    // first row current, which the rider did not choose.
    for (QTreeWidget* table : {results_, turns_, runs_}) {
        QObject::connect(table, &QTreeWidget::itemSelectionChanged, page, [this, table] { StretchSelect(table); });
        QObject::connect(table, &QTreeWidget::itemClicked, page, [this](QTreeWidgetItem* item) { StretchClick(item); });
        QObject::connect(table, &QTreeWidget::itemDoubleClicked, page,
                         [this](QTreeWidgetItem* item) { StretchDblClick(item); });
    }
    QObject::connect(save, &QPushButton::clicked, page, [this] { Button_pictureClick(); });
    graph_->on_point_clicked = [this](size_t point) { SpeedGraphClick(point); };
    track_->on_point_clicked = [this](size_t point) { TrackViewClick(point); };
    // The graph's time is what the track shows in colour; the track zooms
    // and moves on its own. A double click on either shows all of the session.
    graph_->on_span_changed = [this](TimeSpan span) { track_->show_span(span); };
    track_->on_show_all = [this] {
        graph_->show_span(full_span(s_.analysis.track));
        track_->show_span(full_span(s_.analysis.track));
    };
    view_.on_change([this] {
        show_sessions();
        show_file();
        show_results(true);
    });
    show_sessions();
    show_session();
}

void BrowsePage::StringGrid1SelectCell(size_t row)
{
    select_record(s_, row);
    show_selection(false);
}

void BrowsePage::StringGrid1DblClick() { open_record_on_map(s_); }

void BrowsePage::ComboBox_sessionChange(int k)
{
    if (k < 0 || static_cast<size_t>(k) == s_.chosen_session)
        return;
    choose_session(s_, static_cast<size_t>(k));
    show_session();
}

void BrowsePage::StretchSelect(QTreeWidget* table)
{
    const QList<QTreeWidgetItem*> selected = table->selectedItems();
    // One row is chosen at a time, in whichever table.
    for (QTreeWidget* other : {results_, turns_, runs_})
        if (other != table && !selected.isEmpty()) {
            const QSignalBlocker quiet(other);
            other->clearSelection();
        }
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.front();
    show_stretches(stretches_of(item), item ? item->data(0, kBrowserRowRole).toULongLong() : 0);
}

void BrowsePage::show_stretches(const std::vector<PointRange>& stretches, size_t browser_row)
{
    const SpeedTrack& track = s_.analysis.track;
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
    const double length = std::max(kRoomFactor * (t1 - t0), kShortestRoom);
    graph_->show_span({(t0 + t1 - length) / 2, (t0 + t1 + length) / 2});
    track_->show_points(stretches, *graph_->shown_span());
    // The records table shows where it starts, the selection kept.
    if (const int row = table_->grid_row(browser_row); row >= 0)
        grid_->scrollTo(table_->index(row, 0), QAbstractItemView::PositionAtCenter);
}

void BrowsePage::StretchClick(QTreeWidgetItem* item)
{
    if (!item || !item->data(0, kReasonRole).isValid())
        return;
    // A reason records were left out for: its first record, then at each
    // click the next one, round to the first again.
    const auto reason = static_cast<LeftOutReason>(item->data(0, kReasonRole).toInt());
    const SpeedTrack& track = s_.analysis.track;
    const size_t n = track.reasons.size();
    const size_t selected = browser_.selected_row;
    const size_t from = track.reason_at_row(selected) == reason ? selected - track.first_record : 0;
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (from + k) % n;
        if (track.reasons[i] != reason)
            continue;
        select_record(s_, track.first_record + i + 1);
        show_selection(true);
        if (const std::optional<size_t> point = nearest_track_point(s_))
            bring_into_view(*point);
        return;
    }
}

void BrowsePage::StretchDblClick(QTreeWidgetItem* item)
{
    const size_t row = item ? item->data(0, kBrowserRowRole).toULongLong() : 0;
    if (row == 0)
        return;
    select_record(s_, row);
    show_selection(true);
}

void BrowsePage::SpeedGraphClick(size_t point)
{
    select_track_point(s_, point);
    show_selection(true);
}

void BrowsePage::TrackViewClick(size_t point)
{
    select_track_point(s_, point);
    show_selection(true);
}

void BrowsePage::bring_into_view(size_t point)
{
    const SpeedTrack& track = s_.analysis.track;
    const std::optional<TimeSpan> shown = graph_->shown_span();
    if (!shown || point >= track.points.size())
        return;
    const double t = track.points[point].t;
    if (t >= shown->t0 && t <= shown->t1)
        return;
    graph_->show_span({t - shown->length() / 2, t + shown->length() / 2});
    track_->show_span(*graph_->shown_span());
}

QString BrowsePage::title() const
{
    const SpeedTrack& track = s_.analysis.track;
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
    const QString proposed = log.empty() || browser_.from_logbook
                                 ? QString("session_%1.png").arg(stamp)
                                 : QFileInfo(qs(log)).path() + "/" + QFileInfo(qs(log)).completeBaseName() + "_" +
                                       stamp + ".png";
    const QString path = QFileDialog::getSaveFileName(page_, "Save the session's picture", proposed,
                                                      "PNG pictures (*.png)");
    if (path.isEmpty())
        return;
    // The dialog asked before a file there is replaced.
    const QByteArray png =
        session_picture_png(title(), picture_results(s_.analysis, view_.unit()), *graph_, *track_);
    const std::string name = path.toStdString();
    if (const std::string failure = write_whole_file(name, png.toStdString()); failure.empty())
        s_.log_line("Picture saved to " + name);
    else
        s_.ui().message_box(failure);
}

void BrowsePage::show_changes()
{
    if (table_->refresh()) {
        analyse_browser_records(s_);
        show_sessions();
        show_session();
    }
    show_selection(false);
}

void BrowsePage::show_sessions()
{
    const QSignalBlocker quiet(sessions_);
    sessions_->clear();
    const SpeedUnit unit = view_.unit();
    int widest = 0;
    for (const LogSession& session : s_.log_sessions) {
        QString when = "-";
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
        widest = std::max(widest, sessions_->fontMetrics().horizontalAdvance(text));
    }
    sessions_->setCurrentIndex(static_cast<int>(s_.chosen_session));
    // One session leaves nothing to choose.
    sessions_->setEnabled(s_.log_sessions.size() > 1);
    sessions_->view()->setMinimumWidth(widest + 24);
}

void BrowsePage::show_session()
{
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
    views_->setTabText(0, browser_.holds_points() ? "Points" : "Records");
    QStringList notes;
    for (const std::string& note : browser_.source_notes())
        notes << qs(note);
    notes_->setText(notes.join('\n'));
    notes_->setVisible(!notes.isEmpty());
    if (records == 0 || (browser_.loaded_path.empty() && !browser_.from_logbook)) {
        file_->setText("No log loaded");
        file_->setToolTip({});
        return;
    }
    const QString device = browser_.source_device.empty() ? QString() : ", " + qs(browser_.source_device);
    if (browser_.from_logbook) {
        // A session kept in the logbook, by its start.
        const SpeedTrack& track = s_.analysis.track;
        QString start = "-";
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
    const std::vector<PointRange> chosen[] = {selected_stretches(results_), selected_stretches(turns_),
                                              selected_stretches(runs_)};
    for (QTreeWidget* table : {results_, turns_, runs_}) {
        const QSignalBlocker quiet(table);
        table->clear();
    }
    // Times in the rider's clock, the zone in the headings.
    const QString zone = track.empty() ? view_.zone_text(0) : view_.zone_text(track.start_ms);
    const QString start = QString("Start (%1)").arg(zone);
    auto time_of = [&](size_t point) { return view_.time_text(track.clock_ms(track.points[point].t)); };
    const QString speed = QString(" (%1)").arg(speed_unit_text(unit));
    results_->setColumnCount(4);
    results_->setHeaderLabels({"Result", "Value", "Unit", start});
    set_headings(turns_, {start, "Entry" + speed, "Minimum" + speed, "Exit" + speed, "Kept %", "Alpha 500" + speed});
    set_headings(runs_, {start, "Duration (s)", "Distance (m)", "Max 2 s" + speed, "Average" + speed});
    for (QTreeWidget* table : {turns_, runs_})
        table->setSortingEnabled(false);  // sorted once filled
    if (!track.empty()) {
        // Each result's best, with the next ones folded under it; the five of
        // 5 x 10 s under their mean.
        QTreeWidgetItem* best = nullptr;
        for (const ResultRow& row : result_rows(analysis, unit, true)) {
            std::vector<PointRange> stretches;
            if (row.run)
                stretches.push_back(points_of(*row.run));
            const bool five = row.name == "5 x 10 s" && row.run;
            if (five) {
                stretches.clear();
                for (const SpeedRun& window : analysis.results.five_10s)
                    stretches.push_back(points_of(window));
            }
            const QString name = row.rank > 1 ? QString("#%1").arg(row.rank) : qs(row.name);
            const QString time = row.row ? time_of(row.run ? row.run->first : 0) : QString();
            QTreeWidgetItem* item = stretch_row({name, qs(row.value), qs(row.unit), time}, stretches, row.row);
            if (row.rank > 1 && best) {
                best->addChild(item);
                continue;
            }
            results_->addTopLevelItem(item);
            best = row.rank == 1 ? item : nullptr;
            if (five)
                for (size_t k = 0; k < analysis.results.five_10s.size(); ++k) {
                    const SpeedRun& window = analysis.results.five_10s[k];
                    item->addChild(stretch_row({QString("#%1").arg(k + 1), QString::number(speed_in(unit, window.speed()), 'f', 2),
                                                qs(row.unit), time_of(window.first)},
                                               {points_of(window)}, track.browser_row(window.first)));
                }
        }
        // What was left out, by reason: a click steps through its records.
        QTreeWidgetItem* left_out = results_->topLevelItem(results_->topLevelItemCount() - 1);
        left_out->setToolTip(0, qs(left_out_text(track)));
        for (LeftOutReason reason : kLeftOutReasons) {
            const size_t count = track.left_out.count(reason);
            if (count == 0)
                continue;
            QTreeWidgetItem* item =
                stretch_row({qs(left_out_reason_text(reason, track.filter)), QString::number(count), "records", {}}, {}, 0);
            item->setData(0, kReasonRole, static_cast<int>(reason));
            item->setToolTip(0, "Click to select its records one after the other");
            left_out->addChild(item);
        }

        auto value = [](const std::string& text) {
            bool number = false;
            const double v = qs(text).toDouble(&number);
            return number ? v : kNoValue;
        };
        for (const TurnRow& row : turn_rows(analysis, unit)) {
            const Turn& turn = analysis.turns[row.turn];
            turns_->addTopLevelItem(stretch_row(
                {time_of(turn.first), qs(row.entry), qs(row.minimum), qs(row.exit), qs(row.kept), qs(row.alpha)},
                {{turn.first, turn.last}}, row.row,
                {track.points[turn.first].t, turn.entry, turn.minimum, turn.exit, turn.kept(), value(row.alpha)}));
        }
        for (const RunRow& row : run_rows(analysis, unit)) {
            const SpeedRun& run = analysis.runs[row.run].stretch;
            runs_->addTopLevelItem(stretch_row(
                {time_of(run.first), qs(row.duration), qs(row.distance), qs(row.max_2s), qs(row.average)},
                {points_of(run)}, row.row,
                {track.points[run.first].t, run.end - run.start, run.distance, value(row.max_2s), run.speed()}));
        }
    }
    for (QTreeWidget* table : {turns_, runs_}) {
        const QSignalBlocker quiet(table);
        table->setSortingEnabled(true);
    }
    views_->setTabText(2, QString("Turns (%1)").arg(turns_->topLevelItemCount()));
    views_->setTabText(3, QString("Runs (%1)").arg(runs_->topLevelItemCount()));
    for (QTreeWidget* table : {results_, turns_, runs_})
        fit_columns(table);

    const int offset = track.empty() ? 0 : view_.utc_offset(track.start_ms);
    if (keep_views) {
        reselect(results_, chosen[0]);
        reselect(turns_, chosen[1]);
        reselect(runs_, chosen[2]);
        graph_->set_unit(unit);
        track_->set_unit(unit);
        graph_->set_clock(offset, zone);
        return;
    }
    graph_->set_clock(offset, zone);
    graph_->show_analysis(&analysis, unit);
    track_->show_analysis(&analysis, unit);
}

void BrowsePage::show_selection(bool move_grid)
{
    const int row = table_->grid_row(browser_.selected_row);
    const QModelIndex current = grid_->currentIndex();
    if (move_grid && row >= 0 && current.row() != row) {
        const QModelIndex index = table_->index(row, std::max(current.column(), 0));
        grid_->setCurrentIndex(index);
        grid_->scrollTo(index);
    }
    // A record left out is marked where it lies, at the record used before it.
    const std::optional<size_t> point = nearest_track_point(s_);
    graph_->mark_point(point);
    track_->mark_point(point);
}

void BrowsePage::show_column_widths()
{
    // Each column as wide as the widest text it can hold, whichever rows it
    // shows: its heading, and each field at its extremes (the row number at
    // the table's last); the reasons are few, the longest of them.
    const BrowserModel& table = browser_;
    const QFontMetrics metrics(grid_->font());
    const QFontMetrics header_metrics(grid_->horizontalHeader()->font());
    const size_t last_row = std::max<size_t>(table.rows(), 2) - 1;
    for (int c = 0; c < table_->columnCount(); ++c) {
        if (c == BrowserTable::kReasonColumn)
            continue;
        const int m = BrowserTable::model_column(c);
        int width = std::max(table.column_width(m), header_metrics.horizontalAdvance(qs(table.cell(0, m))) + 16);
        for (const std::string& cell : table.widest_cells(m, last_row))
            width = std::max(width, metrics.horizontalAdvance(qs(cell)) + 12);
        grid_->setColumnWidth(c, width);
    }
    int why = header_metrics.horizontalAdvance("Why left out") + 16;
    for (LeftOutReason r : kLeftOutReasons)
        why = std::max(why, metrics.horizontalAdvance(qs(left_out_reason_text(r, s_.analysis.track.filter))) + 12);
    grid_->setColumnWidth(BrowserTable::kReasonColumn, why);
}

}  // namespace zr45
