#pragma once
// NMEA 0183 output of log records: for each record a GGA and an RMC sentence,
// each closed by its checksum and CR LF.
#include "model/sbp_file.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace zr45 {

// Room that write_nmea_block needs per record; a GGA and RMC pair is well
// below it.
constexpr size_t kNmeaBytesPerRecord = 180;

// One coordinate in 1e-7 degree as the sentences show it: whole degrees
// (truncated toward zero, sign dropped), the minutes "%07.4f" and whether it
// is north or east of zero.
struct NmeaCoordinate {
    int whole = 0;
    char minutes[16] = {};
    bool positive = true;
};
NmeaCoordinate nmea_coordinate(int32_t e7);

// The speed field of RMC: "%.2Lf" of knots(sog), written at p; returns the
// position after it.
char* put_knots(char* p, uint16_t sog);

// The altitude field of GGA, "%d.00" of whole metres of alt in cm (truncated
// toward zero), written at p; returns the position after it.
char* put_nmea_metres(char* p, int32_t alt);

// Appends "*%02X\r\n" to the sentence of `length` characters at `text`: the
// characters after its '$'. The value is the XOR of those characters. `text`
// needs room for 5 more characters; returns the new length.
size_t append_nmea_checksum(char* text, size_t length);
void append_nmea_checksum(std::string& text);

// The GGA then RMC sentence of each record, whatever its date-time status,
// into `out` (room for count * kNmeaBytesPerRecord); returns the bytes written.
size_t write_nmea_block(const SbpRecord* records, size_t count, char* out);

}  // namespace zr45
