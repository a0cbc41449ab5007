#pragma once
// The speed results as a table: one row per result with its value in the
// chosen unit, the time of day (UTC) of its first record and that record's
// row in the record browser; written as aligned text or CSV.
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
// The left-out counts by a short name of their reason ("invalid date-time", ...).
std::vector<std::pair<const char*, size_t>> left_out_counts(const LeftOut& left_out);

// Text lines of a table: the columns padded to their widest cell (right-
// aligned where right[c] is set), two blanks apart, no trailing blanks.
std::vector<std::string> aligned_lines(const std::vector<std::vector<std::string>>& table,
                                       const std::vector<bool>& right);

struct ResultRow {
    std::string name;   // "2 s", "Alpha 500", "Distance", ...
    std::string value;  // "-" when the session has no such result
    std::string unit;
    std::string time;   // "hh:mm:ss" UTC of the first record, or empty
    size_t row = 0;     // the browser row of the first record (from 1), 0 for none
};

std::vector<ResultRow> result_rows(const SpeedAnalysis& analysis, SpeedUnit unit);
// The headings and rows as aligned columns, no trailing blanks.
std::vector<std::string> results_text_lines(const std::vector<ResultRow>& rows);
// The headings and rows as CSV lines, every cell quoted.
std::vector<std::string> results_csv_lines(const std::vector<ResultRow>& rows);
// What was left out and why: "3 of 1200 records left out: 1 invalid
// date-time, 2 speed spikes"; "No record left out." when none was.
std::string left_out_text(const SpeedTrack& track);

}  // namespace zr45
