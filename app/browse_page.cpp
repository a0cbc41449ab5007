#include "app/browse_page.h"

#include "log/results.h"
#include "app/browser_table.h"
#include "app/form_binder.h"
#include "app/speed_graph.h"
#include "app/track_view.h"
#include "app/widget_helpers.h"
#include "core/session.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace zr45 {

namespace {

// The results table's columns: those of the results' text but the row.
constexpr int kResultColumns = 4;

QTableWidget* results_table(QWidget* parent)
{
    auto* t = new QTableWidget(0, kResultColumns, parent);
    t->setObjectName("StringGrid_results");
    t->setHorizontalHeaderLabels({"Result", "Value", "Unit", "UTC"});
    t->setToolTip("Double click to select the result's first record");
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(false);
    t->verticalHeader()->hide();
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // All ten results in the page's height, every column in its width.
    t->verticalHeader()->setDefaultSectionSize(19);
    t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    for (int c = 0; c + 1 < kResultColumns; ++c)
        t->horizontalHeader()->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    t->horizontalHeader()->setStretchLastSection(true);
    return t;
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
    split->setSizes({300, 309});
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
    table_ = new BrowserTable(browser_, grid_);
    grid_->setModel(table_);
    views_->addTab(grid_, "Records");

    auto* results_page = new QWidget;
    results_page->setObjectName("TabSheet_results");
    auto* column = new QVBoxLayout(results_page);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(3);
    results_ = results_table(results_page);
    column->addWidget(results_);
    auto* save = new QPushButton("Save graph as PNG...", results_page);
    save->setObjectName("Button_graph_png");
    save->setFixedHeight(24);
    column->addWidget(save, 0, Qt::AlignRight);
    views_->addTab(results_page, "Results");

    show_column_widths();
    show_file();
    QObject::connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, page,
                     [this](const QModelIndex& current) {
                         if (current.isValid())
                             StringGrid1SelectCell(BrowserTable::model_row(current.row()));
                     });
    QObject::connect(grid_, &QTableView::doubleClicked, page,
                     [this, &binder] { binder.run([this] { StringGrid1DblClick(); }); });
    QObject::connect(results_, &QTableWidget::cellDoubleClicked, page,
                     [this](int row, int) { StringGrid_resultsDblClick(row); });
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

void BrowsePage::StringGrid_resultsDblClick(int result)
{
    const std::vector<ResultRow> rows = result_rows(s_.analysis, results_unit(s_));
    if (result < 0 || static_cast<size_t>(result) >= rows.size() || rows[static_cast<size_t>(result)].row == 0)
        return;
    select_record(s_, rows[static_cast<size_t>(result)].row);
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
    // The graph as the page shows it, drawn large enough to post.
    if (graph_->save_png(path))
        s_.log_line("Speed graph saved to " + path.toStdString());
    else
        s_.ui().message_box("Cannot write " + path.toStdString());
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
    const std::vector<ResultRow> rows = result_rows(s_.analysis, unit);
    results_->setRowCount(s_.analysis.track.empty() ? 0 : static_cast<int>(rows.size()));
    for (int r = 0; r < results_->rowCount(); ++r) {
        const ResultRow& row = rows[static_cast<size_t>(r)];
        const std::string cells[kResultColumns] = {row.name, row.value, row.unit, row.time};
        for (int c = 0; c < kResultColumns; ++c) {
            auto* item = new QTableWidgetItem(qs(cells[c]));
            if (c == 1)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            results_->setItem(r, c, item);
        }
    }
    if (results_->rowCount() > 0)
        results_->item(results_->rowCount() - 1, 0)->setToolTip(qs(left_out_text(s_.analysis.track)));
    graph_->show_analysis(&s_.analysis, unit);
    track_->show_analysis(&s_.analysis, unit);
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
}

}  // namespace zr45
