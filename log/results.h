#pragma once
// The speed results' operations on a session: cutting the record browser's
// log into sessions and analysing the chosen one, printing a log file's
// sessions, results, turns and runs, and moving between the results, the
// track's points and the browser's rows.
#include "analysis/results_table.h"

#include <cstddef>
#include <optional>
#include <string>

namespace zr45 {

class Session;

// The unit results are shown in: the device's unit setting once its
// settings have been read, else knots.
SpeedUnit results_unit(const Session& s);
// Cuts the record browser's records into s.log_sessions and analyses the
// newest (the last) into s.analysis.
void analyse_browser_records(Session& s);
// Chooses the k-th (from 0) of s.log_sessions and analyses it into
// s.analysis; nothing for a k past the last.
void choose_session(Session& s, size_t k);
// The record browser's rows (from 1) of the chosen session's records:
// first, and one past its last.
std::pair<size_t, size_t> chosen_session_rows(const Session& s);

// How a log file's results are printed.
struct ResultsOptions {
    SpeedUnit unit = SpeedUnit::Knots;
    bool csv = false;
    RecordFilter filter;
    size_t top = 0;      // 0: the best of each result only; else up to that many of each, ranked
    size_t session = 0;  // the session (from 1) alone; 0: each session in turn
};
// Reads a log file, cuts it into sessions and prints (Session::print_line)
// for each session asked for, analysed into s.analysis: the result table as
// aligned text (followed by what was left out) or as CSV lines (with a row
// for each reason records were left out). In text, a file of several
// sessions gets a line "Session N of M: START to END UTC" before each table,
// an empty line between them; in CSV every row starts with the session's
// number and has the table's shape (a note about the file in its first
// column). 0 when done; 1 when the
// file cannot be read, holds no usable record or fewer sessions than asked
// for, which a box says.
int print_speed_results(Session& s, const std::string& path, const ResultsOptions& options);
// The same for the turns table: one row per turn, then what was left out
// (in CSV, a row for each reason: the reason under "UTC", its count under
// "Entry").
int print_turns(Session& s, const std::string& path, const ResultsOptions& options);
// The same for the runs table: one row per run.
int print_runs(Session& s, const std::string& path, const ResultsOptions& options);
// The sessions of a log file, one row each; 0, or 1 when it cannot be read.
int print_sessions(Session& s, const std::string& path, const ResultsOptions& options);
// Selects the record of a point of the analysed track in the browser.
void select_track_point(Session& s, size_t point);
// The point of the analysed track that the browser's selected row shows;
// none for the heading row and for records left out.
std::optional<size_t> selected_track_point(const Session& s);
// The same, and for a record left out the point used just before it (just
// after it when none is before); none for the heading row and for a row
// outside the analysed session.
std::optional<size_t> nearest_track_point(const Session& s);

}  // namespace zr45
