#pragma once
// The record browser's operations: loading a log file into the table, the
// open dialogs, selecting a row and opening its point on the web map, and the
// CSV export of the table.
#include <cstddef>
#include <string>

namespace zr45 {

// The web map service; the window loads it from its settings store.
extern std::string map_service_host;
constexpr const char* kDefaultMapServiceHost = "https://maps.google.com";

// Reads a log file into the table; true on success.
bool load_log_file(const std::string& path);
// "Read SBP file": the open dialog, then the load; the chosen name goes into
// Edit_Filename when it loaded. 0 when loaded or cancelled, 1 when the load failed.
int Load_SBPClick();
// "Browse": the open dialog with "*.sbp"; the choice goes into Edit_Filename.
void Button_BrowseClick();
// A row of the table was selected: the map link follows its position.
void StringGrid1SelectCell(size_t row);
// Opens the map link of the selected row.
void StringGrid1DblClick();
// Writes the table as CSV and reports it; 0 on success, 1 when the file
// cannot be written (shown in a box, nothing logged).
int export_browser_csv(const std::string& path);

}  // namespace zr45
