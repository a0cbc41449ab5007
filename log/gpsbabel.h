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

// One GPSBabel run: the arguments that read its input ("-t -i nmea -f
// FILE"), a track filter (none when empty), the output's format and file,
// and the line that says the file was made (none when empty). GPSBabel's
// track filter refuses a whole file whose points go back in time (as a real
// log's do before the first fix): the file is then made without the filter
// and `unfiltered_line` says so.
struct GpsbabelRun {
    std::vector<std::string> input;
    std::string filter;
    std::string format;
    std::string output;
    std::string made_line;
    std::string unfiltered_line;
};

// Starts `gpsbabel` from the PATH once for each run, all at once, and waits
// for them together with the window kept alive and its progress bar moving
// (the session's channel gives the message pump, and its close request ends
// every run). GPSBabel writes a hidden temporary file beside each output,
// which takes the output's place only when GPSBabel succeeded: a failed run
// leaves an older output as it was, and an output name where a folder or a
// device stands is refused before anything runs. A run with a filter that
// GPSBabel refused (it ended with a failure status) is run again without it,
// and each distinct unfiltered_line of those that then succeeded is appended
// once. For each run, in order: true when the output was made (and its
// made_line is printed); otherwise a line "<output> not made: ..." says why
// and the entry is false.
std::vector<bool> run_gpsbabel(Session& s, const std::vector<GpsbabelRun>& runs);

// A file name as an argument to another program: a name that starts with '-'
// gets "./" so that it cannot be taken for an option.
std::string file_argument(const std::string& name);

}  // namespace zr45
