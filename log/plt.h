#pragma once
// OziExplorer track output of log records: one line per record with a valid
// date-time, after a fixed header at the start of the file.
#include "model/sbp_file.h"

#include <cstddef>

namespace zr45 {

// Room that write_plt_block needs per record; the header needs 256 more.
constexpr size_t kPltBytesPerRecord = 180;
constexpr size_t kPltHeaderRoom = 256;

// The track file's header, written once at its start.
extern const char* const kPltHeader;

// Whether year (after 2000), month and day name a day of the calendar
// (30 February does not).
bool is_calendar_date(int year, int month, int day);

// Days since 30 December 1899 of the date-time, with the time of day as the
// fraction: the date value of the track lines.
double plt_date_value(const SbpTime& t);

// One line per record into `out` (room for kPltHeaderRoom + count *
// kPltBytesPerRecord), preceded by the header when first_block is set. A
// record whose date-time is invalid or not a calendar date writes no line;
// its neighbours are written. Returns the bytes written.
size_t write_plt_block(const SbpRecord* records, size_t count, char* out, bool first_block);

}  // namespace zr45
