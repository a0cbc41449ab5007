#pragma once
// The log file: an optional 64-byte header, then the device's 32-byte records
// byte for byte as it delivered them. Records are decoded field by field from
// little-endian bytes, so the layout does not depend on the host.
#include "model/device_settings.h"
#include "model/identity.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zr45 {

constexpr size_t kSbpRecordSize = 32;
constexpr size_t kSbpHeaderSize = 64;
// The most of a log file that is ever read: 262,144 records.
constexpr size_t kLogFileLimit = 8u * 1024u * 1024u;

struct SbpRecord {
    uint8_t hdop = 0;        // steps of 0.2
    uint8_t svid_count = 0;  // satellites used
    uint16_t msec = 0;       // value mod 1000 is the millisecond part
    uint32_t utc = 0;        // packed date-time, see decode_sbp_time
    uint32_t svid_list = 0;  // bit mask of the satellites used
    int32_t lat = 0;         // 1e-7 degree, north positive
    int32_t lon = 0;         // 1e-7 degree, east positive
    int32_t alt = 0;         // centimetres
    uint16_t sog = 0;        // cm/s
    uint16_t cog = 0;        // 0.01 degree
    int16_t climb_rate = 0;
    uint8_t ee_vel = 0;      // bit 3: a new track segment starts here
    uint8_t ee_cr = 0;
};
// The fields are in file order and naturally aligned: no padding anywhere.
static_assert(sizeof(SbpRecord) == kSbpRecordSize, "SbpRecord must be 32 bytes");

constexpr uint8_t kSegmentStartBit = 0x08;

SbpRecord decode_sbp_record(const uint8_t* bytes);
void encode_sbp_record(const SbpRecord& r, uint8_t* bytes);

// Decoded date-time: years after 2000, month, day, hour, minute, second.
struct SbpTime {
    uint8_t year = 0;
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
};

struct DecodedSbpTime {
    SbpTime time;
    // 0 valid; 1 second, minute or hour out of range; 2 day or month out of
    // range (wins over 1). The fields are filled whatever the status.
    int status = 0;
};
DecodedSbpTime decode_sbp_time(uint32_t packed);
// The packed form of a date-time (years after 2000); the inverse of the decoder.
uint32_t encode_sbp_time(const SbpTime& t);
// Milliseconds after 2000-01-01 00:00:00 of a decoded date-time and the
// millisecond count (its value mod 1000 is the millisecond part).
int64_t milliseconds_since_2000(const SbpTime& t, uint16_t msec);
// The date-time of a time in milliseconds after 2000-01-01 00:00:00 (from
// 2000 to 2255), the inverse of milliseconds_since_2000 to the second.
SbpTime sbp_time_at(int64_t ms_since_2000);
// "YYYY-MM-DD HH:MM:SS" (UTC) of a time in milliseconds after 2000.
std::string date_time_text(int64_t ms_since_2000);

// The header: a device frame (id 0xFD, big-endian length and checksum) holding
// "user,serial,mode,firmware", preceded by its length and padded with 0xFF.
struct SbpHeader {
    std::array<uint8_t, kSbpHeaderSize> bytes{};
};
constexpr uint8_t kHeaderMessageId = 0xFD;
// The longest header text that fits the 64 bytes.
constexpr size_t kHeaderTextMax = kSbpHeaderSize - 11;

// The header text from the identity and settings, cut to kHeaderTextMax
// bytes: the firmware version is last, so only its tail is lost.
std::string sbp_header_text(const DeviceIdentity& identity, const DeviceSettings& settings);
SbpHeader build_sbp_header(const DeviceIdentity& identity, const DeviceSettings& settings);

// Bytes 2, 3 are the frame start and byte 6 the header id.
bool full_header_test(const uint8_t* bytes, size_t length);
// Bytes 2, 3 only.
bool short_header_test(const uint8_t* bytes, size_t length);

struct RecordArea {
    const uint8_t* data = nullptr;
    size_t length = 0;  // bytes, trailing partial record included
    size_t count = 0;   // whole records
    SbpRecord record(size_t i) const { return decode_sbp_record(data + i * kSbpRecordSize); }
};
enum class HeaderTest { Full, Short };
// The records of a file in memory: after the 64-byte header when the test
// finds one, else the whole file.
RecordArea record_area(const uint8_t* bytes, size_t length, HeaderTest test = HeaderTest::Full);

struct LogFileData {
    std::vector<uint8_t> bytes;  // at most kLogFileLimit
    int status = 0;              // 0 read; 2 unreadable, no memory or not a log file; 140 cannot be opened
    // "<path>: <why>" when the file was not read, or was read only in part; empty otherwise.
    std::string message;
};
// Reads a log file whole (at most kLogFileLimit bytes). A file is refused as
// "not a log file" when it is empty, holds no whole record after its header,
// or when most of its records hold no position on Earth (random bytes).
LogFileData read_log_file(const std::string& path);

// Units of the record fields.
double degrees(int32_t e7);            // 1e-7 degree -> degrees, computed in extended precision
long double knots(uint16_t sog);       // cm/s -> knots
int32_t feet(int32_t alt);             // cm -> feet: alt * 0.03280839 + 0.5, truncated toward zero

}  // namespace zr45
