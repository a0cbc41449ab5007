#pragma once
// The speed results' operations on a session: analysing the record
// browser's log, printing a log file's results, and moving between the
// results, the track's points and the browser's rows.
#include "analysis/results_table.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zr45 {

class Session;

// The unit results are shown in: the device's unit setting once its
// settings have been read, else knots.
SpeedUnit results_unit(const Session& s);
// Analyses the record browser's records into s.analysis.
void analyse_browser_records(Session& s);
// How a log file's results are printed.
struct ResultsOptions {
    SpeedUnit unit = SpeedUnit::Knots;
    bool csv = false;
    RecordFilter filter;
    size_t top = 0;  // 0: the best of each result only; else up to that many of each, ranked
};
// Reads a log file, analyses it into s.analysis and prints its result table
// (Session::print_line) as aligned text (followed by what was left out) or as
// CSV lines (with a row for each reason records were left out). 0 when done;
// 1 when the file cannot be read or holds no usable record, which a box says.
int print_speed_results(Session& s, const std::string& path, const ResultsOptions& options);
// The same for the turns table: one row per turn, then what was left out
// (in CSV, a line for each reason after the rows).
int print_turns(Session& s, const std::string& path, const ResultsOptions& options);
// Selects the record of a point of the analysed track in the browser.
void select_track_point(Session& s, size_t point);
// The point of the analysed track that the browser's selected row shows;
// none for the heading row and for records left out.
std::optional<size_t> selected_track_point(const Session& s);

}  // namespace zr45
