#pragma once
// The "Browse" page's three tables of a session's stretches: its results
// (each result's best with the next ones folded under it, the five of
// 5 x 10 s under their mean, what was left out by reason), its turns and its
// runs, in the rider's unit and clock. One row is selected at a time, in
// whichever table; selecting a row, or Enter on it, shows its stretches; a
// click on a reason steps through its records; a double click selects a
// row's first record. Shown again, in another unit or clock, the tables keep
// the selected row and the results that were unfolded.
#include "app/analysis_view.h"

#include <functional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace zr45 {

class ViewChoices;

class ResultsTables {
public:
    explicit ResultsTables(const ViewChoices& view);

    QTreeWidget* results() const { return results_; }
    QTreeWidget* turns() const { return turns_; }
    QTreeWidget* runs() const { return runs_; }

    // Fills the tables with the analysis; the same analysis again (in another
    // unit or clock) keeps the selected row. Results unfolded stay so.
    void show(const SpeedAnalysis& analysis, bool same_analysis);

    // The selected row's stretches and the browser row of its first record;
    // none for none selected.
    std::function<void(const std::vector<PointRange>& stretches, size_t browser_row)> on_stretches;
    // A click on a reason records were left out for.
    std::function<void(LeftOutReason reason)> on_reason;
    // A double click on a row: the browser row of its first record.
    std::function<void(size_t browser_row)> on_first_record;

private:
    void selection_changed(QTreeWidget* table);
    // Enter on a table: its current row selected, its stretches shown again.
    void enter(QTreeWidget* table);
    void fill_results(const SpeedAnalysis& analysis);
    void fill_turns_and_runs(const SpeedAnalysis& analysis);
    QString time_of(const SpeedTrack& track, size_t point) const;

    const ViewChoices& view_;
    QTreeWidget* results_;
    QTreeWidget* turns_;
    QTreeWidget* runs_;
};

}  // namespace zr45
