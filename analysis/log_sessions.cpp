#include "analysis/log_sessions.h"

#include "analysis/speed_track.h"
#include "core/text.h"

namespace zr45 {

namespace {

SbpRecord record_at(const uint8_t* records, size_t i) { return decode_sbp_record(records + i * kSbpRecordSize); }

}  // namespace

std::vector<RecordSpan> cut_at_gaps(const uint8_t* records, size_t count, long gap_limit_s)
{
    std::vector<RecordSpan> spans;
    // The first record of a piece is never measured against the last one of
    // the piece before.
    bool have_previous = false;
    int64_t previous = 0;
    for (size_t i = 0; i < count; ++i) {
        const SbpRecord r = record_at(records, i);
        const DecodedSbpTime decoded = decode_sbp_time(r.utc);
        // Whole seconds: out-of-range fields are counted as they stand, so an
        // invalid record still has a place in time that the next is measured from.
        const int64_t now = milliseconds_since_2000(decoded.time, 0) / 1000;
        if (spans.empty() || (decoded.status == 0 && have_previous && now - previous > gap_limit_s)) {
            spans.push_back({i, 0});
            have_previous = false;
        }
        ++spans.back().count;
        have_previous = decoded.time.year != 0;
        previous = now;
    }
    return spans;
}

std::optional<int64_t> first_valid_time(const uint8_t* records, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const SbpRecord r = record_at(records, i);
        const DecodedSbpTime decoded = decode_sbp_time(r.utc);
        if (decoded.status == 0)
            return milliseconds_since_2000(decoded.time, r.msec);
    }
    return std::nullopt;
}

std::string date_time_text(int64_t ms)
{
    const int64_t s = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const int64_t days = s / 86400 - (s % 86400 < 0 ? 1 : 0);
    const long of_day = static_cast<long>(s - days * 86400);
    // The civil date of a day count (from 2000-03-01, a 400-year era's start).
    const int64_t z = days - 60;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = 2000 + yoe + era * 400 + (month <= 2 ? 1 : 0);
    return format("%04lld-%02lld-%02lld %02ld:%02ld:%02ld", static_cast<long long>(year),
                  static_cast<long long>(month), static_cast<long long>(day), of_day / 3600, of_day / 60 % 60,
                  of_day % 60);
}

}  // namespace zr45
