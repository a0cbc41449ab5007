#pragma once
// The "Logbook" page: the kept sessions as a table over the whole page
// (start in the rider's clock with its zone, duration, distance and each
// speed result in the rider's unit, where its speeds come from and its
// logger), newest first or sorted by a click on a
// heading (the largest first, a second click turns the order round), with the
// personal bests in a row of their own on top and marked where they were run.
// The unit and clock boxes below it are the window's. A double click (or
// Enter) opens a session on the "Browse" page; "Remove" (after a question
// naming the sessions) and "Export..." act on the selected sessions.
#include "logbook/logbook_ops.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QTableWidget;
class QWidget;

namespace zr45 {

class FormBinder;
class Session;
class ViewChoices;

class LogbookPage {
public:
    // Builds the page into page for the logbook file at logbook; show_browse
    // brings the "Browse" page forward.
    LogbookPage(QWidget* page, FormBinder& binder, ViewChoices& view, const std::string& logbook,
                std::function<void()> show_browse);

    // Reads the logbook again and shows it.
    void refresh();

    // The handlers: a double click on a row (or Enter on it), a click on a
    // heading, the buttons.
    void StringGrid_logbookDblClick(int row);
    void HeadingClick(int column);
    void Button_logbook_removeClick();
    void Button_logbook_exportClick();

private:
    // Fills the table from view_, the rows of the sessions keep selected.
    void show_rows(const std::vector<int64_t>& keep);
    // Each column as wide as its cells and its heading in the bold font the
    // header shows over a selection, the room left spread over them all.
    void size_columns();
    void spread_columns();
    // The session shown in a row (from 1, under the bests); none for others.
    const KeptSession* session_at(int row) const;
    // The sessions of the selected rows, top to bottom.
    std::vector<const KeptSession*> selected() const;
    std::vector<int64_t> selected_ids() const;
    // The value a column sorts by.
    double sort_key(const KeptSession& k, int column) const;
    // A session's start in the chosen clock, with its zone.
    QString start_text(const KeptSession& k) const;

    Session& s_;
    FormBinder& binder_;
    ViewChoices& view_choices_;
    const std::string& logbook_;
    std::function<void()> show_browse_;
    QWidget* page_;
    QTableWidget* table_;
    LogbookView view_;
    std::vector<size_t> shown_;  // the sessions in the order of the rows after the bests row
    std::vector<int> widths_;    // each column's own width, before the room is spread
    std::vector<int> headings_;  // each column's heading's width: the least the last columns give way to
    int sort_column_ = 1;        // newest first
    bool ascending_ = false;
};

}  // namespace zr45
