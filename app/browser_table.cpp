/*
 * Shows the core's BrowserModel as a Qt table by mapping each grid row to a model row in the range
 * [first_, end_). Model row 0 holds the headings, so it is kept out of the rows and used as the
 * horizontal header. An extra grid column at kReasonColumn holds why the SpeedTrack left a record
 * out. A Shape snapshot of the model lets refresh tell whether anything changed and reset the grid
 * only then. show_rows narrows the range to one session of the log.
 */
#include "app/browser_table.h"

#include "analysis/speed_track.h"
#include "model/browser.h"

#include <algorithm>

namespace zr45 {

BrowserTable::BrowserTable(const BrowserModel& model, const SpeedTrack& track, QObject* parent)
    : QAbstractTableModel(parent), model_(model), track_(track), shown_(shape()), end_(model.rows())
{
}

BrowserTable::Shape BrowserTable::shape() const
{
    // The snapshot mixes counts, a byte sum, the first heading, the path and the generation, so a
    // reload that keeps the row count still differs from the last one.
    return {model_.rows(), model_.columns(), model_.row_counter(), model_.byte_sum(), model_.loaded_size,
            model_.cell(0, 0), model_.loaded_path, model_.from_logbook, model_.generation()};
}

int BrowserTable::grid_row(size_t model_row) const
{
    // The inverse of model_row: with rows 10 to 20 shown, model row 12 gives grid row 2, and model
    // row 20 gives -1.
    return model_row >= first_ && model_row < end_ ? static_cast<int>(model_row - first_) : -1;
}

int BrowserTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(end_ - first_);
}

int BrowserTable::columnCount(const QModelIndex& parent) const
{
    // The extra column is added only when the model has columns, so an empty model shows no reason
    // column alone.
    return parent.isValid() || shown_.columns == 0 ? 0 : shown_.columns + 1;
}

QVariant BrowserTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    const size_t row = model_row(index.row());
    if (index.column() == kReasonColumn)
        return QString::fromStdString(left_out_reason_text(track_.reason_at_row(row), track_.filter));
    return QString::fromStdString(model_.cell(row, model_column(index.column())));
}

QVariant BrowserTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == kReasonColumn ? QString("Why left out")
                                        : QString::fromStdString(model_.cell(0, model_column(section)));
    // The vertical header gives the model's row number, so row numbers stay the file's own after
    // show_rows narrows the range.
    return qulonglong(model_row(section));
}

bool BrowserTable::refresh()
{
    const Shape now = shape();
    // An unchanged shape leaves the grid alone, so a repeated refresh costs no reset.
    if (now == shown_)
        return false;
    beginResetModel();
    shown_ = now;
    // A change drops any narrowing: all rows from 1, past the heading row, are shown again.
    first_ = 1;
    end_ = model_.rows();
    endResetModel();
    return true;
}

void BrowserTable::show_rows(size_t first, size_t end)
{
    if (first == first_ && end == end_)
        return;
    beginResetModel();
    first_ = first;
    // An end below first is raised to first, giving an empty range: show_rows(5, 3) shows no rows.
    end_ = std::max(first, end);
    endResetModel();
}

}  // namespace zr45
