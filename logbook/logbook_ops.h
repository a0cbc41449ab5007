#pragma once
// The logbook's operations on a session: adding log files, the lists of
// sessions and personal bests, exporting, removing, and opening a kept
// session in the record browser. Each opens the logbook file it is given; a
// logbook that cannot be used gets one line naming it and why.
#include "analysis/results_table.h"
#include "log/output_file.h"
#include "logbook/logbook.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zr45 {

class Session;

// $ZR45_LOGBOOK, else $XDG_DATA_HOME/zr45/logbook.sqlite, else
// ~/.local/share/zr45/logbook.sqlite (on Windows %LOCALAPPDATA%\zr45\logbook.sqlite).
std::string default_logbook_path();

// Adds log files, a line per session found ("<file>: session <start>, <n>
// records: added"; a copy of a kept ride names the kept session, its
// source and logger). 0 when every file was added; 1 when a file cannot be
// read (its reason line; nothing of it is kept) or the logbook cannot be used.
int add_to_logbook(Session& s, const std::string& logbook, const std::vector<std::string>& files);
// Adds one log file with a single line saying how many sessions were added
// and how many were already kept (the window's downloads and opened files).
// 0 when added, 1 when not (its reason line instead).
int add_to_logbook_quietly(Session& s, const std::string& logbook, const std::string& file);

// The kept sessions and their personal bests, for lists and tables.
struct LogbookView {
    std::vector<KeptSession> sessions;  // newest first
    std::vector<PersonalBest> bests;    // pointing into sessions
};
// Reads the logbook; false when it cannot be used (its line in the log).
bool read_logbook(Session& s, const std::string& logbook, LogbookView& view);

// The logger a kept session comes from: the device another logger's file
// names, or "ZR45 <serial number>".
std::string device_text(const KeptSession& k);
// Where its speeds come from: "recorded", or "positions" where its file recorded none.
const char* speeds_text(const KeptSession& k);
// The columns of the session list after ID and Start: "Duration",
// "Distance", "Records", then one per speed result.
std::vector<std::string> logbook_headings(SpeedUnit unit);
// The cells of a session's row under logbook_headings (speeds with two
// decimals in the unit, empty where the session has no such result).
std::vector<std::string> logbook_cells(const KeptSession& session, SpeedUnit unit);

// Prints the session list (aligned text or CSV); 0, or 1 when the logbook cannot be used.
int print_logbook(Session& s, const std::string& logbook, SpeedUnit unit, bool csv);
// Prints the personal best of each result and the session it comes from;
// with top, each result's top fastest sessions, ranked.
int print_logbook_bests(Session& s, const std::string& logbook, SpeedUnit unit, bool csv, size_t top = 0);
// Writes a kept session as a log file: its file's header (or one naming the
// serial number 0 when it had none), then its records byte for byte. An
// existing file is replaced only as may_write allows.
int export_logbook_session(Session& s, const std::string& logbook, int64_t id, const std::string& file,
                           Overwrite overwrite);
// Removes kept sessions, all of them or, when an id is not kept, none; the
// browser shown one of them shows nothing now.
int remove_logbook_sessions(Session& s, const std::string& logbook, const std::vector<int64_t>& ids);
// Loads a kept session's records into the record browser and analyses them,
// as an opened log file is; 0, or 1 when it cannot be read.
int open_logbook_session(Session& s, const std::string& logbook, int64_t id);

}  // namespace zr45
