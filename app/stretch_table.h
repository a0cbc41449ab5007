#pragma once
// The "Browse" page's tables of rows that each stand for stretches of the
// track: the results (the best five of each folded under the best one, the
// five of 5 x 10 s under their mean), the turns and the runs. A row keeps its
// stretches' first and last points and the browser row of its first record;
// a row of what was left out keeps its reason. The turns and the runs sort by
// a click on a heading: by time at first, a column of numbers the largest
// first on its first click, each by its value rather than its text.
#include "app/analysis_view.h"

#include <QStringList>

#include <limits>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zr45 {

// The data of a row, in its first column.
constexpr int kBrowserRowRole = Qt::UserRole + 1, kReasonRole = Qt::UserRole + 2;

// The sort key of a cell without a value ("-"): below every value.
constexpr double kNoValue = -std::numeric_limits<double>::infinity();

QTreeWidget* stretch_table(const char* name, const char* tip);
QTreeWidget* sortable_table(const char* name, const char* tip);
// The headings of a sortable table: the columns after the first hold numbers.
void set_headings(QTreeWidget* t, const QStringList& headings);
// A row: its cells, its stretches, the browser row of its first record, and
// the value each column sorts by.
QTreeWidgetItem* stretch_row(const QStringList& cells, const std::vector<PointRange>& stretches, size_t browser_row,
                             std::vector<double> keys = {});
std::vector<PointRange> stretches_of(const QTreeWidgetItem* item);
// Each column as wide as its widest text, folded rows included; a last
// column that stretches takes the rest.
void fit_columns(QTreeWidget* t);
// The stretches of the selected row (none without one), and that row
// selected again once the table is filled anew, without telling anyone.
std::vector<PointRange> selected_stretches(const QTreeWidget* t);
void reselect(QTreeWidget* t, const std::vector<PointRange>& stretches);

}  // namespace zr45
