#include "model/nmea.h"

#include "model/number_text.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace zr45 {

namespace {

const char kHex[] = "0123456789ABCDEF";

// Closes the sentence from start (its '$') to p with its checksum; returns
// the position after it. The widest fields of a record give sentences of at
// most 78 characters, so a record's pair fits its kNmeaBytesPerRecord.
char* finish_sentence(char* start, char* p)
{
    return start + 1 + append_nmea_checksum(start + 1, static_cast<size_t>(p - start - 1));
}

char* put_text(char* p, const char* text)
{
    const size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

// "ddmm.mmmm,N," with digits whole digits of degrees.
char* put_coordinate(char* p, const NmeaCoordinate& c, int digits, char positive, char negative)
{
    p = put_zero_padded(p, static_cast<uint32_t>(c.whole), digits);
    p = put_text(p, c.minutes);
    *p++ = ',';
    *p++ = c.positive ? positive : negative;
    *p++ = ',';
    return p;
}

// "hhmmss.sss,"
char* put_time(char* p, const SbpTime& t, int ms)
{
    p = put_zero_padded(p, static_cast<uint32_t>(t.hour), 2);
    p = put_zero_padded(p, static_cast<uint32_t>(t.minute), 2);
    p = put_zero_padded(p, static_cast<uint32_t>(t.second), 2);
    *p++ = '.';
    p = put_zero_padded(p, static_cast<uint32_t>(ms), 3);
    *p++ = ',';
    return p;
}

}  // namespace

NmeaCoordinate nmea_coordinate(int32_t e7)
{
    NmeaCoordinate c;
    const double value = degrees(e7);
    const int d = static_cast<int>(value);  // toward zero: -0.5 keeps 0 whole degrees and its S
    const double minutes = static_cast<double>(std::fabs(static_cast<long double>(value) - d) * 60.0L);
    *put_fixed(c.minutes, minutes, 4, 7, '0') = '\0';
    c.whole = std::abs(d);
    c.positive = value >= 0;
    return c;
}

size_t append_nmea_checksum(char* text, size_t length)
{
    // Eight characters at a time, then folded into one byte.
    uint64_t wide = 0;
    size_t i = 0;
    for (; i + 8 <= length; i += 8) {
        uint64_t chunk;
        std::memcpy(&chunk, text + i, 8);
        wide ^= chunk;
    }
    for (int shift = 32; shift >= 8; shift /= 2)
        wide ^= wide >> shift;
    unsigned sum = static_cast<unsigned>(wide & 0xFF);
    for (; i < length; ++i)
        sum ^= static_cast<unsigned char>(text[i]);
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

char* put_knots(char* p, uint16_t sog)
{
    // sog cm/s is sog * 36 / 1852 = sog * 9 / 463 knots, so sog * 900 / 463
    // hundredths, rounded to the nearest. 463 is prime and divides no
    // 1800 * sog that is an odd multiple of it, so the exact value never lies
    // on a half: rounding it gives what "%.2Lf" gives of knots(sog).
    const uint32_t hundredths = (static_cast<uint32_t>(sog) * 1800u + 463u) / 926u;
    p = put_int(p, hundredths / 100);
    *p++ = '.';
    return put_zero_padded(p, hundredths % 100, 2);
}

char* put_nmea_metres(char* p, int32_t alt)
{
    p = put_int(p, alt / 100);
    return put_text(p, ".00");
}

size_t write_nmea_block(const SbpRecord* records, size_t count, char* out)
{
    char* p = out;
    for (size_t i = 0; i < count; ++i) {
        const SbpRecord& r = records[i];
        const SbpTime t = decode_sbp_time(r.utc).time;
        const int ms = r.msec % 1000;
        const NmeaCoordinate lat = nmea_coordinate(r.lat);
        const NmeaCoordinate lon = nmea_coordinate(r.lon);

        // $GPGGA,hhmmss.sss,ddmm.mmmm,N,dddmm.mmmm,E,1,nn,h.h,m.00,M,,,,
        char* start = p;
        p = put_text(p, "$GPGGA,");
        p = put_time(p, t, ms);
        p = put_coordinate(p, lat, 2, 'N', 'S');
        p = put_coordinate(p, lon, 3, 'E', 'W');
        p = put_text(p, "1,");
        p = put_zero_padded(p, r.svid_count, 2);
        *p++ = ',';
        p = put_int(p, r.hdop / 5);
        *p++ = '.';
        p = put_int(p, (r.hdop % 5) * 2);
        *p++ = ',';
        p = put_nmea_metres(p, r.alt);
        p = put_text(p, ",M,,,,");
        p = finish_sentence(start, p);

        // $GPRMC,hhmmss.sss,A,ddmm.mmmm,N,dddmm.mmmm,E,k.kk,c.cc,ddmmyy,,
        start = p;
        p = put_text(p, "$GPRMC,");
        p = put_time(p, t, ms);
        p = put_text(p, "A,");
        p = put_coordinate(p, lat, 2, 'N', 'S');
        p = put_coordinate(p, lon, 3, 'E', 'W');
        p = put_knots(p, r.sog);
        *p++ = ',';
        p = put_int(p, r.cog / 100);
        *p++ = '.';
        p = put_zero_padded(p, static_cast<uint32_t>(r.cog % 100), 2);
        *p++ = ',';
        p = put_zero_padded(p, static_cast<uint32_t>(t.day), 2);
        p = put_zero_padded(p, static_cast<uint32_t>(t.month), 2);
        p = put_zero_padded(p, static_cast<uint32_t>(t.year % 100), 2);
        p = put_text(p, ",,");
        p = finish_sentence(start, p);
    }
    return static_cast<size_t>(p - out);
}

}  // namespace zr45
