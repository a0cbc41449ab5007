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
// Reads a log file, analyses it into s.analysis and appends its result table
// to the message log as aligned text (followed by what was left out) or as
// CSV lines. 0 when done; 1 when the file cannot be read or holds no usable
// record, which a box says.
int print_speed_results(Session& s, const std::string& path, SpeedUnit unit, bool csv);
// Selects the record of a point of the analysed track in the browser.
void select_track_point(Session& s, size_t point);
// The point of the analysed track that the browser's selected row shows;
// none for the heading row and for records left out.
std::optional<size_t> selected_track_point(const Session& s);

}  // namespace zr45
