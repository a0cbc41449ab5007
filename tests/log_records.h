/*
 * Test logs are built in a chain: a second count becomes a date-time, each date-time becomes a
 * record with fixed field values and a moving position, the records are encoded back to back
 * behind an optional header, and the bytes are written to a file. Nothing is read from disk, so
 * each test that calls these gets the same bytes for the same arguments.
 */
#pragma once
// Log files built from records made here, for the tests and benchmarks of the
// readers and writers: no sample file from anywhere else.
#include "model/sbp_file.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace zr45::testing {

// The date-time `seconds` after 1 January 2000 00:00:00.
inline SbpTime time_after_2000(long long seconds)
{
    // Counts days from a 1 March epoch so that each leap day falls at the end of a year. For
    // seconds = 0: z = 730425, era = 4, doe = 146037, yoe = 399, doy = 306, mp = 10, giving day 1,
    // month 1, year 2000.
    const long long z = seconds / 86400 + 730425;  // days from 0000-03-01
    const long long era = z / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const long long year = yoe + era * 400 + (month <= 2);
    const long long s = seconds % 86400;
    // The year is stored as an offset from 2000 in one byte, so only 2000 to 2255 fit.
    return {static_cast<uint8_t>(year - 2000), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
            static_cast<uint8_t>(s / 3600), static_cast<uint8_t>(s / 60 % 60), static_cast<uint8_t>(s % 60)};
}

inline SbpRecord record_at(const SbpTime& t, int32_t lat = 525000000, int32_t lon = 134000000)
{
    SbpRecord r;
    r.hdop = 6;
    r.svid_count = 9;
    r.utc = encode_sbp_time(t);
    r.svid_list = 0x00F1A2B3;
    r.lat = lat;
    r.lon = lon;
    r.alt = 3456;
    r.sog = 250;
    r.cog = 9050;
    return r;
}

// A ride of n records one second apart from 2016-05-01 10:00:00, heading
// north-east.
inline std::vector<SbpRecord> ride(size_t n)
{
    // 16 years of 365 days, plus 4 leap days (2000, 2004, 2008, 2012), reach 2016-01-01; 121 more
    // days (31+29+31+30) reach 1 May.
    const long long start = 16LL * 365 * 86400 + 4 * 86400 + 121 * 86400 + 10 * 3600;  // 2016-05-01 10:00
    std::vector<SbpRecord> records;
    records.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        SbpRecord r = record_at(time_after_2000(start + static_cast<long long>(i)),
                                525000000 + static_cast<int32_t>(i % 100000) * 25,
                                134000000 + static_cast<int32_t>(i % 100000) * 40);
        // For i = 0 this is 125; for i = 60 it wraps back to 125, since 60125 % 60000 = 125.
        r.msec = static_cast<uint16_t>((i * 1000 + 125) % 60000);
        records.push_back(r);
    }
    return records;
}

// The header, when asked for, comes first; the records follow at kSbpRecordSize steps, with no gap
// and no trailer.
inline std::vector<uint8_t> log_bytes(const std::vector<SbpRecord>& records, bool with_header)
{
    std::vector<uint8_t> bytes;
    if (with_header) {
        // The header a session writes before any device has named itself.
        const SbpHeader h = build_sbp_header(DeviceIdentity{}, DeviceSettings{});
        bytes.assign(h.bytes.begin(), h.bytes.end());
    }
    // Records are encoded after whatever the header put in, so the same loop serves both cases.
    const size_t start = bytes.size();
    bytes.resize(start + records.size() * kSbpRecordSize);
    for (size_t i = 0; i < records.size(); ++i)
        encode_sbp_record(records[i], bytes.data() + start + i * kSbpRecordSize);
    return bytes;
}

inline void write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Throws when the file cannot be opened or fewer bytes are written than given.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        throw std::runtime_error("cannot write " + path);
    std::fclose(f);
}

inline void write_log(const std::string& path, const std::vector<SbpRecord>& records, bool with_header = true)
{
    write_file(path, log_bytes(records, with_header));
}

}  // namespace zr45::testing
