/*
 * Writes log records as the track lines of an OziExplorer track file, with the fixed header placed
 * only before the first block. Each record's time is decoded and checked first. The record is then
 * written as position, a segment-start flag, altitude in feet, a day count since 30 December 1899
 * with the time of day as a fraction, and the date and time as text. is_calendar_date guards both
 * the month-name lookup and the day count.
 */
#include "log/plt.h"

#include "model/number_text.h"

#include <cstring>

namespace zr45 {

namespace {

const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Days from 1 January 1970 of a date in the proleptic Gregorian calendar.
long days_from_civil(long y, unsigned m, unsigned d)
{
    // Years are counted from March, so 29 February falls at the end of a year and January and
    // February belong to the year before.
    y -= m <= 2;
    const long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 2000-01-01 gives 10957, the days from 1970 over thirty years with seven leap days.
    return era * 146097 + static_cast<long>(doe) - 719468;
}

// 30 December 1899 is 25,569 days before 1 January 1970.
constexpr long kDateValueEpoch = -25569;

}  // namespace

const char* const kPltHeader =
    "OziExplorer Track Point File Version 2.1\r\nWGS 84\r\nAltitude is in feet,UTC \r\nTrack \r\n"
    "0,2,255,GPS Track 0 ,0,0,2,8421376\r\n0\r\n";

bool is_calendar_date(int year, int month, int day)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1)
        return false;
    // year counts years after 2000, so 0 is 2000, a leap year by the 400 rule, and its 29 February
    // passes.
    const int full = 2000 + year;
    const bool leap = (full % 4 == 0 && full % 100 != 0) || full % 400 == 0;
    return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

double plt_date_value(const SbpTime& t)
{
    // Example: 2000-01-01 at 12:00:00 gives 10957 + 25569 = 36526, plus 43200 / 86400, so 36526.5.
    const long days = days_from_civil(2000 + t.year, t.month, t.day) - kDateValueEpoch;
    return static_cast<double>(days) + (t.hour * 3600 + t.minute * 60 + t.second) / 86400.0;
}

size_t write_plt_block(const SbpRecord* records, size_t count, char* out, bool first_block)
{
    char* p = out;
    // Only the first block carries the header, so blocks must be passed in order with first_block
    // set once.
    if (first_block) {
        const size_t n = std::strlen(kPltHeader);
        std::memcpy(p, kPltHeader, n);
        p += n;
    }
    for (size_t i = 0; i < count; ++i) {
        const SbpRecord& r = records[i];
        const DecodedSbpTime decoded = decode_sbp_time(r.utc);
        const SbpTime& t = decoded.time;
        // A record whose date cannot be placed on the calendar is left out on
        // its own, like one whose fields are out of range.
        if (decoded.status != 0 || !is_calendar_date(t.year, t.month, t.day))
            continue;
        // "%10.6f,%10.6f,%2d,%8d, %15.7f, %02d-%s-%02d, %02d:%02d:%02d\r\n"
        p = put_fixed(p, degrees(r.lat), 6, 10);
        *p++ = ',';
        p = put_fixed(p, degrees(r.lon), 6, 10);
        *p++ = ',';
        // The third field is 1 when kSegmentStartBit is set in ee_vel, otherwise 0.
        p = put_space_padded(p, (r.ee_vel & kSegmentStartBit) ? 1 : 0, 2);
        *p++ = ',';
        p = put_space_padded(p, feet(r.alt), 8);
        *p++ = ',';
        *p++ = ' ';
        p = put_fixed(p, plt_date_value(t), 7, 15);
        *p++ = ',';
        *p++ = ' ';
        p = put_zero_padded(p, t.day, 2);
        *p++ = '-';
        // month lies in 1 to 12 here because is_calendar_date passed, so the lookup stays within
        // kMonthNames.
        std::memcpy(p, kMonthNames[t.month - 1], 3);
        p += 3;
        *p++ = '-';
        p = put_zero_padded(p, 2000u + t.year, 2);
        *p++ = ',';
        *p++ = ' ';
        p = put_zero_padded(p, t.hour, 2);
        *p++ = ':';
        p = put_zero_padded(p, t.minute, 2);
        *p++ = ':';
        p = put_zero_padded(p, t.second, 2);
        *p++ = '\r';
        *p++ = '\n';
    }
    return static_cast<size_t>(p - out);
}

}  // namespace zr45
