#pragma once
// GPSBabel, the external converter that makes GPX and KML from our NMEA files.
#include <chrono>
#include <string>
#include <vector>

namespace zr45 {

class Session;

// How long a conversion may take before GPSBabel is given up on; a full 8 MiB
// log takes a few seconds.
constexpr std::chrono::seconds kGpsbabelBound{300};

// One GPSBabel run: its arguments, which make the file `output`, and the line
// that says so when it was made (none when empty). A run with a filter may
// name the arguments without it: GPSBabel's track filter refuses a whole file
// whose points go back in time (as a real log's do before the first fix), and
// the file is then made without the filter and `unfiltered_line` says so.
struct GpsbabelRun {
    std::vector<std::string> args;
    std::string output;
    std::string made_line;
    std::vector<std::string> unfiltered_args;
    std::string unfiltered_line;
};

// Starts `gpsbabel` from the PATH once for each run, all at once, and waits
// for them together with the window kept alive and its progress bar moving
// (the session's channel gives the message pump, and its close request ends
// every run). An older `output` is removed first, so a failed run never leaves
// a stale file looking new. A run that GPSBabel refused (it ended with a
// failure status) and that has unfiltered_args is run again with those, and
// each distinct unfiltered_line of those that then succeeded is appended once.
// For each run, in order: true when GPSBabel succeeded and the file is there
// (and its made_line is appended); otherwise the line
// "<output> not made: gpsbabel <why>" is appended and the entry is false.
std::vector<bool> run_gpsbabel(Session& s, const std::vector<GpsbabelRun>& runs);

// A file name as an argument to another program: a name that starts with '-'
// gets "./" so that it cannot be taken for an option.
std::string file_argument(const std::string& name);

}  // namespace zr45
