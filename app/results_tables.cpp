/*
 * Builds the three Browse tables, fills them from an analysis and turns the rider's actions into
 * callbacks. The constructor wires each table's selection, click, double click and Enter to
 * selection_changed, on_reason, on_first_record and enter. selection_changed keeps a single
 * selected row across the tables and reports its stretches through on_stretches. show saves the
 * selection and the unfolded results, clears the tables, refills them through fill_results and
 * fill_turns_and_runs, then restores both. Each row carries its browser row and, for reasons, its
 * reason in item data roles that these handlers read back.
 */
#include "app/results_tables.h"

#include "app/stretch_table.h"
#include "app/view_choices.h"
#include "app/widget_helpers.h"

#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>

namespace zr45 {

namespace {

PointRange points_of(const SpeedRun& run) { return {run.first, run.last}; }

// A cell's value to sort by; none for a cell without one ("-").
double value_of(const std::string& text)
{
    // A failed conversion, as for "-", sets number to false, and the cell sorts as kNoValue.
    bool number = false;
    const double v = qs(text).toDouble(&number);
    return number ? v : kNoValue;
}

}  // namespace

ResultsTables::ResultsTables(const ViewChoices& view)
    : view_(view),
      results_(stretch_table("StringGrid_results",
                             "Select a result to see its stretch, a reason to step through its records; double click "
                             "to select the first record")),
      turns_(sortable_table("StringGrid_turns", "Select a turn to see it; double click to select its first record")),
      runs_(sortable_table("StringGrid_runs", "Select a run to see it; double click to select its first record"))
{
    // The selection, not the current row: a table given the focus makes its
    // first row current, which the rider did not choose.
    for (QTreeWidget* table : {results_, turns_, runs_}) {
        QObject::connect(table, &QTreeWidget::itemSelectionChanged, table, [this, table] { selection_changed(table); });
        QObject::connect(table, &QTreeWidget::itemClicked, table, [this](QTreeWidgetItem* item) {
            // Only rows carrying kReasonRole, the left-out reason rows, report a click.
            if (item && item->data(0, kReasonRole).isValid() && on_reason)
                on_reason(static_cast<LeftOutReason>(item->data(0, kReasonRole).toInt()));
        });
        QObject::connect(table, &QTreeWidget::itemDoubleClicked, table, [this](QTreeWidgetItem* item) {
            // A row without the role reads as 0, as do reason rows, which are made with 0; row 0
            // is ignored.
            const size_t row = item ? item->data(0, kBrowserRowRole).toULongLong() : 0;
            if (row != 0 && on_first_record)
                on_first_record(row);
        });
        on_enter(table, [this, table] { enter(table); });
    }
}

void ResultsTables::selection_changed(QTreeWidget* table)
{
    const QList<QTreeWidgetItem*> selected = table->selectedItems();
    // One row is chosen at a time, in whichever table.
    for (QTreeWidget* other : {results_, turns_, runs_})
        if (other != table && !selected.isEmpty()) {
            // Blocked so that the other table's own selection_changed does not report an empty
            // selection after this one.
            const QSignalBlocker quiet(other);
            other->clearSelection();
        }
    // Only the first selected item counts. With none, on_stretches gets stretches_of(nullptr) and
    // row 0.
    QTreeWidgetItem* item = selected.isEmpty() ? nullptr : selected.front();
    if (on_stretches)
        on_stretches(stretches_of(item), item ? item->data(0, kBrowserRowRole).toULongLong() : 0);
}

void ResultsTables::enter(QTreeWidget* table)
{
    QTreeWidgetItem* item = table->currentItem();
    if (!item)
        return;
    // Selecting fires itemSelectionChanged and so selection_changed. An already selected row fires
    // nothing, so it is reported directly.
    if (!item->isSelected())
        item->setSelected(true);  // which shows it
    else
        selection_changed(table);
}

QString ResultsTables::time_of(const SpeedTrack& track, size_t point) const
{
    return view_.time_text(track.clock_ms(track.points[point].t));
}

void ResultsTables::show(const SpeedAnalysis& analysis, bool same_analysis)
{
    // Captured before clear discards the items. Results are matched back by their first column's
    // text, and selections by point ranges.
    const std::vector<PointRange> chosen[] = {selected_stretches(results_), selected_stretches(turns_),
                                              selected_stretches(runs_)};
    QSet<QString> unfolded;
    for (int k = 0; k < results_->topLevelItemCount(); ++k)
        if (results_->topLevelItem(k)->isExpanded())
            unfolded << results_->topLevelItem(k)->text(0);
    for (QTreeWidget* table : {results_, turns_, runs_}) {
        // Blocked so that clearing does not report an empty selection.
        const QSignalBlocker quiet(table);
        table->clear();
    }
    // Times in the rider's clock, the zone in the headings.
    const SpeedTrack& track = analysis.track;
    // An empty track takes its zone at 0 rather than at its start_ms.
    const QString zone = view_.zone_text(track.empty() ? 0 : track.start_ms);
    const QString start = QString("Start (%1)").arg(zone);
    const QString speed = QString(" (%1)").arg(speed_unit_text(view_.unit()));
    results_->setColumnCount(4);
    results_->setHeaderLabels({"Result", "Value", "Unit", start});
    set_headings(turns_, {start, "Entry" + speed, "Minimum" + speed, "Exit" + speed, "Kept %", "Alpha 500" + speed});
    set_headings(runs_, {start, "Duration (s)", "Distance (m)", "Max 2 s" + speed, "Average" + speed});
    // An empty track gets headings only.
    if (!track.empty()) {
        fill_results(analysis);
        fill_turns_and_runs(analysis);
    }
    for (int k = 0; k < results_->topLevelItemCount(); ++k)
        if (unfolded.contains(results_->topLevelItem(k)->text(0)))
            results_->topLevelItem(k)->setExpanded(true);
    for (QTreeWidget* table : {results_, turns_, runs_})
        fit_columns(table);
    // Point ranges name the same stretches only within the same analysis.
    if (same_analysis) {
        reselect(results_, chosen[0]);
        reselect(turns_, chosen[1]);
        reselect(runs_, chosen[2]);
    }
}

void ResultsTables::fill_results(const SpeedAnalysis& analysis)
{
    const SpeedUnit unit = view_.unit();
    const SpeedTrack& track = analysis.track;
    // Each result's best, with the next ones folded under it; the five of
    // 5 x 10 s under their mean.
    QTreeWidgetItem* best = nullptr;
    for (const ResultRow& row : result_rows(analysis, unit, true)) {
        std::vector<PointRange> stretches;
        if (row.run)
            stretches.push_back(points_of(*row.run));
        // The 5 x 10 s row selects all five windows at once rather than its own run.
        const bool five = row.name == "5 x 10 s" && row.run;
        if (five) {
            stretches.clear();
            for (const SpeedRun& window : analysis.results.five_10s)
                stretches.push_back(points_of(window));
        }
        // Ranks above 1 show as "#2", "#3"; a rank-1 row shows its name.
        const QString name = row.rank > 1 ? QString("#%1").arg(row.rank) : qs(row.name);
        const QString time = row.row ? time_of(track, row.run ? row.run->first : 0) : QString();
        QTreeWidgetItem* item = stretch_row({name, qs(row.value), qs(row.unit), time}, stretches, row.row);
        if (row.rank > 1 && best) {
            best->addChild(item);
            continue;
        }
        results_->addTopLevelItem(item);
        // Any top-level row not of rank 1 resets best, so later ranks fold only under the rank-1
        // row just before them.
        best = row.rank == 1 ? item : nullptr;
        if (five)
            for (size_t k = 0; k < analysis.results.five_10s.size(); ++k) {
                const SpeedRun& window = analysis.results.five_10s[k];
                // Each window becomes a child "#1".."#5" with its own speed to two decimals, start
                // time and browser row.
                item->addChild(stretch_row({QString("#%1").arg(k + 1), QString::number(speed_in(unit, window.speed()), 'f', 2),
                                            qs(row.unit), time_of(track, window.first)},
                                           {points_of(window)}, track.browser_row(window.first)));
            }
    }
    // What was left out, by reason: a click steps through its records.
    QTreeWidgetItem* left_out = results_->topLevelItem(results_->topLevelItemCount() - 1);
    left_out->setToolTip(0, qs(left_out_text(track)));
    for (LeftOutReason reason : kLeftOutReasons) {
        // Reasons with no records get no row; the rows follow kLeftOutReasons order.
        const size_t count = track.left_out.count(reason);
        if (count == 0)
            continue;
        QTreeWidgetItem* item =
            stretch_row({qs(left_out_reason_text(reason, track.filter)), QString::number(count), "records", {}}, {}, 0);
        // Stored as an int for the click handler to cast back to LeftOutReason.
        item->setData(0, kReasonRole, static_cast<int>(reason));
        item->setToolTip(0, "Click to select its records one after the other");
        left_out->addChild(item);
    }
}

void ResultsTables::fill_turns_and_runs(const SpeedAnalysis& analysis)
{
    const SpeedUnit unit = view_.unit();
    const SpeedTrack& track = analysis.track;
    QList<QTreeWidgetItem*> turns, runs;
    for (const TurnRow& row : turn_rows(analysis, unit)) {
        const Turn& turn = analysis.turns[row.turn];
        // The last list gives each column's sort value: the start as the point's time and the
        // alpha as parsed from its text.
        turns << stretch_row(
            {time_of(track, turn.first), qs(row.entry), qs(row.minimum), qs(row.exit), qs(row.kept), qs(row.alpha)},
            {{turn.first, turn.last}}, row.row,
            {track.points[turn.first].t, turn.entry, turn.minimum, turn.exit, turn.kept(), value_of(row.alpha)});
    }
    for (const RunRow& row : run_rows(analysis, unit)) {
        const SpeedRun& run = analysis.runs[row.run].stretch;
        runs << stretch_row({time_of(track, run.first), qs(row.duration), qs(row.distance), qs(row.max_2s), qs(row.average)},
                            {points_of(run)}, row.row,
                            {track.points[run.first].t, run.end - run.start, run.distance, value_of(row.max_2s),
                             run.speed()});
    }
    // All at once, then sorted once.
    for (auto [table, rows] : {std::pair{turns_, &turns}, std::pair{runs_, &runs}}) {
        const QSignalBlocker quiet(table);
        // With sorting off the rows go in unsorted. Turning it back on sorts them once by the
        // table's current sort column.
        table->setSortingEnabled(false);
        table->addTopLevelItems(*rows);
        table->setSortingEnabled(true);
    }
}

}  // namespace zr45
