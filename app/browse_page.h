#pragma once
// The "Browse" page: the record browser's table in a grid, its columns wide
// enough for what they hold. Selecting a row selects its record; a double
// click opens its point on the map.
class QTableView;
class QWidget;

namespace zr45 {

class BrowserTable;
class FormBinder;

class BrowsePage {
public:
    // Builds the grid into page; the map operation runs through binder.
    BrowsePage(QWidget* page, FormBinder& binder);

    // Shows the record browser's table again when it changed since the last look.
    void show_changes();

private:
    void show_column_widths();

    QTableView* grid_;
    BrowserTable* table_;
};

}  // namespace zr45
