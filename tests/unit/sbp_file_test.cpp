// The log file: record decoding, packed date-times, the header, the record
// area and the whole-file reader.
#include "fixture.h"
#include "log_records.h"
#include "model/nmea.h"
#include "model/sbp_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace zr45 {
namespace {

TEST(SbpRecord, DecodesEveryFieldLittleEndianAndEncodesBack)
{
    // All 32 bytes of one record, multi-byte fields low byte first.
    const std::vector<uint8_t> bytes = {
        7,    9,                    // hdop, svid_count
        0xE8, 0x03,                 // msec 1000
        0x78, 0x56, 0x34, 0x12,     // utc
        0x1A, 0, 0, 0x80,           // svid_list
        0x40, 0x4E, 0x08, 0xEC,     // lat -335,000,000
        0x00, 0x4A, 0x1F, 0x5A,     // lon 1,512,000,000
        0x9C, 0xFF, 0xFF, 0xFF,     // alt -100
        0x10, 0x27,                 // sog 10000
        0x9F, 0x8C,                 // cog 35999
        0xFE, 0xFF,                 // climb_rate -2
        0x08, 0xFF};                // ee_vel, ee_cr
    const SbpRecord r = decode_sbp_record(bytes.data());
    EXPECT_EQ(r.hdop, 7);
    EXPECT_EQ(r.svid_count, 9);
    EXPECT_EQ(r.msec, 1000);
    EXPECT_EQ(r.utc, 0x12345678u);
    EXPECT_EQ(r.svid_list, 0x8000001Au);
    EXPECT_EQ(r.lat, -335000000);
    EXPECT_EQ(r.lon, 1512000000);
    EXPECT_EQ(r.alt, -100);
    EXPECT_EQ(r.sog, 10000);
    EXPECT_EQ(r.cog, 35999);
    EXPECT_EQ(r.climb_rate, -2);
    EXPECT_EQ(r.ee_vel, 8);
    EXPECT_EQ(r.ee_cr, 255);
    // Encoding into a fresh 32-byte buffer must reproduce the input byte for byte, so no field is
    // lost or moved.
    std::vector<uint8_t> again(32);
    encode_sbp_record(r, again.data());
    EXPECT_EQ(again, bytes);
}

// One decode case: a legend printed on failure, the packed word, the expected fields and the
// status, 0 for a valid time.
struct TimeRow {
    const char* legend;
    uint32_t packed;
    SbpTime time;
    int status;
};

// Places the second in bits 0–5, minute in 6–11, hour in 12–16, day in 17–21 and V from bit 22.
// Nothing is masked, so an oversized field would spill into the next.
uint32_t pack(uint32_t v, uint32_t day, uint32_t hour, uint32_t min, uint32_t sec)
{
    return v << 22 | day << 17 | hour << 12 | min << 6 | sec;
}

class SbpTimeDecode : public ::testing::TestWithParam<TimeRow> {};

TEST_P(SbpTimeDecode, GivesFieldsAndStatus)
{
    const TimeRow& row = GetParam();
    const DecodedSbpTime d = decode_sbp_time(row.packed);
    const SbpTime& t = d.time;
    // Compared as vectors so that one failure shows all six fields.
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}),
              std::vector<int>({row.time.year, row.time.month, row.time.day, row.time.hour, row.time.minute,
                                row.time.second}))
        << row.legend;
    EXPECT_EQ(d.status, row.status) << row.legend;
}

// The rows fit year = (V − 1) / 12 and month = (V − 1) % 12 + 1. V = 294 gives 24 and 6, V = 1023
// gives 85 and 3, and V = 0 wraps to year byte 255, month 12. Day 0 gives status 2, and other
// out-of-range fields give status 1.
INSTANTIATE_TEST_SUITE_P(
    Rows, SbpTimeDecode,
    ::testing::Values(TimeRow{"zero: month 0 becomes 12, year byte wraps, day 0", 0, {255, 12, 0, 0, 0, 0}, 2},
                      TimeRow{"all ones", 0xFFFFFFFFu, {85, 3, 31, 31, 63, 63}, 1},
                      TimeRow{"V = 12 is December 2000", pack(12, 1, 0, 0, 0), {0, 12, 1, 0, 0, 0}, 0},
                      TimeRow{"V = 13 is January 2001", pack(13, 1, 0, 0, 0), {1, 1, 1, 0, 0, 0}, 0},
                      TimeRow{"a plain summer afternoon", pack(24 * 12 + 6, 15, 14, 35, 59), {24, 6, 15, 14, 35, 59}, 0},
                      TimeRow{"hour 24", pack(24 * 12 + 6, 15, 24, 0, 0), {24, 6, 15, 24, 0, 0}, 1},
                      TimeRow{"minute 60", pack(24 * 12 + 6, 15, 0, 60, 0), {24, 6, 15, 0, 60, 0}, 1},
                      TimeRow{"day 0 wins over a bad second", pack(24 * 12 + 6, 0, 0, 0, 61), {24, 6, 0, 0, 0, 61}, 2}));

TEST(SbpTime, EncodeIsTheInverseOfDecodeForValidTimes)
{
    // The last second of a December in year 0, midnight on a first of January, and year 85.
    for (const SbpTime t : {SbpTime{0, 12, 31, 23, 59, 59}, SbpTime{26, 1, 1, 0, 0, 0}, SbpTime{85, 3, 9, 8, 7, 6}}) {
        const DecodedSbpTime d = decode_sbp_time(encode_sbp_time(t));
        EXPECT_EQ(d.status, 0);
        EXPECT_EQ(std::vector<int>({d.time.year, d.time.month, d.time.day, d.time.hour, d.time.minute, d.time.second}),
                  std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second}));
    }
}

// The identity and settings of a device that has not named itself yet.
class SbpHeaderTest : public ::testing::Test {
protected:
    DeviceIdentity identity;
    DeviceSettings settings;
};

TEST_F(SbpHeaderTest, InitialIdentityGivesTheTwentyOneByteText)
{
    const SbpHeader h = build_sbp_header(identity, settings);
    // The default identity gives this 21-character text, stored from byte 7.
    const std::string text = "username,000000000,0,";
    ASSERT_EQ(text.size(), 21u);
    EXPECT_EQ(h.bytes[0], 30);
    EXPECT_EQ(h.bytes[1], 0);
    EXPECT_EQ(std::vector<uint8_t>(h.bytes.begin() + 2, h.bytes.begin() + 7),
              (std::vector<uint8_t>{0xA0, 0xA2, 0x00, 0x16, 0xFD}));
    EXPECT_EQ(std::string(h.bytes.begin() + 7, h.bytes.begin() + 28), text);
    // The expected checksum is 0xFD plus each text byte, kept to 15 bits and stored high byte
    // first right before the two closing bytes.
    unsigned sum = 0xFD;
    for (unsigned char c : text)
        sum += c;
    sum &= 0x7FFF;
    EXPECT_EQ(h.bytes[28], sum >> 8);
    EXPECT_EQ(h.bytes[29], sum & 0xFF);
    EXPECT_EQ(h.bytes[30], 0xB0);
    EXPECT_EQ(h.bytes[31], 0xB3);
    // The rest of the 64-byte block is 0xFF.
    for (size_t i = 32; i < 64; ++i)
        EXPECT_EQ(h.bytes[i], 0xFF) << i;
    EXPECT_TRUE(full_header_test(h.bytes.data(), h.bytes.size()));
}

TEST_F(SbpHeaderTest, TextOfTheIdentityAndLogMode)
{
    identity.user_name = "RIDER";
    identity.serial_number = 4711;
    identity.firmware_version = "V1.2G";
    settings.log_mode = 2;
    // The serial is padded to nine digits, then comes the log mode and the firmware,
    // comma-separated.
    EXPECT_EQ(sbp_header_text(identity, settings), "RIDER,000004711,2,V1.2G");
}

TEST_F(SbpHeaderTest, TooLongTextLosesTheFirmwareTailAndStaysInside64Bytes)
{
    identity.user_name = std::string(18, 'U');
    // INT32_MIN, whose decimal text is 11 characters, the longest a serial can take.
    identity.serial_number = -2147483647 - 1;
    settings.log_mode = 15;
    identity.firmware_version = std::string(32, 'F');
    // 18 + 1 + 11 + 1 + 2 + 1 + 32 = 66 characters.
    const std::string full = std::string(18, 'U') + ",-2147483648,15," + std::string(32, 'F');
    // Only 53 characters fit: 7 bytes before the text and 4 after it make 7 + 53 + 4 = 64.
    EXPECT_EQ(sbp_header_text(identity, settings), full.substr(0, 53));
    const SbpHeader h = build_sbp_header(identity, settings);
    // Byte 0 is the offset of the closing pair: 7 + 53 + 2 = 62, as 7 + 21 + 2 = 30 for the short
    // text.
    EXPECT_EQ(h.bytes[0], 62);
    EXPECT_EQ(h.bytes[62], 0xB0);
    EXPECT_EQ(h.bytes[63], 0xB3);
    // Keeping the sum to 15 bits leaves the top bit of its high byte clear.
    EXPECT_EQ(h.bytes[60] & 0x80, 0);  // checksum high byte has bit 7 clear
}

// One record_area case: the file bytes, the header test, and the expected start offset, area
// length and whole-record count.
struct AreaRow {
    const char* legend;
    std::vector<uint8_t> file;
    HeaderTest test;
    size_t start;
    size_t length;
    size_t count;
};

// n bytes of 0x11 with the listed positions overwritten; the rows set bytes 2, 3 and 6 to make a
// header appear or not.
std::vector<uint8_t> bytes_with(size_t n, std::initializer_list<std::pair<size_t, uint8_t>> set)
{
    std::vector<uint8_t> v(n, 0x11);
    for (auto [i, b] : set)
        v[i] = b;
    return v;
}

class RecordAreaTest : public ::testing::TestWithParam<AreaRow> {};

TEST_P(RecordAreaTest, StartsAndCounts)
{
    const AreaRow& row = GetParam();
    const RecordArea a = record_area(row.file.data(), row.file.size(), row.test);
    // The area's start as an offset into the file.
    EXPECT_EQ(a.data - row.file.data(), static_cast<long>(row.start)) << row.legend;
    EXPECT_EQ(a.length, row.length) << row.legend;
    EXPECT_EQ(a.count, row.count) << row.legend;
}

// Count is the length divided by 32, rounded down (80 bytes hold 2 records, 100 hold 3), while the
// length keeps the partial tail. The short test accepts bytes 2 and 3 alone and the full test also
// checks byte 6. A file shorter than a header starts its area at its own end.
INSTANTIATE_TEST_SUITE_P(
    Rows, RecordAreaTest,
    ::testing::Values(
        AreaRow{"header only", bytes_with(64, {{2, 0xA0}, {3, 0xA2}, {6, 0xFD}}), HeaderTest::Full, 64, 0, 0},
        AreaRow{"header and two records and a half",
                bytes_with(64 + 80, {{2, 0xA0}, {3, 0xA2}, {6, 0xFD}}), HeaderTest::Full, 64, 80, 2},
        AreaRow{"100 bytes, no header: 3 records", bytes_with(100, {}), HeaderTest::Full, 0, 100, 3},
        AreaRow{"frame start but no header id: full test sees records",
                bytes_with(128, {{2, 0xA0}, {3, 0xA2}, {6, 0x01}}), HeaderTest::Full, 0, 128, 4},
        AreaRow{"frame start but no header id: short test skips 64",
                bytes_with(128, {{2, 0xA0}, {3, 0xA2}, {6, 0x01}}), HeaderTest::Short, 64, 64, 2},
        AreaRow{"header test on a 5-byte file", bytes_with(5, {{2, 0xA0}, {3, 0xA2}}), HeaderTest::Short, 5, 0, 0},
        AreaRow{"empty", {}, HeaderTest::Full, 0, 0, 0}));

class ReadLogFile : public ::testing::Test {
protected:
    std::string write(const std::string& name, size_t size)
    {
        const auto p = (dir / name).string();
        // Binary mode keeps every byte as written.
        std::ofstream f(p, std::ios::binary);
        // Every byte differs from its neighbours, but latitude and longitude
        // (bytes 12 to 19 of a record) stay 0: a place on Earth.
        for (size_t i = 0; i < size; ++i)
            f.put(static_cast<char>(i % kSbpRecordSize >= 12 && i % kSbpRecordSize < 20 ? 0 : i * 7));
        return p;
    }
    testing::ScratchDir scratch{"zr45_read_"};
    const std::filesystem::path& dir = scratch.path;
};

TEST_F(ReadLogFile, ReadsTheWholeFile)
{
    const LogFileData d = read_log_file(write("a.sbp", 100));
    EXPECT_EQ(d.status, 0);
    ASSERT_EQ(d.bytes.size(), 100u);
    // 99 % 32 = 3 lies outside the zeroed bytes, so byte 99 is 99 × 7 cut to a byte.
    EXPECT_EQ(d.bytes[99], uint8_t(99 * 7));
}

TEST_F(ReadLogFile, MissingFileIs140AndEmptyFileIs2)
{
    // A file that cannot be opened gives status 140 and an empty one gives 2; neither returns
    // bytes.
    const LogFileData missing = read_log_file((dir / "none.sbp").string());
    EXPECT_EQ(missing.status, 140);
    EXPECT_TRUE(missing.bytes.empty());
    const LogFileData empty = read_log_file(write("empty.sbp", 0));
    EXPECT_EQ(empty.status, 2);
    EXPECT_TRUE(empty.bytes.empty());
}

TEST_F(ReadLogFile, StopsAtEightMebibytesAndSaysSoOnlyWhenMoreWasThere)
{
    // A file 1000 bytes over the limit still reads with status 0, cut to the limit and with a
    // message; 8388608 is 8 × 1024 × 1024.
    const LogFileData d = read_log_file(write("big.sbp", kLogFileLimit + 1000));
    EXPECT_EQ(d.status, 0);
    EXPECT_EQ(d.bytes.size(), kLogFileLimit);
    EXPECT_EQ(d.message, (dir / "big.sbp").string() + ": only its first 8388608 bytes are read");
    // A file of exactly the limit gets no message, since nothing was cut.
    const LogFileData full = read_log_file(write("full.sbp", kLogFileLimit));
    EXPECT_EQ(full.status, 0);
    EXPECT_EQ(full.bytes.size(), kLogFileLimit);
    EXPECT_EQ(full.message, "");
}

TEST_F(ReadLogFile, AHeaderWithoutRecordsIsALogAndAHeaderWithAPartOfOneIsNot)
{
    const SbpHeader h = build_sbp_header(DeviceIdentity{}, DeviceSettings{});
    std::vector<uint8_t> bytes(h.bytes.begin(), h.bytes.end());
    const auto path = (dir / "h.sbp").string();
    testing::write_file(path, bytes);
    const LogFileData header_only = read_log_file(path);
    EXPECT_EQ(header_only.status, 0);
    EXPECT_EQ(header_only.bytes.size(), kSbpHeaderSize);
    EXPECT_EQ(header_only.message, "");
    // 31 bytes past the header, less than one record.
    bytes.resize(kSbpHeaderSize + 31);
    testing::write_file(path, bytes);
    const LogFileData cut = read_log_file(path);
    // That file is rejected with status 2 and its bytes dropped.
    EXPECT_EQ(cut.status, 2);
    EXPECT_TRUE(cut.bytes.empty());
    EXPECT_EQ(cut.message, path + ": not a log file: 31 bytes are less than one 32-byte record");
}

// GGA's altitude field of alt (cm).
std::string nmea_metres_text(int32_t alt)
{
    // Room for the text; the call's return value is used as its length.
    char buf[24];
    return std::string(buf, put_nmea_metres(buf, alt));
}

TEST(RecordUnits, DegreesKnotsFeetAndMetres)
{
    // Latitude and longitude count 1e-7 degree per unit.
    EXPECT_DOUBLE_EQ(degrees(-335000000), -33.5);
    EXPECT_DOUBLE_EQ(degrees(-5), -0.0000005);
    // 1000 speed units are 10 m/s, given in knots as a long double.
    EXPECT_NEAR(static_cast<double>(knots(1000)), 19.438444924406, 1e-9);
    EXPECT_EQ(knots(0), 0.0L);
    EXPECT_EQ(feet(100), 3);     // 3.28 + 0.5
    EXPECT_EQ(feet(1000), 33);   // 32.8 + 0.5
    EXPECT_EQ(feet(-100), -2);   // -2.78 truncated toward zero
    // 12399 cm is 123.99 m, yet only whole metres are printed: -150 and -50 also lose their
    // fraction toward zero, and -50 loses its sign.
    EXPECT_EQ(nmea_metres_text(12399), "123.00");
    EXPECT_EQ(nmea_metres_text(-150), "-1.00");
    EXPECT_EQ(nmea_metres_text(-50), "0.00");
}

}  // namespace
}  // namespace zr45
