#include "log/split.h"

#include "core/text.h"
#include "log/convert.h"
#include "log/output_file.h"
#include "log/sbp_file.h"

namespace zr45 {

namespace {

// Seconds from 1 January 2000 of a decoded date-time. Out-of-range fields (a
// day 0, an hour 31) are counted as they stand, so an invalid record still has
// a place in time that the next record is measured from.
long long seconds_of(const SbpTime& t)
{
    long long y = 2000 + t.year;
    const unsigned m = t.month;
    y -= m <= 2;
    const long long era = y / 400;  // years from 2000 are never negative
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
    const long long days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return days * 86400 + t.hour * 3600LL + t.minute * 60LL + t.second;
}

}  // namespace

std::string split_piece_name(const std::string& base, int number) { return base + format("_X%03d.SBP", number); }

int split_log_file(MessageLog& log, const LogFileData& file, const std::string& base, long gap_limit_s)
{
    if (file.status != 0)
        return file.status;
    const RecordArea area = record_area(file.bytes.data(), file.bytes.size());
    const bool has_header = area.data != file.bytes.data();

    size_t next = 0;
    for (int piece = 0; next < area.count; ++piece) {
        OutputFile out(split_piece_name(base, piece), log);
        if (has_header)
            out.write(file.bytes.data(), kSbpHeaderSize);
        // The first record of a piece is never measured against the last one
        // of the piece before.
        bool have_previous = false;
        long long previous = 0;
        const size_t start = next;
        for (; next < area.count; ++next) {
            const uint8_t* bytes = area.data + next * kSbpRecordSize;
            const DecodedSbpTime decoded = decode_sbp_time(decode_sbp_record(bytes).utc);
            const long long now = seconds_of(decoded.time);
            if (decoded.status == 0 && have_previous && now - previous > gap_limit_s)
                break;
            have_previous = decoded.time.year != 0;
            previous = now;
        }
        out.write(area.data + start * kSbpRecordSize, (next - start) * kSbpRecordSize);
        if (!out.close())
            return kConvertOutputMissing;
    }
    return 0;
}

}  // namespace zr45
