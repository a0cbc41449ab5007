/*
 * Handles the device's 32-byte log records and the header frame that can precede them. It packs
 * and unpacks records and their bit-packed date-time, builds the header from identity and
 * settings, and finds where the records start in a file's bytes. It also reads a log file,
 * rejecting bytes that do not look like records. The remaining functions convert raw units and
 * move between SbpTime and milliseconds since 2000 using day counts of the proleptic Gregorian
 * calendar.
 */
#include "model/sbp_file.h"

#include "host/path.h"
#include "link/frame.h"
#include "model/text.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <memory>
#include <new>

namespace zr45 {

// Fields are little-endian at fixed offsets, so p must hold 32 bytes; lat, lon, alt and climb_rate
// are reinterpreted as signed.
SbpRecord decode_sbp_record(const uint8_t* p)
{
    SbpRecord r;
    r.hdop = p[0];
    r.svid_count = p[1];
    r.msec = get_u16le(p + 2);
    r.utc = get_u32le(p + 4);
    r.svid_list = get_u32le(p + 8);
    r.lat = static_cast<int32_t>(get_u32le(p + 12));
    r.lon = static_cast<int32_t>(get_u32le(p + 16));
    r.alt = static_cast<int32_t>(get_u32le(p + 20));
    r.sog = get_u16le(p + 24);
    r.cog = get_u16le(p + 26);
    r.climb_rate = static_cast<int16_t>(get_u16le(p + 28));
    r.ee_vel = p[30];
    r.ee_cr = p[31];
    return r;
}

// Writes the same layout that decode_sbp_record reads, so a record survives a round trip
// unchanged.
void encode_sbp_record(const SbpRecord& r, uint8_t* p)
{
    p[0] = r.hdop;
    p[1] = r.svid_count;
    put_u16le(p + 2, r.msec);
    put_u32le(p + 4, r.utc);
    put_u32le(p + 8, r.svid_list);
    put_u32le(p + 12, static_cast<uint32_t>(r.lat));
    put_u32le(p + 16, static_cast<uint32_t>(r.lon));
    put_u32le(p + 20, static_cast<uint32_t>(r.alt));
    put_u16le(p + 24, r.sog);
    put_u16le(p + 26, r.cog);
    put_u16le(p + 28, static_cast<uint16_t>(r.climb_rate));
    p[30] = r.ee_vel;
    p[31] = r.ee_cr;
}

DecodedSbpTime decode_sbp_time(uint32_t p)
{
    DecodedSbpTime d;
    SbpTime& t = d.time;
    // The layout is: bits 0-5 second, 6-11 minute, 12-16 hour, 17-21 day, and 22-31 V = year * 12
    // + month. December is stored as month 0 of the next year: year 23, month 12 gives V = 288,
    // which decodes back to 23 and 12.
    t.second = static_cast<uint8_t>(p & 63);
    t.minute = static_cast<uint8_t>((p >> 6) & 63);
    t.hour = static_cast<uint8_t>((p >> 12) & 31);
    t.day = static_cast<uint8_t>((p >> 17) & 31);
    const uint32_t v = p >> 22;
    uint32_t year = v / 12;
    uint32_t month = v - 12 * year;
    if (month == 0) {
        month = 12;
        --year;  // V = 0 wraps the year byte to 255, as the device's own decoder does
    }
    t.year = static_cast<uint8_t>(year);
    t.month = static_cast<uint8_t>(month);
    // Status 1 marks a clock field out of range and 2 a bad day or month; a bad date overrides a
    // bad clock.
    d.status = t.second > 59 || t.minute > 59 || t.hour > 23 ? 1 : 0;
    if (t.day > 31 || t.day == 0 || t.month == 0 || t.month > 12)
        d.status = 2;
    return d;
}

uint32_t encode_sbp_time(const SbpTime& t)
{
    // Fields are masked to their widths, but V has only 10 bits: from year 85, some months no
    // longer fit (85 * 12 + 4 = 1024). Month 0 decodes as December of the year before.
    const uint32_t v = uint32_t(t.year) * 12 + t.month;
    return v << 22 | uint32_t(t.day & 31) << 17 | uint32_t(t.hour & 31) << 12 | uint32_t(t.minute & 63) << 6 |
           uint32_t(t.second & 63);
}

std::string sbp_header_text(const DeviceIdentity& identity, const DeviceSettings& settings)
{
    // %09d zero-pads the serial number, so 1234 gives "000001234".
    std::string text = format("%s,%09d,%d,%s", identity.user_name.c_str(), identity.serial_number,
                              settings.log_mode, identity.firmware_version.c_str());
    // The frame must leave room for its 11 bytes of framing in the 64; the
    // firmware version stands last, so cutting the end keeps who and which
    // device the log belongs to.
    if (text.size() > kHeaderTextMax)
        text.resize(kHeaderTextMax);
    return text;
}

SbpHeader build_sbp_header(const DeviceIdentity& identity, const DeviceSettings& settings)
{
    SbpHeader h;
    h.bytes.fill(0xFF);
    const std::string text = sbp_header_text(identity, settings);
    const int n = static_cast<int>(text.size());
    build_frame(kHeaderMessageId, reinterpret_cast<const uint8_t*>(text.data()), n, h.bytes.data() + 2, true);
    // The first two bytes hold the frame length: the n text bytes plus 9. Together with these two
    // bytes, that makes the 11 bytes of framing. Bytes after the frame stay 0xFF.
    put_u16le(h.bytes.data(), static_cast<uint16_t>(n + 9));
    return h;
}

// A header has A0 A2 right after its two length bytes; the full test also requires the header
// message id at byte 6.
bool short_header_test(const uint8_t* b, size_t length) { return length >= 4 && b[2] == 0xA0 && b[3] == 0xA2; }

bool full_header_test(const uint8_t* b, size_t length)
{
    return length >= 7 && short_header_test(b, length) && b[6] == kHeaderMessageId;
}

RecordArea record_area(const uint8_t* bytes, size_t length, HeaderTest test)
{
    RecordArea a;
    const bool header = test == HeaderTest::Full ? full_header_test(bytes, length) : short_header_test(bytes, length);
    if (header) {
        // min guards input shorter than the header. A trailing partial record is left out of
        // count, so 100 record bytes give 3 records.
        a.data = bytes + std::min(length, kSbpHeaderSize);
        a.length = length > kSbpHeaderSize ? length - kSbpHeaderSize : 0;
    } else {
        a.data = bytes;
        a.length = length;
    }
    a.count = a.length / kSbpRecordSize;
    return a;
}

namespace {

// A latitude and longitude that a place on Earth can have.
bool on_earth(const SbpRecord& r)
{
    constexpr int32_t kMaxLat = 900000000;
    constexpr int32_t kMaxLon = 1800000000;
    return r.lat >= -kMaxLat && r.lat <= kMaxLat && r.lon >= -kMaxLon && r.lon <= kMaxLon;
}

// Why bytes read whole are no log file; empty when they are one. A log with
// a header and no records yet is a log.
std::string not_a_log_reason(const std::vector<uint8_t>& bytes)
{
    if (bytes.empty())
        return "it is empty";
    const RecordArea area = record_area(bytes.data(), bytes.size());
    // Leftover bytes too short for a single record mean no log; a bare header gives length 0 and
    // passes.
    if (area.count == 0 && area.length > 0)
        return format("%zu bytes are less than one %zu-byte record", area.length, kSbpRecordSize);
    size_t off_earth = 0;
    for (size_t i = 0; i < area.count; ++i)
        off_earth += on_earth(area.record(i)) ? 0 : 1;
    // A device writes a position on Earth even before its first fix; random
    // bytes miss it about two times in three.
    if (off_earth * 2 > area.count)
        return format("%zu of its %zu records hold no position on Earth", off_earth, area.count);
    return {};
}

std::string reason_text(const char* what, int error) { return format("%s (%s)", what, std::strerror(error)); }

}  // namespace

LogFileData read_log_file(const std::string& path)
{
    LogFileData d;
    // Every failure empties the bytes and puts the path before the reason; status 140 is for files
    // that cannot be opened and 2 for the rest.
    auto refuse = [&d, &path](int status, const std::string& why) {
        d.bytes = {};
        d.status = status;
        d.message = path + ": " + why;
        return d;
    };
    std::error_code ec;
    // A folder opens for reading on some systems; its reads then fail.
    if (std::filesystem::is_directory(native_path(path), ec))
        return refuse(140, reason_text("it cannot be opened", EISDIR));
    // The deleter closes the file on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(open_file(path, "rb"), std::fclose);
    if (!f)
        return refuse(140, reason_text("it cannot be opened", errno));
    // The size only sizes the first allocation: the reads decide the length,
    // so a file that shrinks meanwhile, or one whose size the system does not
    // know (under /proc), still gives what was really read.
    long size = -1;
    if (std::fseek(f.get(), 0, SEEK_END) == 0)
        size = std::ftell(f.get());
    // rewind also clears the error and end-of-file flags, so a failed seek cannot mark the reads
    // as failed.
    std::rewind(f.get());
    constexpr size_t kFirstRead = 64 * 1024;
    size_t got = 0;
    try {
        // The first buffer takes the reported size, or 64 KiB when the size is unknown or 0,
        // capped at kLogFileLimit.
        d.bytes.resize(std::min(size > 0 ? static_cast<size_t>(size) : kFirstRead, kLogFileLimit));
        for (;;) {
            if (got == d.bytes.size()) {
                if (got == kLogFileLimit)
                    break;
                // The buffer doubles whenever it fills (64 KiB, then 128 KiB, and so on) until it
                // reaches the limit.
                d.bytes.resize(std::min(got * 2, kLogFileLimit));
            }
            const size_t n = std::fread(d.bytes.data() + got, 1, d.bytes.size() - got, f.get());
            got += n;
            // Any short read stops the loop; ferror afterwards tells an error apart from the end
            // of the file.
            if (n == 0 || std::feof(f.get()) || std::ferror(f.get()))
                break;
        }
    } catch (const std::bad_alloc&) {
        return refuse(2, "it cannot be read (not enough memory)");
    }
    // errno may be 0 after a read error; EIO is reported then.
    if (std::ferror(f.get()))
        return refuse(2, reason_text("it cannot be read", errno != 0 ? errno : EIO));
    // Trimming to what was read keeps a file that shrank from carrying stale bytes.
    d.bytes.resize(got);
    if (const std::string why = not_a_log_reason(d.bytes); !why.empty())
        return refuse(2, "not a log file: " + why);
    // A full buffer is reported as cut only when one more byte can still be read.
    if (got == kLogFileLimit && std::fgetc(f.get()) != EOF)
        d.message = path + format(": only its first %zu bytes are read", kLogFileLimit);
    return d;
}

// The 1e-7 scaling is done in long double, and the result is rounded to double once.
double degrees(int32_t e7) { return static_cast<double>(static_cast<long double>(e7) * 1e-7L); }

// 36/1852 knots per cm/s, so sog 1852 gives 36 knots.
long double knots(uint16_t sog) { return static_cast<long double>(sog) * 36 * (1.0L / 1852.0L); }

// cm to feet, with positive values rounded to the nearest foot: 30480 cm gives 1000 ft.
int32_t feet(int32_t alt) { return static_cast<int32_t>(static_cast<double>(alt) * 0.03280839 + 0.5); }

namespace {

// Days from 2000-01-01 to a date of the proleptic Gregorian calendar.
long days_since_2000(int year, int month, int day)
{
    // Years are counted from March, so a leap day ends its year; an era is 400 years of 146097
    // days.
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // The day of the March-based year: month 3, day 1 gives 0, and (153 * m + 2) / 5 produces the
    // repeating 31, 30, 31, 30, 31 month lengths.
    const int doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 730425 is the day count of 2000-01-01 from 0000-03-01 (5 eras minus 60 days), so that date
    // gives 0.
    return long(era) * 146097 + doe - 730425;
}

}  // namespace

int64_t milliseconds_since_2000(const SbpTime& t, uint16_t msec)
{
    // t.year counts from 2000, and msec keeps only its remainder below 1000: 1250 adds 250 ms.
    const int64_t seconds = int64_t(days_since_2000(2000 + t.year, t.month, t.day)) * 86400 + t.hour * 3600 +
                            t.minute * 60 + t.second;
    return seconds * 1000 + msec % 1000;
}

SbpTime sbp_time_at(int64_t ms)
{
    // Floor division: -1 ms falls on day -1 at 23:59:59, not on day 0.
    const int64_t s = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const int64_t days = s / 86400 - (s % 86400 < 0 ? 1 : 0);
    const int64_t of_day = s - days * 86400;
    // The civil date of a day count (from 2000-03-01, a 400-year era's start).
    const int64_t z = days - 60;
    // Floor division by the era length, so negative day counts land in the era before.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Removes the leap days within the era before dividing by 365, giving the year of the era.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    SbpTime t;
    // The year turns in March, so January and February belong to the next calendar year.
    t.year = static_cast<uint8_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
    t.month = static_cast<uint8_t>(month);
    // doy 305 is December 31: mp is 9, (153 * 9 + 2) / 5 = 275, and 305 - 275 + 1 = 31.
    t.day = static_cast<uint8_t>(doy - (153 * mp + 2) / 5 + 1);
    t.hour = static_cast<uint8_t>(of_day / 3600);
    t.minute = static_cast<uint8_t>(of_day / 60 % 60);
    t.second = static_cast<uint8_t>(of_day % 60);
    return t;
}

std::string date_time_text(int64_t ms)
{
    const SbpTime t = sbp_time_at(ms);
    // The year prints as 2000 plus the stored offset.
    return format("%04d-%02d-%02d %02d:%02d:%02d", 2000 + t.year, t.month, t.day, t.hour, t.minute, t.second);
}

}  // namespace zr45
