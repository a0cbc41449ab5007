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

// Runs `gpsbabel` from the PATH with `args`, which make the file `output`,
// and waits for it with the window kept alive. An older `output` is removed
// first, so a failed run never leaves a stale file looking new. True when
// GPSBabel succeeded and the file is there; otherwise appends the line
// "<output> not made: gpsbabel <why>" and returns false.
// The session's channel gives the message pump and the close request, which
// ends the run.
bool run_gpsbabel(Session& s, const std::vector<std::string>& args, const std::string& output);

// A file name as an argument to another program: a name that starts with '-'
// gets "./" so that it cannot be taken for an option.
std::string file_argument(const std::string& name);

}  // namespace zr45
