/*
 * Builds the tree widgets of the browse tables and the rows they hold. Each row keeps its
 * stretches as a flat list of first and last points, plus its browser row, in its first column's
 * data, and it sorts by numeric keys rather than by text. stretch_table sets up a read-only,
 * single-selection tree, and sortable_table turns it into a flat table sorted by its first column.
 * fit_columns sizes the columns to their text. selected_stretches and reselect let a caller keep
 * the selection across a refill by comparing stretch lists.
 */
#include "app/stretch_table.h"

#include <QHeaderView>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>

namespace zr45 {

namespace {

// The role under which stretch_row stores the flattened point pairs and stretches_of reads them
// back; kBrowserRowRole and kReasonRole take the next two roles.
constexpr int kStretchesRole = Qt::UserRole;

// A row compares by its key for the sort column when both rows have one, and falls back to Qt's
// text comparison otherwise. For example, keys 12.5 and 9.8 put 9.8 first, while their texts would
// put "12.5" first.
class StretchItem final : public QTreeWidgetItem {
public:
    StretchItem(const QStringList& cells, std::vector<double> keys) : QTreeWidgetItem(cells), keys_(std::move(keys)) {}
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int c = treeWidget() ? treeWidget()->sortColumn() : 0;
        // The other row may be a plain QTreeWidgetItem without keys, which also sends the
        // comparison to the text fallback.
        const auto* o = dynamic_cast<const StretchItem*>(&other);
        if (!o || c < 0 || static_cast<size_t>(c) >= keys_.size() || static_cast<size_t>(c) >= o->keys_.size())
            return QTreeWidgetItem::operator<(other);
        return keys_[static_cast<size_t>(c)] < o->keys_[static_cast<size_t>(c)];
    }

private:
    std::vector<double> keys_;
};

}  // namespace

QTreeWidget* stretch_table(const char* name, const char* tip)
{
    auto* t = new QTreeWidget;
    t->setObjectName(name);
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

QTreeWidget* sortable_table(const char* name, const char* tip)
{
    QTreeWidget* t = stretch_table(name, tip);
    // Sortable tables are flat, so no expand decoration is drawn.
    t->setRootIsDecorated(false);
    // Every column as wide as its widest cell, each number under its heading:
    // a last column stretched to the right edge would part its numbers from it.
    t->header()->setStretchLastSection(false);
    // The indicator is set before sorting is enabled, so the first sort runs ascending on column
    // 0.
    t->header()->setSortIndicator(0, Qt::AscendingOrder);
    t->setSortingEnabled(true);
    return t;
}

void set_headings(QTreeWidget* t, const QStringList& headings)
{
    t->setColumnCount(static_cast<int>(headings.size()));
    t->setHeaderLabels(headings);
    // The columns after the first hold numbers, right-aligned as their headings.
    for (int c = 1; c < headings.size(); ++c) {
        // A number column sorts largest first on its first click; column 0 keeps Qt's ascending
        // default.
        t->headerItem()->setData(c, Qt::InitialSortOrderRole, Qt::DescendingOrder);
        t->headerItem()->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
}

QTreeWidgetItem* stretch_row(const QStringList& cells, const std::vector<PointRange>& stretches, size_t browser_row,
                             std::vector<double> keys)
{
    auto* item = new StretchItem(cells, std::move(keys));
    // Numbers to the right, words and times to the left.
    for (int c = 1; c < item->columnCount(); ++c) {
        bool number = false;
        cells[c].toDouble(&number);
        if (number || cells[c] == "-")
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
    }
    // Stretches are flattened to first0, last0, first1, last1, and so on, as qulonglong values
    // that a QVariant can hold.
    QVariantList points;
    for (const PointRange& stretch : stretches)
        points << qulonglong(stretch.first) << qulonglong(stretch.last);
    item->setData(0, kStretchesRole, points);
    item->setData(0, kBrowserRowRole, qulonglong(browser_row));
    return item;
}

std::vector<PointRange> stretches_of(const QTreeWidgetItem* item)
{
    std::vector<PointRange> stretches;
    if (!item)
        return stretches;
    const QVariantList points = item->data(0, kStretchesRole).toList();
    // Pairs are read two entries at a time, and a trailing odd entry is dropped: five entries give
    // two stretches.
    for (qsizetype k = 0; k + 1 < points.size(); k += 2)
        stretches.push_back({points[k].toULongLong(), points[k + 1].toULongLong()});
    return stretches;
}

void fit_columns(QTreeWidget* t)
{
    const QFontMetrics m(t->font());
    // Room for the sort arrow beside a heading.
    const int arrow = t->isSortingEnabled() ? 16 : 0;
    // When the last column stretches, the header sizes it and it is not fitted here.
    const int fitted = t->header()->stretchLastSection() ? t->columnCount() - 1 : t->columnCount();
    for (int c = 0; c < fitted; ++c) {
        int width = QFontMetrics(t->header()->font()).horizontalAdvance(t->headerItem()->text(c)) + arrow;
        for (QTreeWidgetItemIterator it(t); *it; ++it) {
            // A folded row sits one indentation deeper in column 0; depth is only ever counted as
            // 0 or 1.
            const int depth = (*it)->parent() ? 1 : 0;
            width = std::max(width, m.horizontalAdvance((*it)->text(c)) + (c == 0 ? depth * t->indentation() : 0));
        }
        // Example: a 50 px heading plus a 16 px arrow gives 66, and an 80 px widest cell wins.
        // Adding the 10 px margin sets 90, with one more indentation in column 0 when the root is
        // decorated.
        t->setColumnWidth(c, width + (c == 0 && t->rootIsDecorated() ? t->indentation() : 0) + 10);
    }
}

std::vector<PointRange> selected_stretches(const QTreeWidget* t)
{
    const QList<QTreeWidgetItem*> selected = t->selectedItems();
    // Only the first selected item counts; single selection leaves at most one.
    return selected.isEmpty() ? std::vector<PointRange>{} : stretches_of(selected.front());
}

void reselect(QTreeWidget* t, const std::vector<PointRange>& stretches)
{
    if (stretches.empty())
        return;
    // The blocker keeps the selection signals from firing, so a refill is not taken for the user's
    // choice.
    const QSignalBlocker quiet(t);
    for (QTreeWidgetItemIterator it(t); *it; ++it)
        if (stretches_of(*it) == stretches) {
            t->setCurrentItem(*it);
            return;
        }
}

}  // namespace zr45
