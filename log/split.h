#pragma once
// Cutting a log file into pieces at gaps in time.
#include "model/sbp_file.h"

#include <string>

namespace zr45 {

class MessageLog;

// A gap of more than this many seconds between two records starts a new piece.
constexpr long kSplitGapLimit = 3600;

// The name of piece `number` (from 0): base + "_X%03d.SBP".
std::string split_piece_name(const std::string& base, int number);

// Writes the records of a log file read into pieces named after `base`, a new piece
// starting where the time from one record to the next is more than
// gap_limit_s; each piece starts with the input's header when it has one.
// Returns 0, the read status 140 or 2 (nothing written), or
// kConvertOutputMissing when a piece could not be made (reported in the log,
// and the split stops there).
int split_log_file(MessageLog& log, const LogFileData& file, const std::string& base, long gap_limit_s);

}  // namespace zr45
