#include "app/browser_table.h"

#include "analysis/speed_track.h"
#include "model/browser.h"

namespace zr45 {

BrowserTable::BrowserTable(const BrowserModel& model, const SpeedTrack& track, QObject* parent)
    : QAbstractTableModel(parent), model_(model), track_(track), shown_(shape())
{
}

BrowserTable::Shape BrowserTable::shape() const
{
    return {model_.rows(), model_.columns(), model_.row_counter(), model_.byte_sum(), model_.loaded_size,
            model_.cell(0, 0), model_.loaded_path};
}

int BrowserTable::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(shown_.rows > 0 ? shown_.rows - 1 : 0);
}

int BrowserTable::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() || shown_.columns == 0 ? 0 : shown_.columns + 1;
}

QVariant BrowserTable::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    if (index.column() == reason_column()) {
        return QString::fromStdString(left_out_reason_text(track_.reason_at_row(model_row(index.row())), track_.filter));
    }
    return QString::fromStdString(model_.cell(model_row(index.row()), index.column()));
}

QVariant BrowserTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section == reason_column() ? QString("Why left out") : QString::fromStdString(model_.cell(0, section));
    return section + 1;
}

bool BrowserTable::refresh()
{
    const Shape now = shape();
    if (now == shown_)
        return false;
    beginResetModel();
    shown_ = now;
    endResetModel();
    return true;
}

}  // namespace zr45
