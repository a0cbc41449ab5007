#pragma once
// The "Browse" page: the record browser's table in a grid, its columns wide
// enough for what they hold. Selecting a row selects its record; a double
// click opens its point on the map.
#include <cstddef>

class QTableView;
class QWidget;

namespace zr45 {

class BrowserModel;
class BrowserTable;
class FormBinder;
class Session;

class BrowsePage {
public:
    // Builds the grid into page; the map operation runs through binder.
    BrowsePage(QWidget* page, FormBinder& binder);

    // Shows the record browser's table again when it changed since the last look.
    void show_changes();

    // The grid's handlers: a row became the current one; a double click.
    void StringGrid1SelectCell(size_t row);
    void StringGrid1DblClick();

private:
    void show_column_widths();

    Session& s_;
    const BrowserModel& browser_;
    QTableView* grid_;
    BrowserTable* table_;
};

}  // namespace zr45
