/*
 * Turns log records into NMEA text, written straight into a caller's buffer: each record gives a
 * GGA sentence followed by an RMC sentence. nmea_coordinate splits a coordinate into whole
 * degrees, a minutes string and a hemisphere. Every sentence is printed without its checksum and
 * then closed by append_nmea_checksum through finish_sentence.
 */
#include "log/nmea.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace zr45 {

namespace {

const char kHex[] = "0123456789ABCDEF";

// The longest sentence text before its checksum; with the checksum an NMEA
// sentence is at most 90 characters, so a record's pair fits its 180 bytes.
constexpr size_t kSentenceTextMax = kNmeaBytesPerRecord / 2 - 5;

// Closes the sentence that snprintf wrote at out (its '$' first) with its
// checksum; returns its whole length.
size_t finish_sentence(char* out, int printed)
{
    // snprintf returns the length it wanted, which exceeds what it wrote when the output was
    // truncated. The clamp to kSentenceTextMax - 1 keeps only the text actually in the buffer,
    // whose NUL the checksum then overwrites.
    const size_t text = std::min(static_cast<size_t>(printed), kSentenceTextMax - 1);
    // The checksum covers the text - 1 characters after the '$', so the sentence totals 1 + (text
    // - 1) + 5 = text + 5 bytes.
    return 1 + append_nmea_checksum(out + 1, text - 1);
}

}  // namespace

NmeaCoordinate nmea_coordinate(int32_t e7)
{
    NmeaCoordinate c;
    const double value = degrees(e7);
    const int d = static_cast<int>(value);  // toward zero: -0.5 keeps 0 whole degrees and its S
    // The minutes come from the unsigned fraction. For example, value -12.5 gives d = -12 and
    // minutes 0.5 × 60 = 30, printed as "30.0000", with whole 12 and positive false.
    const double minutes = static_cast<double>(std::fabs(static_cast<long double>(value) - d) * 60.0L);
    std::snprintf(c.minutes, sizeof c.minutes, "%07.4f", minutes);
    c.whole = std::abs(d);
    c.positive = value >= 0;
    return c;
}

size_t append_nmea_checksum(char* text, size_t length)
{
    unsigned sum = 0;
    // The sum is the XOR of every byte given, so the caller must leave out the '$'. A sum of 0x4A
    // appends "*4A\r\n".
    for (size_t i = 0; i < length; ++i)
        sum ^= static_cast<unsigned char>(text[i]);
    // Five bytes are written past length, so the buffer needs room for them.
    char* p = text + length;
    *p++ = '*';
    *p++ = kHex[(sum >> 4) & 0xF];
    *p++ = kHex[sum & 0xF];
    *p++ = '\r';
    *p++ = '\n';
    return length + 5;
}

void append_nmea_checksum(std::string& text)
{
    const size_t length = text.size();
    text.resize(length + 5);
    append_nmea_checksum(text.data(), length);
}

size_t write_nmea_block(const SbpRecord* records, size_t count, char* out)
{
    char* p = out;
    for (size_t i = 0; i < count; ++i) {
        const SbpRecord& r = records[i];
        const SbpTime t = decode_sbp_time(r.utc).time;
        // ms keeps only the part of msec below a whole second.
        const int ms = r.msec % 1000;
        const NmeaCoordinate lat = nmea_coordinate(r.lat);
        const NmeaCoordinate lon = nmea_coordinate(r.lon);
        const std::string metres = nmea_metres_text(r.alt);

        // Examples of the printed fields: hdop 12 prints as "2.4" (12 / 5, then 12 % 5 × 2), and
        // in the RMC below cog 12345 prints as "123.45".
        int n = std::snprintf(p, kSentenceTextMax, "$GPGGA,%02d%02d%02d.%03d,%02d%s,%c,%03d%s,%c,1,%02d,%d.%0d,%s,M,,,,", t.hour, t.minute,
                      t.second, ms, lat.whole, lat.minutes, lat.positive ? 'N' : 'S', lon.whole, lon.minutes,
                      lon.positive ? 'E' : 'W', r.svid_count, r.hdop / 5, (r.hdop % 5) * 2, metres.c_str());
        p += finish_sentence(p, n);
        n = std::snprintf(p, kSentenceTextMax, "$GPRMC,%02d%02d%02d.%03d,%c,%02d%s,%c,%03d%s,%c,%.2Lf,%d.%02d,%02d%02d%02d,,", t.hour,
                      t.minute, t.second, ms, 'A', lat.whole, lat.minutes, lat.positive ? 'N' : 'S', lon.whole,
                      lon.minutes, lon.positive ? 'E' : 'W', knots(r.sog), r.cog / 100, r.cog % 100, t.day,
                      t.month, t.year % 100);
        p += finish_sentence(p, n);
    }
    return static_cast<size_t>(p - out);
}

}  // namespace zr45
