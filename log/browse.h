#pragma once
// The record browser's operations: loading a log file into the table, the
// open dialogs, selecting a row and opening its point on the web map, and the
// CSV export of the table.
#include <cstddef>
#include <string>

namespace zr45 {

class BrowserModel;
class Session;


// The open dialog's choice of files: the device's log and the track files
// of other loggers (known by their content, so all files may be chosen).
constexpr const char* kTrackFileFilter =
    "Track files (log, GPX, NMEA, FIT)|*.sbp;*.SBP;*.gpx;*.GPX;*.nmea;*.NMEA;*.nme;*.txt;*.TXT;*.log;*.fit;*.FIT|"
    "All files|*";

// Reads a log file, or another logger's track file, into the table; true on success.
bool load_log_file(Session& s, const std::string& path);
// "Read SBP file": the open dialog (kTrackFileFilter), then open_chosen_log_file. 0 when loaded
// or cancelled, 1 when the load failed.
int open_log_file(Session& s);
// The load of a file chosen in that dialog (or given otherwise): the next
// dialog starts on it, and it goes into Edit_Filename (the log to convert)
// when the device's log loaded. 0 when
// loaded, 1 when the load failed.
int open_chosen_log_file(Session& s, const std::string& path);
// "Browse": the open dialog with "*.sbp"; the choice goes into Edit_Filename.
void choose_log_file(Session& s);
// The table as before the first load, with no sessions or results: what
// it showed is gone (a session removed from the logbook).
void close_log(Session& s);
// A row of the table was selected: the map link follows its position.
void select_record(Session& s, size_t row);
// Opens the map link of the selected row.
void open_record_on_map(Session& s);
// Writes every row of the table, headings first, as CSV lines ended by CR
// LF, replacing the file. Empty when it was written whole; otherwise the line
// saying that it could not be created or that its write failed, and why.
std::string write_browser_csv(const BrowserModel& m, const std::string& path);
// Writes the table as CSV and reports it; 0 on success, 1 when the file
// cannot be created or its write fails (said in a box, nothing logged), or
// when a file there is not to be replaced (see may_write).
int export_browser_csv(Session& s, const std::string& path);

}  // namespace zr45
