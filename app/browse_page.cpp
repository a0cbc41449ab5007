#include "app/browse_page.h"

#include "app/browser_table.h"
#include "app/form_binder.h"
#include "app/widget_helpers.h"
#include "core/session.h"

#include <QHeaderView>
#include <QTableView>

#include <algorithm>

namespace zr45 {

BrowsePage::BrowsePage(QWidget* page, FormBinder& binder) : s_(binder.session()), browser_(s_.browser)
{
    grid_ = new QTableView(page);
    grid_->setObjectName("StringGrid1");
    grid_->setGeometry(4, 4, 609, 276);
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
    show_column_widths();
    QObject::connect(grid_->selectionModel(), &QItemSelectionModel::currentRowChanged, page,
                     [this](const QModelIndex& current) {
                         if (current.isValid())
                             StringGrid1SelectCell(BrowserTable::model_row(current.row()));
                     });
    QObject::connect(grid_, &QTableView::doubleClicked, page,
                     [this, &binder] { binder.run([this] { StringGrid1DblClick(); }); });
}

void BrowsePage::StringGrid1SelectCell(size_t row) { select_record(s_, row); }

void BrowsePage::StringGrid1DblClick() { open_record_on_map(s_); }

void BrowsePage::show_changes()
{
    if (table_->refresh())
        show_column_widths();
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
