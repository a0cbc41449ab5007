// The readers of other loggers' track files on small files made here: GPX
// 1.0 and 1.1, NMEA with good and bad sentences, the file_id of a FIT file.
#include "fixture.h"
#include "tracks/fit_reader.h"
#include "host/process.h"
#include "analysis/speed_results.h"
#include "model/nmea.h"
#include "model/text.h"
#include "motion.h"
#include "tracks/track_file.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zr45 {
namespace {

using testing::ScratchDir;

// 2024-06-15 10:00:00 UTC in milliseconds after 2000.
constexpr int64_t kTen = (24LL * 365 + 6 + 166) * 86400000LL + 10 * 3600000LL;

// Offsets are subtracted to give UTC: 12:00 at +02:00 and 09:30 at -0030 are both 10:00.
// Surrounding spaces are allowed. Missing seconds, month 13, times before 2000, trailing text and
// a dot with no digits are rejected.
TEST(IsoTime, TheFormsLoggersWrite)
{
    struct Case {
        const char* text;
        bool ok;
        int64_t ms;
    };
    for (const Case& c : {Case{"2024-06-15T10:00:00Z", true, kTen}, Case{"2024-06-15T10:00:00.250Z", true, kTen + 250},
                          Case{"2024-06-15T12:00:00+02:00", true, kTen}, Case{"2024-06-15T09:30:00-0030", true, kTen},
                          Case{" 2024-06-15T10:00:00 ", true, kTen}, Case{"2024-06-15T10:00", false, 0},
                          Case{"2024-13-15T10:00:00Z", false, 0}, Case{"1999-12-31T23:59:59Z", false, 0},
                          Case{"2024-06-15T10:00:00Zjunk", false, 0}, Case{"2024-06-15T10:00:00.Z", false, 0}}) {
        // The milliseconds are compared only when parsing succeeds.
        int64_t ms = 0;
        EXPECT_EQ(parse_iso_time(c.text, ms), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(ms, c.ms) << c.text;
        }
    }
}

class TrackReaders : public ::testing::Test {
protected:
    // Writes text byte for byte into this test's scratch directory and returns the path.
    std::string write(const char* name, const std::string& text)
    {
        const std::string path = (dir.path / name).string();
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }
    ScratchDir dir{"zr45-tracks-"};
};

TEST_F(TrackReaders, Gpx10WithSpeedCourseAndQuality)
{
    // The first point carries every optional field. The second has only time and speed, a negative
    // latitude and longitude, and a fractional second of .200.
    const TrackRead r = read_track(write("ride.gpx", R"(<?xml version="1.0"?>
<gpx version="1.0" creator="Watch X" xmlns="http://www.topografix.com/GPX/1/0">
 <trk><trkseg>
  <trkpt lat="52.5" lon="13.4"><ele>3.5</ele><time>2024-06-15T10:00:00Z</time><course>370</course><speed>10.5</speed><sat>9</sat><hdop>0.8</hdop></trkpt>
  <trkpt lat="-33.25" lon="-70.125"><time>2024-06-15T10:00:01.200Z</time><speed>11</speed></trkpt>
 </trkseg></trk></gpx>)"));
    ASSERT_TRUE(r.ok) << r.error;
    const GpsTrack& f = r.file;
    EXPECT_EQ(f.format, "GPX 1.0");
    EXPECT_EQ(f.device, "Watch X");
    ASSERT_EQ(f.points.size(), 2u);
    const GpsPoint& a = f.points[0];
    EXPECT_TRUE(a.valid_time && a.fix);
    EXPECT_EQ(a.ms, kTen);
    EXPECT_EQ(a.lat, 525000000);
    EXPECT_EQ(a.lon, 134000000);
    EXPECT_FLOAT_EQ(a.elevation, 3.5f);
    EXPECT_FLOAT_EQ(a.speed, 10.5f);
    // A course of 370 is wrapped to 10.
    EXPECT_FLOAT_EQ(a.course, 10.0f);
    EXPECT_EQ(a.satellites, 9);
    EXPECT_FLOAT_EQ(a.hdop, 0.8f);
    const GpsPoint& b = f.points[1];
    EXPECT_EQ(b.ms, kTen + 1200);
    // -33.25 and -70.125 degrees become -332500000 and -701250000 in 1e-7 degrees.
    EXPECT_EQ(b.lat, -332500000);
    EXPECT_EQ(b.lon, -701250000);
    // A missing HDOP reads as NaN and a missing satellite count as -1.
    EXPECT_TRUE(std::isnan(b.hdop));
    EXPECT_EQ(b.satellites, -1);
    // The three flags are true even though the second point lacks HDOP and satellites.
    EXPECT_TRUE(f.has_speed && f.has_hdop && f.has_satellites);
}

TEST_F(TrackReaders, Gpx11SpeedInAnExtensionOrNone)
{
    // The speed comes from a TrackPointExtension, and the metadata carries a different time that
    // must not be taken as the point's time.
    const char* with = R"(<gpx version="1.1" creator="Phone" xmlns="http://www.topografix.com/GPX/1/1"
 xmlns:tpx="http://www.garmin.com/xmlschemas/TrackPointExtension/v2"><metadata><time>2020-01-01T00:00:00Z</time></metadata>
 <trk><name>ride</name><trkseg>
  <trkpt lat="52.5" lon="13.4"><time>2024-06-15T10:00:00Z</time><extensions><tpx:TrackPointExtension><tpx:speed>7.25</tpx:speed></tpx:TrackPointExtension></extensions></trkpt>
 </trkseg></trk></gpx>)";
    // Recognised by content: the name says nothing.
    const TrackRead r = read_track(write("ride.txt", with));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.file.format, "GPX 1.1");
    ASSERT_EQ(r.file.points.size(), 1u);
    EXPECT_FLOAT_EQ(r.file.points[0].speed, 7.25f);
    EXPECT_EQ(r.file.points[0].ms, kTen);  // not the metadata's time
    EXPECT_TRUE(r.file.has_speed);
    EXPECT_FALSE(r.file.has_hdop || r.file.has_satellites);

    // This file has no namespace. Its second point is a self-closing tag without a time, so it
    // counts as a fix with no valid time.
    const TrackRead bare = read_track(write("bare.gpx", R"(<gpx version="1.1" creator="Phone"><trk><trkseg>
  <trkpt lat="52.5" lon="13.4"><time>2024-06-15T10:00:00Z</time></trkpt><trkpt lat="52.6" lon="13.4"/></trkseg></trk></gpx>)"));
    ASSERT_TRUE(bare.ok) << bare.error;
    ASSERT_EQ(bare.file.points.size(), 2u);
    EXPECT_FALSE(bare.file.has_speed);
    EXPECT_FALSE(bare.file.points[1].valid_time);
    EXPECT_TRUE(bare.file.points[1].fix);
}

// A sentence with its checksum.
std::string sentence(const std::string& body)
{
    // The checksum is the XOR of every character between '$' and '*'. It is written as two
    // uppercase hex digits and the sentence ends in CR LF.
    unsigned sum = 0;
    for (char c : body)
        sum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", sum);
    return "$" + body + tail;
}

TEST_F(TrackReaders, BadFilesNameTheirReason)
{
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    const Case cases[] = {
        // No format of another logger: read as the device's log.
        {"empty.gpx", "", "not a log file: it is empty"},
        {"words.gpx", "hello, world\n", "not a log file: 13 bytes are less than one 32-byte record"},
        {"points.gpx", R"(<gpx version="1.1"><wpt lat="1" lon="2"/></gpx>)",
         "a GPX file without track points: it holds 1 waypoint"},
        {"cut.gpx", R"(<gpx version="1.1"><trk><trkseg><trkpt lat="1" lon="2"><time>2024-06-15T10:00:00Z</time>)",
         "not a whole GPX file: its XML breaks off or is malformed at line 1"},
        {"route.gpx", R"(<gpx version="1.1"><wpt lat="1" lon="2"/><rte><rtept lat="1" lon="2"/><rtept lat="1" lon="3"/></rte></gpx>)",
         "a GPX file without track points: it holds 1 waypoint and 2 route points"},
        {"untimed.gpx", R"(<gpx version="1.1"><trk><trkseg><trkpt lat="1" lon="2"/><trkpt lat="1" lon="2.001"><time>noon</time></trkpt></trkseg></trk></gpx>)",
         "2 points, none with a time"},
        {"undated.nmea", sentence("GPRMC,100000.00,A,5230.0000,N,01324.0000,E,19.44,090.0,,,,A"), "1 point, none with a time"},
        {"other.xml", R"(<kml><!-- <gpx here --></kml>)", "not a GPX file: its root element is <kml>"},
        {"noise.nmea", "$GPRMC,garbage*00\n$GPGGA,more*11\n", "no NMEA sentence could be read"},
        {"gga.nmea", sentence("GPGGA,100000.00,5230.0000,N,01324.0000,E,1,09,0.8,3.5,M,,,,"),
         "no RMC sentence with a time and date"},
    };
    for (const Case& c : cases) {
        const TrackRead r = read_track(write(c.name, c.text));
        EXPECT_FALSE(r.ok) << c.name;
        // Every error is the file's path, ": ", then the reason.
        EXPECT_EQ(r.error, (dir.path / c.name).string() + ": " + c.reason) << c.name;
    }
    EXPECT_FALSE(read_track((dir.path / "missing.gpx").string()).ok);
}

// A GPX file of six points, one a line from line 3 on, a second apart.
std::vector<std::string> gpx_lines()
{
    std::vector<std::string> lines = {R"(<?xml version="1.0"?>)", R"(<gpx version="1.1" creator="Watch"><trk><trkseg>)"};
    for (int k = 0; k < 6; ++k)
        lines.push_back(format(R"(<trkpt lat="52.5" lon="13.40%d"><time>2024-06-15T10:00:0%dZ</time><speed>5</speed></trkpt>)", k, k));
    lines.push_back("</trkseg></trk></gpx>");
    return lines;
}

// Joins lines[from] up to but not including lines[to], each followed by a newline.
std::string joined(const std::vector<std::string>& lines, size_t from, size_t to)
{
    std::string text;
    for (size_t k = from; k < to; ++k)
        text += lines[k] + "\n";
    return text;
}

TEST_F(TrackReaders, AGpxThatBreaksKeepsThePointsBeforeTheBreak)
{
    const std::vector<std::string> lines = gpx_lines();
    // The fourth point (line 6) damaged in two ways.
    std::vector<std::string> attribute = lines, closing = lines;
    attribute[5].replace(attribute[5].find("<speed>"), 7, "<speed unit=ms>");
    closing[5].replace(closing[5].find("</trkpt>"), 8, "</trkpx>");
    struct Case {
        const char* name;
        std::string text;
        size_t points;
        int line;
    };
    const Case cases[] = {
        {"after three points", joined(lines, 0, 5), 3, 5},
        {"mid-point", joined(lines, 0, 5) + R"(<trkpt lat="52.5" lon="13.403"><time>2024-06-15T10:00:03Z</ti)", 3, 6},
        {"mid-tag", joined(lines, 0, 5) + R"(<trkpt lat="52.5" lo)", 3, 6},
        {"an unquoted attribute", joined(attribute, 0, attribute.size()), 3, 6},
        {"a wrong closing tag", joined(closing, 0, closing.size()), 3, 6},
    };
    for (const Case& c : cases) {
        const std::string path = write("broken.gpx", c.text);
        const TrackRead r = read_track(path);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
        ASSERT_EQ(r.file.points.size(), c.points) << c.name;
        for (size_t k = 0; k < c.points; ++k) {
            EXPECT_EQ(r.file.points[k].ms, kTen + int64_t(k) * 1000) << c.name;
            EXPECT_FLOAT_EQ(r.file.points[k].speed, 5.0f) << c.name;
        }
        // A broken GPX still succeeds. The note gives the break line and the number of points
        // kept.
        EXPECT_EQ(r.note, format("%s: its XML breaks off or is malformed at line %d: the %zu track points before it are read",
                                 path.c_str(), c.line, c.points))
            << c.name;
    }
    // A whole file says nothing.
    const TrackRead whole = read_track(write("whole.gpx", joined(lines, 0, lines.size())));
    ASSERT_TRUE(whole.ok) << whole.error;
    EXPECT_EQ(whole.file.points.size(), 6u);
    EXPECT_EQ(whole.note, "");
}

TEST_F(TrackReaders, NmeaJoinsTheSentencesOfOneFixAndCountsTheBadOnes)
{
    // A line that is not a sentence is ignored and not counted among the skipped ones.
    std::string text = "logged by a phone app\n";
    text += sentence("GPGGA,100000.00,5230.0000,N,01324.0000,E,1,09,0.9,3.5,M,,,,");
    text += sentence("GPGSA,A,3,01,02,03,04,05,06,07,08,09,,,,1.5,0.8,1.2");
    text += sentence("GPRMC,100000.00,A,5230.0000,N,01324.0000,E,19.44,090.0,150624,,,A");
    // The next second: a flipped checksum, a sentence cut short, then a
    // fix lost (V) with a good RMC.
    std::string bad = sentence("GPGGA,100001.00,5230.0100,N,01324.0000,E,1,04,2.0,3.5,M,,,,");
    // Flipping the last checksum digit between '0' and '1' always changes the checksum. The digit
    // sits at size − 3, just before CR LF.
    bad[bad.size() - 3] = bad[bad.size() - 3] == '0' ? '1' : '0';
    text += bad;
    // This sentence has no '*' checksum, so it counts as cut short.
    text += "$GNRMC,100001.00,A,5230.01\r\n";
    // A sentence cut short with the next one run on after it, on one line.
    text += "$GPGGA,100002.5" + sentence("GNRMC,100002.50,V,,,,,,,150624,,,N");
    const TrackRead r = read_track(write("ride.log", text));
    ASSERT_TRUE(r.ok) << r.error;
    const GpsTrack& f = r.file;
    EXPECT_EQ(f.format, "NMEA 0183");
    EXPECT_EQ(r.note, (dir.path / "ride.log").string() + ": 3 sentences skipped: 1 with a wrong checksum, 2 cut short");
    // Only two points come out, because the bad GGA and the cut RMC leave nothing readable for
    // 10:00:01.
    ASSERT_EQ(f.points.size(), 2u);
    const GpsPoint& a = f.points[0];
    EXPECT_TRUE(a.valid_time && a.fix);
    EXPECT_EQ(a.ms, kTen);
    EXPECT_EQ(a.lat, 525000000);
    EXPECT_EQ(a.lon, 134000000);
    // 19.44 knots × 0.514444 ≈ 10.0007 m/s.
    EXPECT_NEAR(a.speed, 10.0, 1e-3);  // 19.44 knots
    EXPECT_FLOAT_EQ(a.course, 90.0f);
    EXPECT_EQ(a.satellites, 9);
    // The GGA gave 0.9. In the GSA, 0.8 is the middle of its three DOP values and replaces it.
    EXPECT_FLOAT_EQ(a.hdop, 0.8f);  // the GSA's, after the GGA's
    EXPECT_FLOAT_EQ(a.elevation, 3.5f);
    const GpsPoint& b = f.points[1];
    EXPECT_EQ(b.ms, kTen + 2500);
    EXPECT_FALSE(b.fix);
    EXPECT_TRUE(f.has_speed && f.has_hdop && f.has_satellites);
}

// A FIT file's header, then a definition and data of a message.
std::string fit_file(uint16_t global, uint16_t manufacturer, uint16_t product)
{
    // The header byte 0x40 is a definition for local type 0. It is followed by a reserved byte, 0
    // for little-endian, the global number in little-endian and a count of 3 fields. The data
    // message (header 0x00) then gives 4, the manufacturer and the product.
    std::string body;
    // Definition of local type 0: little-endian, the global number, two
    // fields: 1 and 2, two bytes each, base type uint16.
    body += char(0x40);
    body += std::string{0, 0, char(global & 0xFF), char(global >> 8), 3};
    body += std::string{0, 1, 0};  // field 0 (type), one byte, enum
    body += std::string{1, 2, char(0x84)};
    body += std::string{2, 2, char(0x84)};
    body += char(0x00);
    body += std::string{4, char(manufacturer & 0xFF), char(manufacturer >> 8), char(product & 0xFF), char(product >> 8)};
    // The 14-byte header holds protocol 0x10, profile 0 and the body size in little-endian, then
    // ".FIT". Its CRC and the file's closing CRC are left as zero bytes.
    std::string header{14, 0x10, 0, 0};
    const auto size = static_cast<uint32_t>(body.size());
    for (int k = 0; k < 4; ++k)
        header += char(size >> (8 * k) & 0xFF);
    header += ".FIT";
    header += std::string(2, '\0');
    return header + body + std::string(2, '\0');
}

TEST(FitMaker, FromTheFileIdMessage)
{
    // Manufacturer 1 is named "Garmin". An unknown number such as 999 is shown as plain numbers.
    const std::string fit = fit_file(0, 1, 3121);
    ASSERT_TRUE(reader_for(fit));
    const std::optional<FitMaker> maker = fit_maker(fit);
    ASSERT_TRUE(maker);
    EXPECT_EQ(fit_device_name(*maker), "Garmin 3121");
    EXPECT_EQ(fit_device_name({999, 1}), "manufacturer 999 product 1");
    // Only global message 0 gives a maker. The first 20 bytes stop inside the definition, and an
    // empty string has no header.
    EXPECT_FALSE(fit_maker(fit_file(20, 1, 3121)));  // a record, no file_id
    EXPECT_FALSE(fit_maker(fit.substr(0, 20)));      // cut short
    EXPECT_FALSE(fit_maker(""));
}

}  // namespace
}  // namespace zr45

namespace zr45 {
namespace {

TEST_F(TrackReaders, FitThroughGpsbabel)
{
    // A FIT file made from a GPX by GPSBabel, read back through it.
    const std::string gpx = write("made.gpx", R"(<gpx version="1.0" creator="Watch X"><trk><trkseg>
  <trkpt lat="52.5" lon="13.4"><time>2024-06-15T10:00:00Z</time><speed>10.5</speed></trkpt>
  <trkpt lat="52.5001" lon="13.4"><time>2024-06-15T10:00:01Z</time><speed>10.75</speed></trkpt>
 </trkseg></trk></gpx>)");
    const std::string fit = (dir.path / "made.bin").string();
    // GPSBabel must be on the path. It converts the GPX to FIT, and read_track reads the FIT back
    // through it.
    ASSERT_TRUE(run_program_and_wait("gpsbabel", {"-i", "gpx", "-f", gpx, "-o", "garmin_fit", "-F", fit}, {}).succeeded());
    const TrackRead r = read_track(fit);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.file.format, "FIT");
    EXPECT_FALSE(r.file.device.empty());
    ASSERT_EQ(r.file.points.size(), 2u);
    EXPECT_EQ(r.file.points[1].ms, kTen + 1000);
    EXPECT_NEAR(r.file.points[1].speed, 10.75, 0.01);
    // FIT stores semicircles of 180/2^31 ≈ 8.4e-8 degrees, so the latitude is compared within 10
    // units of 1e-7 degrees.
    EXPECT_NEAR(r.file.points[1].lat, 525001000, 10);

    // A FIT header over nothing GPSBabel can read.
    std::string broken = fit_file(0, 1, 3121);
    // 18 bytes are the 14-byte header plus the start of the definition, which GPSBabel cannot
    // read. The error then starts with the path and GPSBabel's reason.
    broken.resize(18);
    const TrackRead bad = read_track(write("broken.fit", broken));
    EXPECT_FALSE(bad.ok);
    EXPECT_EQ(bad.error.rfind((dir.path / "broken.fit").string() + ": GPSBabel cannot read it as FIT: gpsbabel ", 0), 0u)
        << bad.error;
}

// The FIT check sum (CRC-16 of its own kind) of bytes.
uint16_t fit_crc(const std::string& bytes)
{
    static const uint16_t table[16] = {0x0000, 0xCC01, 0xD801, 0x1400, 0xF001, 0x3C00, 0x2800, 0xE401,
                                       0xA001, 0x6C00, 0x7800, 0xB401, 0x5000, 0x9C01, 0x8801, 0x4400};
    // Starting from 0, each byte is processed low nibble first, then high nibble. Each step mixes
    // the table entry for the CRC's low four bits with the entry for the nibble.
    uint16_t crc = 0;
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        for (const int nibble : {b & 0x0F, b >> 4}) {
            const uint16_t low = table[crc & 0x0F];
            crc = static_cast<uint16_t>(((crc >> 4) & 0x0FFF) ^ low ^ table[nibble]);
        }
    }
    return crc;
}

// A whole FIT file of the locations type: its file_id, then a location
// message (lat and lon in semicircles) for each position given in degrees.
std::string fit_locations(const std::vector<std::pair<double, double>>& places)
{
    // u16 writes two little-endian bytes. s32 writes the four two's-complement bytes of a signed
    // value, least significant first.
    auto u16 = [](unsigned v) { return std::string{char(v & 0xFF), char(v >> 8 & 0xFF)}; };
    auto s32 = [](int32_t v) {
        std::string b;
        for (int k = 0; k < 4; ++k)
            b += char(uint32_t(v) >> (8 * k) & 0xFF);
        return b;
    };
    std::string body;
    // The file_id definition (local 0, global 0) has field 0 as one enum byte and fields 1 and 2
    // as uint16 (0x84). Its data message gives manufacturer 1 and product 3121.
    body += std::string{char(0x40), 0, 0} + u16(0) + std::string{3, 0, 1, 0, 1, 2, char(0x84), 2, 2, char(0x84)};
    body += std::string{0, 8} + u16(1) + u16(3121);  // type 8: locations
    // The definition for local 1 with global number 29 has fields 1 and 2, each a sint32 (0x85) of
    // four bytes.
    body += std::string{char(0x41), 0, 0} + u16(29) + std::string{2, 1, 4, char(0x85), 2, 4, char(0x85)};
    for (const auto& [lat, lon] : places)
        body += std::string{1} + s32(int32_t(std::lround(lat * 2147483648.0 / 180))) + s32(int32_t(std::lround(lon * 2147483648.0 / 180)));
    // The header CRC covers its first 12 bytes. The closing CRC covers the header with its CRC
    // plus the body.
    std::string header = std::string{14, 0x10} + u16(2100) + s32(int32_t(body.size())) + ".FIT";
    header += u16(fit_crc(header));
    const std::string file = header + body;
    return file + u16(fit_crc(file));
}

TEST_F(TrackReaders, AFitFileOfLocationsNamesItselfAndWhatItHolds)
{
    const std::string path = write("spots.fit", fit_locations({{52.0, 4.0}, {52.1, 4.1}, {52.2, 4.2}}));
    const TrackRead r = read_track(path);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error, path + ": a FIT file without track points: it holds 3 locations");
}

TEST_F(TrackReaders, AFiveHertzRideGivesTheSameResultsAsItsLogNmeaGpxAndFit)
{
    // Reaches and a jibe, five records a second.
    using testing::Motion;
    // Five records a second make each reach many points long, which tests the 2 s, 10 s and 500 m
    // results on dense data.
    const std::vector<SbpRecord> records =
        Motion::legs({{5, 20}, {12, 40}, {16, 30}, {7, 10}, {14, 60}}, testing::u_turn(650, 12)).records(5);
    // The device log's own points are the reference the three other formats must reproduce.
    const std::vector<GpsPoint> log = gps_points(records.data(), records.size());
    // GPX 1.0 with each point's speed, which GPSBabel carries into the FIT file.
    std::string text = R"(<gpx version="1.0" creator="test"><trk><trkseg>)";
    for (const GpsPoint& p : log) {
        std::string when = date_time_text(p.ms);  // "2024-06-15 10:00:00"
        // The space at index 10 of "yyyy-mm-dd hh:mm:ss" becomes 'T' for ISO form, and the
        // milliseconds are added from p.ms % 1000.
        when[10] = 'T';
        // Positions in 1e-7 degrees printed with seven decimals lose nothing. Speed keeps three
        // decimals.
        text += format(R"(<trkpt lat="%.7f" lon="%.7f"><time>%s.%03dZ</time><speed>%.3f</speed></trkpt>)", p.lat * 1e-7,
                       p.lon * 1e-7, when.c_str(), int(p.ms % 1000), double(p.speed));
    }
    const std::string gpx = write("ride.gpx", text + "</trkseg></trk></gpx>");
    const std::string fit = (dir.path / "ride.fit").string();
    ASSERT_TRUE(run_program_and_wait("gpsbabel", {"-i", "gpx", "-f", gpx, "-o", "garmin_fit", "-F", fit}, {}).succeeded());
    // The buffer is sized for the largest output per record, then shrunk to the bytes
    // write_nmea_block reports.
    std::string nmea(records.size() * kNmeaBytesPerRecord, '\0');
    nmea.resize(write_nmea_block(records.data(), records.size(), nmea.data()));
    const std::string nmea_path = write("ride.nmea", nmea);
    // Each read must keep every point (none left out) and give the same six results: the best 2 s,
    // best 10 s, best 500 m, alpha 500, distance and duration.
    auto speeds = [](const std::vector<GpsPoint>& points) {
        const SpeedAnalysis a = speed_analysis(points.data(), points.size());
        const SpeedResults& r = a.results;
        EXPECT_EQ(a.track.left_out.total(), 0u);
        return std::vector<double>{r.best_2s->speed(),   r.best_10s->speed(), r.best_500m->speed(),
                                   r.alpha_500->speed(), r.distance,          r.duration};
    };
    const std::vector<double> expected = speeds(log);
    for (const std::string& path : {nmea_path, gpx, fit}) {
        const TrackRead r = read_track(path);
        ASSERT_TRUE(r.ok) << r.error;
        ASSERT_EQ(r.file.points.size(), log.size()) << path;
        const std::vector<double> got = speeds(r.file.points);
        // Each format keeps speeds and positions to its own digits: within
        // 0.01 knot, and a decimetre in a kilometre.
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR(got[k], expected[k], 5e-3 * std::max(1.0, expected[k] / 50)) << path << " " << k;
    }
}

}  // namespace
}  // namespace zr45
