#pragma once
// The speed results as a table: one row per result with its value in the
// chosen unit, the time of day (UTC) of its first record and that record's
// row in the record browser; written as aligned text or CSV.
#include "analysis/log_sessions.h"
#include "analysis/speed_results.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zr45 {

enum class SpeedUnit { Kmh, Mph, Knots };

// The unit of the device's unit setting (0 km/h, 1 mph, 2 knots); knots for
// a value it does not have.
SpeedUnit unit_of_setting(uint8_t unit);
// "kmh", "mph" or "kts", as the command line names them.
std::optional<SpeedUnit> parse_speed_unit(const std::string& name);
// "km/h", "mph", "kts".
const char* speed_unit_text(SpeedUnit unit);
double speed_in(SpeedUnit unit, double metres_per_second);

// The unit's distance: "km", "mi" (statute) or "nm" (nautical), and metres in it.
const char* distance_unit_text(SpeedUnit unit);
double distance_in(SpeedUnit unit, double metres);
// "h:mm:ss" of a number of seconds, rounded.
std::string duration_text(double seconds);

// One speed result under the name it is shown and kept by: its speed (for
// "5 x 10 s" the mean of the five) and its run (for "5 x 10 s" the fastest
// window); no run when the session has no such result.
struct NamedResult {
    const char* name;
    std::optional<SpeedRun> run;
    double speed = 0;  // m/s
};
// Every speed result, in the order they are shown ("2 s" ... "Alpha 500").
std::vector<NamedResult> named_results(const SpeedResults& results);
// The left-out count of every reason, named as with the default limits
// ("invalid date-time", "HDOP above 5", ...).
std::vector<std::pair<std::string, size_t>> left_out_counts(const LeftOut& left_out);
// A table's rows of cells, headings first.
using Table = std::vector<std::vector<std::string>>;
// A table as CSV lines, every cell quoted.
std::vector<std::string> csv_lines(const Table& table);
// Text lines of a table: the columns padded to their widest cell (right-
// aligned where right[c] is set), two blanks apart, no trailing blanks.
std::vector<std::string> aligned_lines(const Table& table, const std::vector<bool>& right);

struct ResultRow {
    std::string name;   // "2 s", "Alpha 500", "Distance", ...
    std::string value;  // "-" when the session has no such result
    std::string unit;
    std::string time;   // "hh:mm:ss" UTC of the first record, or empty
    size_t row = 0;     // the browser row of the first record (from 1), 0 for none
    size_t rank = 0;    // 1 for the best, 2 for the next...; 0 for a row without ranks
    std::optional<SpeedRun> run;  // the stretch the value comes from
};

// The results, each the best one; ranked: each of 2 s, 10 s, 500 m, nautical
// mile and alpha 500 with all of its top list, ranks 1, 2...
std::vector<ResultRow> result_rows(const SpeedAnalysis& analysis, SpeedUnit unit, bool ranked = false);
// How many records were left out for each reason, one row each, every
// reason named: "Left out: no fix", "2", "records".
std::vector<ResultRow> left_out_rows(const SpeedTrack& track);
// The headings and rows as aligned columns, no trailing blanks; ranked adds
// a "Rank" column after "Result".
std::vector<std::string> results_text_lines(const std::vector<ResultRow>& rows, bool ranked = false);
// The headings and rows as a CSV table.
Table results_csv_table(const std::vector<ResultRow>& rows, bool ranked = false);
// What was left out and why: "3 of 1200 records left out: 1 with an invalid
// date-time, 2 speed spikes".
std::string left_out_text(const SpeedTrack& track);

// One turn as the turns table shows it.
struct TurnRow {
    std::string time;  // "hh:mm:ss" UTC of the swing's first record
    std::string entry, minimum, exit;  // speeds in the unit
    std::string kept;   // minimum over entry, whole percent
    std::string alpha;  // the alpha 500 through the turn, "-" for none
    std::string unit;
    size_t row = 0;     // the browser row of the swing's first record (from 1)
    size_t turn = 0;    // index into the analysis's turns
};
std::vector<TurnRow> turn_rows(const SpeedAnalysis& analysis, SpeedUnit unit);
// The text names each column's unit in its heading ("Entry (kts)"); the CSV
// keeps the bare names that scripts find the columns by ("Entry"), the
// speeds' unit in a column of its own.
std::vector<std::string> turns_text_lines(const std::vector<TurnRow>& rows, SpeedUnit unit);
Table turns_csv_table(const std::vector<TurnRow>& rows);
// One run as the runs table shows it.
struct RunRow {
    std::string time;      // "hh:mm:ss" UTC of its first record
    std::string duration;  // seconds, one decimal
    std::string distance;  // whole metres
    std::string max_2s;    // the best 2 s inside it, "-" for none
    std::string average;
    std::string unit;
    size_t row = 0;  // the browser row of its first record (from 1)
    size_t run = 0;  // index into the analysis's runs
};
std::vector<RunRow> run_rows(const SpeedAnalysis& analysis, SpeedUnit unit);
// Headings as with the turns: "Duration (s)", "Max 2 s (kts)" in text,
// "Duration", "Max 2 s" and a Unit column in CSV.
std::vector<std::string> runs_text_lines(const std::vector<RunRow>& rows, SpeedUnit unit);
Table runs_csv_table(const std::vector<RunRow>& rows);

// The sessions of a log, one row each: number (from 1), start and end (UTC
// "YYYY-MM-DD HH:MM:SS"), records, duration, distance, best 10 s; as aligned
// text (its times' zone in their headings, "Start (UTC)") or CSV, headings
// first.
std::vector<std::string> sessions_text_lines(const std::vector<LogSession>& sessions, SpeedUnit unit);
std::vector<std::string> sessions_csv_lines(const std::vector<LogSession>& sessions, SpeedUnit unit);

// The count for each reason as rows of a CSV table with these headings, of
// its shape: the reason in the first column, the count in the second,
// "records" under "Unit", the rest empty.
Table left_out_csv_rows(const SpeedTrack& track, const std::vector<std::string>& headings);

}  // namespace zr45
