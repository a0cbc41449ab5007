#pragma once
// The "Logbook" page: the kept sessions as a table (start, duration,
// distance, records and each speed result in the device's unit), newest
// first or sorted by a click on a heading, with the personal bests in a row
// of their own on top and marked where they were run. A double click opens a
// session on the "Browse" page; "Remove" and "Export..." act on the selected
// sessions.
#include "logbook/logbook_ops.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTableWidget;
class QWidget;

namespace zr45 {

class FormBinder;
class Session;

class LogbookPage {
public:
    // Builds the page into page for the logbook file at logbook; show_browse
    // brings the "Browse" page forward.
    LogbookPage(QWidget* page, FormBinder& binder, const std::string& logbook, std::function<void()> show_browse);

    // Reads the logbook again and shows it.
    void refresh();

    // The handlers: a double click on a row, a click on a heading, the buttons.
    void StringGrid_logbookDblClick(int row);
    void HeadingClick(int column);
    void Button_logbook_removeClick();
    void Button_logbook_exportClick();

private:
    void show_rows();
    // The ids of the selected session rows.
    std::vector<int64_t> selected_ids() const;
    // The value a column sorts by.
    double sort_key(const KeptSession& k, int column) const;

    Session& s_;
    FormBinder& binder_;
    const std::string& logbook_;
    std::function<void()> show_browse_;
    QWidget* page_;
    QTableWidget* table_;
    LogbookView view_;
    std::vector<size_t> shown_;  // the sessions in the order of the rows after the bests row
    int sort_column_ = 1;        // newest first
    bool ascending_ = false;
};

}  // namespace zr45
