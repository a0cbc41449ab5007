#include "app/browse_page.h"

#include "app/browser_table.h"
#include "app/form_binder.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "app/widget_helpers.h"
#include "core/session.h"
#include "log/browse.h"
#include "log/output_file.h"
#include "log/results.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

#include <algorithm>

namespace zr45 {

namespace {

// A table of rows that each stand for a stretch of the track: the results
// (the best five of each folded under the best one) and the turns. A row
// keeps its stretch's first and last point and the browser row of its first
// record.
constexpr int kFirstPoint = Qt::UserRole, kLastPoint = Qt::UserRole + 1, kBrowserRow = Qt::UserRole + 2;

QTreeWidget* stretch_table(QWidget* parent, const char* name, const QStringList& headings, const char* tip)
{
    auto* t = new QTreeWidget(parent);
    t->setObjectName(name);
    t->setColumnCount(static_cast<int>(headings.size()));
    t->setHeaderLabels(headings);
    t->setToolTip(tip);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    t->setUniformRowHeights(true);
    t->setIndentation(12);
    t->setExpandsOnDoubleClick(false);  // a double click selects the first record
    t->header()->setStretchLastSection(true);
    return t;
}

QTreeWidgetItem* stretch_row(const QStringList& cells, std::optional<PointRange> stretch, size_t browser_row)
{
    auto* item = new QTreeWidgetItem(cells);
    // Numbers to the right, words and times to the left.
    for (int c = 1; c < item->columnCount(); ++c) {
        bool number = false;
        cells[c].toDouble(&number);
        if (number || cells[c] == "-")
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    if (stretch) {
        item->setData(0, kFirstPoint, qulonglong(stretch->first));
        item->setData(0, kLastPoint, qulonglong(stretch->last));
    }
    item->setData(0, kBrowserRow, qulonglong(browser_row));
    return item;
}

// Each column as wide as its widest text, folded rows included; the last
// takes the rest.
void fit_columns(QTreeWidget* t)
{
    const QFontMetrics m(t->font());
    for (int c = 0; c + 1 < t->columnCount(); ++c) {
        int width = QFontMetrics(t->header()->font()).horizontalAdvance(t->headerItem()->text(c));
        for (QTreeWidgetItemIterator it(t); *it; ++it) {
            const int depth = (*it)->parent() ? 1 : 0;
            width = std::max(width, m.horizontalAdvance((*it)->text(c)) + (c == 0 ? depth * t->indentation() : 0));
        }
        t->setColumnWidth(c, width + (c == 0 && t->rootIsDecorated() ? t->indentation() : 0) + 10);
    }
}

}  // namespace

BrowsePage::BrowsePage(QWidget* page, FormBinder& binder)
    : s_(binder.session()), browser_(s_.browser), page_(page)
{
    // The file's name over the records and their results on the left, the
    // graph over the track on the right; the user may move the borders, and a
    // larger window gives its room to all three.
    auto* column_of_page = new QVBoxLayout(page);
    column_of_page->setContentsMargins(4, 2, 4, 4);
    column_of_page->setSpacing(2);
    file_ = new QLabel(page);
    file_->setObjectName("Label_browse_file");
    column_of_page->addWidget(file_);
    auto* split = new QSplitter(Qt::Horizontal, page);
    split->setObjectName("Splitter_browse");
    split->setChildrenCollapsible(false);
    column_of_page->addWidget(split, 1);
    views_ = new QTabWidget(split);
    views_->setObjectName("PageControl_browse");
    auto* drawings = new QSplitter(Qt::Vertical, split);
    drawings->setChildrenCollapsible(false);
    graph_ = new SpeedGraph(drawings);
    graph_->setObjectName("SpeedGraph");
    track_ = new TrackView(drawings);
    track_->setObjectName("TrackView");
    // The results' four columns fit the left side at the usual size.
    split->setSizes({322, 287});
    drawings->setSizes({104, 152});
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 1);
    drawings->setStretchFactor(0, 2);
    drawings->setStretchFactor(1, 3);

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
    results_ = stretch_table(results_page, "StringGrid_results", {"Result", "Value", "Unit", "UTC"},
                             "Select a result to see its stretch; double click to select its first record");
    column->addWidget(results_);
    auto* save = new QPushButton("Save graph as PNG...", results_page);
    save->setObjectName("Button_graph_png");
    save->setFixedHeight(24);
    column->addWidget(save, 0, Qt::AlignRight);
    views_->addTab(results_page, "Results");
    turns_ = stretch_table(nullptr, "StringGrid_turns", {}, "Select a turn to see it; double click to select its first record");
    turns_->setRootIsDecorated(false);
    views_->addTab(turns_, "Turns");

    show_column_widths();
    show_file();
    QObject::connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, page,
                     [this](const QModelIndex& current) {
                         if (current.isValid())
                             StringGrid1SelectCell(BrowserTable::model_row(current.row()));
                     });
    QObject::connect(grid_, &QTableView::doubleClicked, page,
                     [this, &binder] { binder.run([this] { StringGrid1DblClick(); }); });
    for (QTreeWidget* table : {results_, turns_}) {
        QObject::connect(table, &QTreeWidget::currentItemChanged, page,
                         [this](QTreeWidgetItem* item) { StretchSelect(item); });
        QObject::connect(table, &QTreeWidget::itemDoubleClicked, page,
                         [this](QTreeWidgetItem* item) { StretchDblClick(item); });
    }
    QObject::connect(save, &QPushButton::clicked, page, [this] { Button_graph_pngClick(); });
    graph_->on_point_clicked = [this](size_t point) { SpeedGraphClick(point); };
    track_->on_point_clicked = [this](size_t point) { TrackViewClick(point); };
    // Either view zoomed or moved, the other shows the same time.
    graph_->on_span_changed = [this](TimeSpan span) { track_->show_span(span); };
    track_->on_span_changed = [this](TimeSpan span) { graph_->show_span(span); };
    show_results();
}

void BrowsePage::StringGrid1SelectCell(size_t row)
{
    select_record(s_, row);
    show_selection(false);
}

void BrowsePage::StringGrid1DblClick() { open_record_on_map(s_); }

void BrowsePage::StretchSelect(QTreeWidgetItem* item)
{
    if (!item || !item->data(0, kFirstPoint).isValid() || s_.analysis.track.empty()) {
        graph_->highlight(std::nullopt);
        track_->highlight(std::nullopt);
        return;
    }
    const PointRange stretch{item->data(0, kFirstPoint).toULongLong(), item->data(0, kLastPoint).toULongLong()};
    const SpeedTrack& track = s_.analysis.track;
    if (stretch.last >= track.points.size())
        return;
    graph_->highlight(stretch);
    track_->highlight(stretch);
    // A stretch outside the time shown comes into the middle of it, the
    // zoom kept unless the stretch is longer.
    const TimeSpan shown = *graph_->shown_span();
    const double t0 = track.points[stretch.first].t, t1 = track.points[stretch.last].t;
    if (t0 < shown.t0 || t1 > shown.t1) {
        const double length = std::max(shown.length(), (t1 - t0) * 1.5);
        graph_->show_span({(t0 + t1 - length) / 2, (t0 + t1 + length) / 2});
        track_->show_span(*graph_->shown_span());
    }
    // The records table shows where it starts, the selection kept.
    const size_t row = item->data(0, kBrowserRow).toULongLong();
    if (row >= 1 && row <= static_cast<size_t>(table_->rowCount()))
        grid_->scrollTo(table_->index(static_cast<int>(row - 1), 0), QAbstractItemView::PositionAtCenter);
}

void BrowsePage::StretchDblClick(QTreeWidgetItem* item)
{
    const size_t row = item ? item->data(0, kBrowserRow).toULongLong() : 0;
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

void BrowsePage::Button_graph_pngClick()
{
    const std::string log = s_.form.Edit_Filename;
    const QString proposed = log.empty() ? QString("speed.png")
                                         : QFileInfo(qs(log)).path() + "/" + QFileInfo(qs(log)).completeBaseName() +
                                               "_speed.png";
    const QString path =
        QFileDialog::getSaveFileName(page_, "Save the speed graph", proposed, "PNG pictures (*.png)");
    if (path.isEmpty())
        return;
    // The graph as the page shows it, drawn large enough to post; the dialog
    // asked before a file there is replaced.
    const QByteArray png = graph_->png();
    const std::string name = path.toStdString();
    if (const std::string failure = write_whole_file(name, png.toStdString()); failure.empty())
        s_.log_line("Speed graph saved to " + name);
    else
        s_.ui().message_box(failure);
}

void BrowsePage::show_changes()
{
    if (table_->refresh()) {
        show_column_widths();
        analyse_browser_records(s_);
        shown_unit_.reset();
        show_file();
    }
    if (shown_unit_ != results_unit(s_))
        show_results();
    show_selection(false);
}

void BrowsePage::show_file()
{
    // The file the records came from, by name; the whole path in its tip.
    const std::string& path = browser_.loaded_path;
    if (browser_.row_counter() == 0 || path.empty()) {
        file_->setText("No log loaded");
        file_->setToolTip({});
        return;
    }
    file_->setText(QString("File: %1, %2 records").arg(QFileInfo(qs(path)).fileName()).arg(browser_.row_counter()));
    file_->setToolTip(qs(path));
}

void BrowsePage::show_results()
{
    const SpeedUnit unit = results_unit(s_);
    shown_unit_ = unit;
    const SpeedAnalysis& analysis = s_.analysis;
    results_->clear();
    turns_->clear();
    if (!analysis.track.empty()) {
        // Each result's best, with the next ones folded under it.
        QTreeWidgetItem* best = nullptr;
        for (const ResultRow& row : result_rows(analysis, unit, true)) {
            std::optional<PointRange> stretch;
            if (row.run)
                stretch = PointRange{row.run->first, row.run->last};
            const QString name = row.rank > 1 ? QString("#%1").arg(row.rank) : qs(row.name);
            QTreeWidgetItem* item = stretch_row({name, qs(row.value), qs(row.unit), qs(row.time)}, stretch, row.row);
            if (row.rank > 1 && best) {
                best->addChild(item);
                continue;
            }
            results_->addTopLevelItem(item);
            best = row.rank == 1 ? item : nullptr;
        }
        // What was left out, by reason.
        QTreeWidgetItem* left_out = results_->topLevelItem(results_->topLevelItemCount() - 1);
        left_out->setToolTip(0, qs(left_out_text(analysis.track)));
        for (const ResultRow& row : left_out_rows(analysis.track))
            if (row.value != "0")
                left_out->addChild(stretch_row({qs(row.name.substr(row.name.find(": ") + 2)), qs(row.value), qs(row.unit), {}},
                                               std::nullopt, 0));

        const QString speed = QString(" (%1)").arg(speed_unit_text(unit));
        turns_->setHeaderLabels({"Start", "Entry" + speed, "Minimum" + speed, "Exit" + speed, "Kept %", "Alpha 500" + speed});
        for (const TurnRow& row : turn_rows(analysis, unit)) {
            const Turn& turn = analysis.turns[row.turn];
            turns_->addTopLevelItem(stretch_row({qs(row.time), qs(row.entry), qs(row.minimum), qs(row.exit), qs(row.kept), qs(row.alpha)},
                                                PointRange{turn.first, turn.last}, row.row));
        }
    }
    fit_columns(results_);
    fit_columns(turns_);
    graph_->show_analysis(&analysis, unit);
    track_->show_analysis(&analysis, unit);
}

void BrowsePage::show_selection(bool move_grid)
{
    const size_t row = browser_.selected_row;
    const QModelIndex current = grid_->currentIndex();
    if (move_grid && row >= 1 && row <= static_cast<size_t>(table_->rowCount()) &&
        (!current.isValid() || BrowserTable::model_row(current.row()) != row)) {
        const QModelIndex index = table_->index(static_cast<int>(row - 1), std::max(current.column(), 0));
        grid_->setCurrentIndex(index);
        grid_->scrollTo(index);
    }
    const std::optional<size_t> point = selected_track_point(s_);
    graph_->mark_point(point);
    track_->mark_point(point);
}

void BrowsePage::show_column_widths()
{
    // The table's widths are a minimum; a column is widened to its heading and
    // the first rows, so that what it holds shows in this window's font.
    const BrowserModel& table = browser_;
    const QFontMetrics metrics(grid_->font());
    const QFontMetrics header_metrics(grid_->horizontalHeader()->font());
    const size_t sample_end = std::min<size_t>(table.rows(), 33);
    for (int c = 0; c < table.columns(); ++c) {
        int width = std::max(table.column_width(c), header_metrics.horizontalAdvance(qs(table.cell(0, c))) + 16);
        for (size_t row = 1; row < sample_end; ++row)
            width = std::max(width, metrics.horizontalAdvance(qs(table.cell(row, c))) + 12);
        grid_->setColumnWidth(c, width);
    }
    // The reasons are few: the column fits the longest of them.
    int why = header_metrics.horizontalAdvance("Why left out") + 16;
    for (LeftOutReason r : {LeftOutReason::InvalidTime, LeftOutReason::NoFix, LeftOutReason::TimeBackwards,
                            LeftOutReason::Hdop, LeftOutReason::Satellites, LeftOutReason::SpeedSpike})
        why = std::max(why, metrics.horizontalAdvance(qs(left_out_reason_text(r, s_.analysis.track.filter))) + 12);
    grid_->setColumnWidth(table_->reason_column(), why);
}

}  // namespace zr45
