// The log conversion: the NMEA and PLT writers record by record, the outputs
// of a conversion run, splitting at gaps, and the external-program runner.
#include "fixture.h"
#include "log_records.h"

#include "host/process.h"
#include "log/convert.h"
#include "log/plt.h"
#include "log/split.h"
#include "model/browser.h"
#include "model/nmea.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace zr45::testing {
namespace {

namespace fs = std::filesystem;

// Each field is narrowed to a byte, so the year is given in two digits, such as 16.
SbpTime at(int year, int month, int day, int hour, int minute, int second)
{
    return {static_cast<uint8_t>(year), static_cast<uint8_t>(month), static_cast<uint8_t>(day),
            static_cast<uint8_t>(hour), static_cast<uint8_t>(minute), static_cast<uint8_t>(second)};
}

// 2016-05-01 10:00:00.125 at 52.5 N 13.4 E, 34.56 m, 250 cm/s, course 90.50,
// HDOP 1.2, 9 satellites.
SbpRecord base_record()
{
    // record_at makes the record for the given time, and the milliseconds are set on top of it.
    SbpRecord r = record_at(at(16, 5, 1, 10, 0, 0));
    r.msec = 125;
    return r;
}

// Copies the base record and applies one change, so each case differs from the base in only what
// it names.
template <typename Change>
SbpRecord with(Change change)
{
    SbpRecord r = base_record();
    change(r);
    return r;
}

// ---- NMEA ----

struct NmeaCase {
    const char* legend;
    SbpRecord record;
    const char* expected;  // the GGA and the RMC sentence
};

class NmeaSentences : public ::testing::TestWithParam<NmeaCase> {};

// One record gives one GGA and one RMC sentence; the returned size is how many of the buffer's
// bytes were written.
TEST_P(NmeaSentences, GgaThenRmcWithChecksumAndCrLf)
{
    const NmeaCase& c = GetParam();
    std::vector<char> out(kNmeaBytesPerRecord);
    const size_t n = write_nmea_block(&c.record, 1, out.data());
    EXPECT_EQ(std::string(out.data(), n), c.expected);
}

// Coordinates are in 1e-7 degrees: -1000000 is 0.1° west, 6 minutes, and -5000000 is 0.5° south,
// 30 minutes. Speed in cm/s turns into knots: 250 gives 4.86 and 100 gives 1.94. Course is in
// hundredths of a degree. HDOP is a fifth of the stored value: 6 gives 1.2, 7 gives 1.4 and 52
// gives 10.4. Altitude 3456 is written as 34.00 and -150 as -1.00. Milliseconds of 1500 show as
// .500, and no second is carried over.
INSTANTIATE_TEST_SUITE_P(
    Records, NmeaSentences,
    ::testing::Values(
        NmeaCase{"north_east", base_record(),
                 "$GPGGA,100000.125,5230.0000,N,01324.0000,E,1,09,1.2,34.00,M,,,,*05\r\n"
                 "$GPRMC,100000.125,A,5230.0000,N,01324.0000,E,4.86,90.50,010516,,*31\r\n"},
        NmeaCase{"west_of_greenwich", with([](SbpRecord& r) { r.lon = -1000000; }),
                 "$GPGGA,100000.125,5230.0000,N,00006.0000,W,1,09,1.2,34.00,M,,,,*15\r\n"
                 "$GPRMC,100000.125,A,5230.0000,N,00006.0000,W,4.86,90.50,010516,,*21\r\n"},
        NmeaCase{"south_under_one_degree_keeps_its_S", with([](SbpRecord& r) { r.lat = -5000000; }),
                 "$GPGGA,100000.125,0030.0000,S,01324.0000,E,1,09,1.2,34.00,M,,,,*1F\r\n"
                 "$GPRMC,100000.125,A,0030.0000,S,01324.0000,E,4.86,90.50,010516,,*2B\r\n"},
        NmeaCase{"100_cm_s_is_1_94_knots",
                 with([](SbpRecord& r) {
                     r.sog = 100;
                     r.cog = 5;
                     r.hdop = 7;
                     r.svid_count = 12;
                 }),
                 "$GPGGA,100000.125,5230.0000,N,01324.0000,E,1,12,1.4,34.00,M,,,,*09\r\n"
                 "$GPRMC,100000.125,A,5230.0000,N,01324.0000,E,1.94,0.05,010516,,*0E\r\n"},
        NmeaCase{"standing_still_below_sea_level",
                 with([](SbpRecord& r) {
                     r.sog = 0;
                     r.cog = 35999;
                     r.hdop = 52;
                     r.alt = -150;
                 }),
                 "$GPGGA,100000.125,5230.0000,N,01324.0000,E,1,09,10.4,-1.00,M,,,,*28\r\n"
                 "$GPRMC,100000.125,A,5230.0000,N,01324.0000,E,0.00,359.99,010516,,*08\r\n"},
        NmeaCase{"milliseconds_over_999", with([](SbpRecord& r) { r.msec = 1500; }),
                 "$GPGGA,100000.500,5230.0000,N,01324.0000,E,1,09,1.2,34.00,M,,,,*06\r\n"
                 "$GPRMC,100000.500,A,5230.0000,N,01324.0000,E,4.86,90.50,010516,,*32\r\n"},
        NmeaCase{"all_zero_record", SbpRecord{},
                 "$GPGGA,000000.000,0000.0000,N,00000.0000,E,1,00,0.0,0.00,M,,,,*3F\r\n"
                 "$GPRMC,000000.000,A,0000.0000,N,00000.0000,E,0.00,0.00,001255,,*00\r\n"},
        NmeaCase{"invalid_time_is_still_written", with([](SbpRecord& r) { r.utc = encode_sbp_time(at(16, 5, 1, 25, 0, 0)); }),
                 "$GPGGA,250000.125,5230.0000,N,01324.0000,E,1,09,1.2,34.00,M,,,,*03\r\n"
                 "$GPRMC,250000.125,A,5230.0000,N,01324.0000,E,4.86,90.50,010516,,*37\r\n"}),
    [](const ::testing::TestParamInfo<NmeaCase>& info) { return std::string(info.param.legend); });

// For each length from 0 to 20 the expected checksum is the XOR of the characters, worked out here
// one at a time.
TEST(NmeaChecksum, XorOfTheCharactersAfterTheDollar)
{
    std::string s = "GPGLL,4916.45,N,12311.12,W,225444,A";
    append_nmea_checksum(s);
    EXPECT_EQ(s, "GPGLL,4916.45,N,12311.12,W,225444,A*31\r\n");
    std::string empty;
    append_nmea_checksum(empty);
    EXPECT_EQ(empty, "*00\r\n");
    // Every length around the eight characters taken at a time.
    for (size_t n = 0; n <= 20; ++n) {
        std::string text = std::string("GPRMC,123519,A,4807.038,N").substr(0, n);
        unsigned sum = 0;
        for (char c : text)
            sum ^= static_cast<unsigned char>(c);
        append_nmea_checksum(text);
        char expected[8];
        std::snprintf(expected, sizeof expected, "*%02X\r\n", sum);
        EXPECT_EQ(text.substr(n), expected) << n;
    }
}

// Tries all 65536 speeds; the ASSERT stops at the first one that differs from what printf makes of
// knots().
TEST(NmeaSpeed, EverySpeedAsPrintfWritesItsKnots)
{
    for (uint32_t sog = 0; sog <= 0xFFFF; ++sog) {
        char ours[16];
        const std::string text(ours, put_knots(ours, static_cast<uint16_t>(sog)));
        char theirs[32];
        std::snprintf(theirs, sizeof theirs, "%.2Lf", knots(static_cast<uint16_t>(sog)));
        ASSERT_EQ(text, theirs) << sog;
    }
}

// ---- PLT ----

struct PltCase {
    const char* legend;
    SbpRecord record;
    const char* expected;  // the line, or "" when the record writes none
};

class PltLines : public ::testing::TestWithParam<PltCase> {};

// Without the header, a record with a valid date writes one line, and any other record writes
// nothing.
TEST_P(PltLines, OneLinePerRecordWithAValidDate)
{
    const PltCase& c = GetParam();
    std::vector<char> out(kPltHeaderRoom + kPltBytesPerRecord);
    const size_t n = write_plt_block(&c.record, 1, out.data(), false);
    EXPECT_EQ(std::string(out.data(), n), c.expected);
}

// The date number's fraction is the time of day: 10:00 is 10/24 = 0.4166667, and 23:59:59 is
// 0.9999884. An ee_vel of 0x0F marks a segment start. 34.56 m is written as 113 feet and -1.5 m as
// -4.
INSTANTIATE_TEST_SUITE_P(
    Records, PltLines,
    ::testing::Values(
        PltCase{"north_east", base_record(),
                " 52.500000, 13.400000, 0,     113,   42491.4166667, 01-May-2016, 10:00:00\r\n"},
        PltCase{"segment_start_and_negative_altitude",
                with([](SbpRecord& r) {
                    r.lat = -335000000;
                    r.lon = -1000000;
                    r.alt = -150;
                    r.ee_vel = 0x0F;
                }),
                "-33.500000, -0.100000, 1,      -4,   42491.4166667, 01-May-2016, 10:00:00\r\n"},
        PltCase{"leap_day", with([](SbpRecord& r) { r.utc = encode_sbp_time(at(16, 2, 29, 23, 59, 59)); }),
                " 52.500000, 13.400000, 0,     113,   42429.9999884, 29-Feb-2016, 23:59:59\r\n"},
        PltCase{"29_february_of_a_common_year", with([](SbpRecord& r) { r.utc = encode_sbp_time(at(15, 2, 29, 10, 0, 0)); }),
                ""},
        PltCase{"30_february", with([](SbpRecord& r) { r.utc = encode_sbp_time(at(16, 2, 30, 10, 0, 0)); }), ""},
        PltCase{"invalid_time", with([](SbpRecord& r) { r.utc = encode_sbp_time(at(16, 5, 1, 25, 0, 0)); }), ""},
        PltCase{"all_zero_record", SbpRecord{}, ""}),
    [](const ::testing::TestParamInfo<PltCase>& info) { return std::string(info.param.legend); });

// The header comes once at the top, and only the record dated 30 February is left out; one second
// later adds 1/86400 ≈ 0.0000116 to the date number.
TEST(PltBlock, AnImpossibleDateSkipsOnlyItsOwnRecord)
{
    const std::vector<SbpRecord> records = {
        base_record(), with([](SbpRecord& r) { r.utc = encode_sbp_time(at(16, 2, 30, 10, 0, 0)); }),
        with([](SbpRecord& r) { r.utc = encode_sbp_time(at(16, 5, 1, 10, 0, 1)); })};
    std::vector<char> out(kPltHeaderRoom + records.size() * kPltBytesPerRecord);
    const size_t n = write_plt_block(records.data(), records.size(), out.data(), true);
    EXPECT_EQ(std::string(out.data(), n),
              std::string(kPltHeader) +
                  " 52.500000, 13.400000, 0,     113,   42491.4166667, 01-May-2016, 10:00:00\r\n"
                  " 52.500000, 13.400000, 0,     113,   42491.4166782, 01-May-2016, 10:00:01\r\n");
}

// ---- Conversion runs ----

std::string read_text(const std::string& path)
{
    // Read in binary, so the CRLF endings come back as they were written.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts matches that do not overlap, each search starting after the previous match.
size_t count_of(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// A conversion in a fresh working folder, on a session of its own with the
// front end recorded.
class ConvertTest : public ::testing::Test {
protected:
    // Each test runs in a new folder made by mkdtemp and made the current folder, so all relative
    // file names end up there.
    void SetUp() override
    {
        s.set_front_end(&ui);
        old_dir_ = fs::current_path();
        std::string tmpl = (fs::temp_directory_path() / "zr45-convert-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        // Goes back to the old folder before deleting the test's own folder.
        fs::current_path(old_dir_);
        fs::remove_all(dir_);
    }

    // A gpsbabel that runs this shell script, in a folder of its own; returns
    // that folder, for the PATH.
    std::string fake_gpsbabel(const std::string& script)
    {
        // The script gets owner read, write and run rights, so it can be started as a program.
        fs::create_directory("bin");
        std::ofstream("bin/gpsbabel") << "#!/bin/sh\n" << script;
        fs::permissions("bin/gpsbabel", fs::perms::owner_all);
        return (dir_ / "bin").string();
    }

    // "Convert Log" on `name` with the given boxes.
    int convert(const std::string& name, bool gpx, bool kml, bool plt, bool csv)
    {
        s.form.Edit_Filename = name;
        s.form.CheckBox_GPX = gpx;
        s.form.CheckBox_KML = kml;
        s.form.CheckBox_PLT = plt;
        s.form.CheckBox_CSV = csv;
        return convert_log(s);
    }

    // Lists only names, so the checks see which files a conversion left behind.
    std::set<std::string> files() const
    {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(dir_))
            names.insert(e.path().filename().string());
        return names;
    }

    const std::vector<std::string>& lines() { return s.log.lines(); }

    RecordingFrontEnd ui;
    Session s;
    fs::path dir_;

private:
    fs::path old_dir_;
};

// The progress goes to 3 of 3 and is then set to 0 of 0.
TEST_F(ConvertTest, PltOnlyWritesNoNmeaAndStartsNoGpsbabel)
{
    write_log("ride.sbp", ride(3));
    EXPECT_EQ(convert("ride.sbp", false, false, true, false), 0);
    EXPECT_EQ(files(), (std::set<std::string>{"ride.sbp", "ride.plt"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"converting...", "ride.*files generated"}));
    EXPECT_EQ(s.form.Label_convert_statistic, "[Total:3,No Fix:0,Bad:0]");
    EXPECT_EQ(s.form.Edit_StringGrid, "ride.sbp");
    EXPECT_TRUE(s.form.BitBtn_offline_convert_enabled);
    EXPECT_EQ(ui.progress, (std::vector<std::pair<long, long>>{{3, 3}, {0, 0}}));
}

// 4097 records are one full block of 4096 and one more. The second block's first record is marked
// 0xFD as well, and both look like headers, yet they must still be converted as records.
TEST_F(ConvertTest, BlocksOf4096RecordsWithTheHeaderOnceAndNoRecordLost)
{
    // A headerless file whose first record starts like a header (A0 A2), and
    // whose second block starts with a record that has every mark of one
    // (A0 A2 .. FD): both are records and are converted.
    std::vector<SbpRecord> records = ride(4097);
    // 0xA2A0 is 41632 milliseconds, which the NMEA writes as .632.
    records[0].msec = 0xA2A0;
    records[4096].msec = 0xA2A0;
    records[4096].utc = encode_sbp_time(at(16, 7, 30, 16, 5, 7));
    // Checks that the record really has the 0xFD a header would have.
    ASSERT_EQ(log_bytes({records[4096]}, false)[6], 0xFD);
    write_log("long.sbp", records, false);

    EXPECT_EQ(convert("long.sbp", false, false, true, false), 0);
    s.form.CheckBox_PLT = false;
    const uint8_t nmea_only = kConvertNmea;
    // A second run, straight from the records, that writes only the NMEA file.
    EXPECT_EQ(convert_records(s, read_log_file("long.sbp"), "long", nmea_only), 0);

    const std::string plt = read_text("long.plt");
    EXPECT_EQ(count_of(plt, "OziExplorer Track Point File"), 1u);
    // 6 header lines and one line for each of the 4097 records.
    EXPECT_EQ(count_of(plt, "\r\n"), 6u + 4097u);
    EXPECT_NE(plt.find("30-Jul-2016, 16:05:07\r\n"), std::string::npos);
    const std::string nmea = read_text("long.NMEA");
    EXPECT_EQ(count_of(nmea, "$GPGGA,"), 4097u);
    EXPECT_EQ(count_of(nmea, "$GPRMC,"), 4097u);
    EXPECT_EQ(nmea.substr(0, 18), "$GPGGA,100000.632,");
    EXPECT_NE(nmea.find("$GPGGA,160507.632,"), std::string::npos);
    EXPECT_EQ(s.convert_statistic.total, 4097);
}

TEST_F(ConvertTest, CsvHoldsTheConvertedFilesRecordsWhateverTheBrowserShows)
{
    // The browser shows another file of 5 records.
    const std::vector<uint8_t> other = log_bytes(ride(5), false);
    // The browser shows a different file of 5 records, and the CSV must not take its rows from
    // there.
    s.browser.reset(5);
    s.browser.fill(other.data(), 5);

    std::vector<SbpRecord> records = {base_record(), with([](SbpRecord& r) { r.lat = -5; })};
    // The SVID list is written as 8 hex digits followed by "h": 0x1A becomes 0000001ah.
    records[1].svid_list = 0x1A;
    write_log("mine.sbp", records);
    EXPECT_EQ(convert("mine.sbp", false, false, false, true), 0);

    EXPECT_EQ(read_text("mine.csv"),
              "\"SBP-W2\",\"HDOP\",\"SVID#\",\"Msec\",\"UTC\",\"SVID List\",\"Lat\",\"Lon\",\"Alt\",\"SOG\",\"COG\","
              "\"Climb Rate\",\"EE_VEL\",\"EE_CR\",\"===RMC===\"\r\n"
              "\"1\",\" 1.2\",\"9\",\"125\",\"2016-05-01 10:00:00\",\"00f1a2b3h\",\"525000000\",\"134000000\",\"3456\","
              "\"250 cm/s\",\"90.50\",\"0\",\"0\",\"0\",\"\"\r\n"
              "\"2\",\" 1.2\",\"9\",\"125\",\"2016-05-01 10:00:00\",\"0000001ah\",\"-5\",\"134000000\",\"3456\","
              "\"250 cm/s\",\"90.50\",\"0\",\"0\",\"0\",\"\"\r\n");
    EXPECT_EQ(lines(), (std::vector<std::string>{"converting...", "mine.csv", " CSV file created.",
                                                 "mine.*files generated"}));
    // The browser still shows its own 5 rows after the conversion.
    EXPECT_EQ(s.browser.row_counter(), 5u);
}

// A file that does not exist and an extension in mixed case are both turned down before any
// conversion starts. A file with no extension is converted. An empty file fails with a box, and
// the statistic keeps the counts of the previous run.
TEST_F(ConvertTest, MissingFileWrongExtensionAndUnreadableFile)
{
    EXPECT_EQ(convert("gone.sbp", false, false, true, false), 1);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"gone.sbp not exist!"});

    write_log("log.Sbp", ride(2));
    ui.boxes.clear();
    EXPECT_EQ(convert("log.Sbp", false, false, true, false), 1);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Wrong .SBP file Error"});
    EXPECT_EQ(s.form.Label_convert_statistic, "");

    write_log("noext", ride(2));
    EXPECT_EQ(convert("noext", false, false, true, false), 0);
    EXPECT_TRUE(fs::exists("noext.plt"));

    write_file("empty.sbp", {});
    ui.boxes.clear();
    EXPECT_EQ(convert("empty.sbp", false, false, true, false), 1);
    EXPECT_EQ(ui.boxes, std::vector<std::string>{" Failed to generate KML file!"});
    EXPECT_EQ(s.form.Label_convert_statistic, "[Total:2,No Fix:0,Bad:0]");
    EXPECT_FALSE(ui.busy);
}

TEST_F(ConvertTest, AnOutputThatCannotBeCreatedIsReportedAndNotClaimed)
{
    write_log("ride.sbp", ride(3));
    fs::create_directories("ride.plt/in_the_way");
    // The PLT output path is a folder, so the run returns 1 and says why in the log, while the CSV
    // is still made.
    EXPECT_EQ(convert("ride.sbp", false, false, true, true), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"converting...",
                                                 "ride.plt not made: it is a folder, not a file",
                                                 "ride.csv", " CSV file created."}));
    EXPECT_TRUE(ui.boxes.empty());
}

// With no gpsbabel on the PATH, the GPX, and the KML that Google Earth View turns on, are both
// reported as not made. The NMEA file gpsbabel would have read is still written.
TEST_F(ConvertTest, GpsbabelMissingNamesTheOutputsNotMadeAndOpensNothing)
{
    write_log("ride.sbp", ride(3));
    write_file("ride.kml", {'o', 'l', 'd'});  // from an earlier run
    const ScopedPath path((dir_ / "no-programs-here").string());
    s.form.CheckBox_Google_Earth_View = true;
    EXPECT_EQ(convert("ride.sbp", true, false, false, false), 1);
    EXPECT_TRUE(s.form.CheckBox_KML);
    EXPECT_EQ(lines(), (std::vector<std::string>{"converting...",
                                                 "ride.gpx not made: gpsbabel was not found on the PATH",
                                                 "ride.kml not made: gpsbabel was not found on the PATH"}));
    // The older KML stays as it was, and is not shown.
    EXPECT_EQ(files(), (std::set<std::string>{"ride.sbp", "ride.NMEA", "ride.kml"}));
    // The KML from an earlier run is neither overwritten nor opened.
    EXPECT_EQ(read_text("ride.kml"), "old");
    EXPECT_TRUE(ui.opened.empty());
}

TEST_F(ConvertTest, GpsbabelFailingIsReportedWithItsOwnWords)
{
    write_log("ride.sbp", ride(3));
    // The script writes to standard error and exits with 1, and that text ends up in the log line.
    const ScopedPath path(fake_gpsbabel("echo 'nmea: no fix found' >&2\nexit 1\n"));
    EXPECT_EQ(convert("ride.sbp", true, false, false, false), 1);
    EXPECT_EQ(lines().back(), "ride.gpx not made: gpsbabel failed (exit status 1): nmea: no fix found");
}

TEST_F(ConvertTest, GpxAndKmlRunsGoTogetherWhileTheProgressBarMoves)
{
    write_log("ride.sbp", ride(3));
    // Notes when it starts and ends, takes a second, then writes its output
    // (the argument after -F).
    const ScopedPath path(fake_gpsbabel(
        "PATH=/usr/bin:/bin\n"
        "out=\"\"; prev=\"\"; for a in \"$@\"; do [ \"$prev\" = -F ] && out=\"$a\"; prev=\"$a\"; done\n"
        "name=$(basename \"$out\" | cut -d. -f2,3)\n"  // the output's hidden temporary: .NAME.zr45-PID-XXXXXX
        "echo \"start $(date +%s%N)\" >> \"times.$name\"\n"
        "sleep 1\n"
        "echo run > \"$out\"\n"
        "echo \"end $(date +%s%N)\" >> \"times.$name\"\n"));
    int pumps = 0;
    s.device.channel.message_pump = [&] { ++pumps; };

    EXPECT_EQ(convert("ride.sbp", true, true, false, false), 0);
    EXPECT_EQ(lines(), (std::vector<std::string>{"converting...", "ride.*files generated"}));
    const auto times = [](const std::string& output) {
        std::ifstream f("times." + output);
        std::string word;
        long long start = 0, end = 0;
        f >> word >> start >> word >> end;
        return std::pair<long long, long long>{start, end};
    };
    const auto gpx = times("ride.gpx");
    const auto kml = times("ride.kml");
    ASSERT_GT(gpx.second, 0);
    ASSERT_GT(kml.second, 0);
    // Each started before the other ended: they ran at the same time.
    EXPECT_LT(gpx.first, kml.second);
    EXPECT_LT(kml.first, gpx.second);
    // Meanwhile the window was kept alive and its bar moved round, then hid.
    EXPECT_GT(pumps, 10);
    std::set<long> positions;
    for (const auto& [position, maximum] : ui.progress)
        if (maximum == 50)
            positions.insert(position);
    // Steps with a maximum of 50 belong to the moving bar; seeing more than five positions shows
    // it kept moving.
    EXPECT_GT(positions.size(), 5u);
    EXPECT_EQ(ui.progress.back(), (std::pair<long, long>{0, 0}));
}

TEST_F(ConvertTest, CloseRequestEndsBothGpsbabelRuns)
{
    write_log("ride.sbp", ride(3));
    const ScopedPath path(fake_gpsbabel("PATH=/usr/bin:/bin\nexec sleep 30\n"));
    // The first pump asks to cancel, which must stop both 30-second runs.
    s.device.channel.message_pump = [&] { s.device.channel.cancel_wait = true; };
    EXPECT_EQ(convert("ride.sbp", true, true, false, false), 1);
    EXPECT_EQ(lines(), (std::vector<std::string>{"converting...", "ride.gpx not made: gpsbabel was stopped",
                                                 "ride.kml not made: gpsbabel was stopped"}));
}

// Even with no output box ticked, Google Earth View has a KML made and opens it as a full path in
// the working folder.
TEST_F(ConvertTest, GoogleEarthViewOpensTheKmlGpsbabelWrote)
{
    write_log("ride.sbp", ride(20));
    s.form.CheckBox_Google_Earth_View = true;
    EXPECT_EQ(convert("ride.sbp", false, false, false, false), 0);
    ASSERT_EQ(ui.opened.size(), 1u);
    EXPECT_EQ(ui.opened[0], (dir_ / "ride.kml").string());
    EXPECT_TRUE(fs::is_regular_file(ui.opened[0]));
    EXPECT_EQ(lines().back(), "ride.*files generated");
}

// ---- Splitting ----

struct SplitCase {
    const char* legend;
    // Seconds after 10:00:00 on the day the records use.
    std::vector<int> seconds;          // record times after 10:00:00
    std::vector<size_t> piece_records; // records in each piece
};

class SplitPieces : public ConvertTest, public ::testing::WithParamInterface<SplitCase> {};

// A gap of more than 3600 s between two records starts a new piece, and exactly 3600 s does not.
// For example, 1800 → 5402 is 3602 s and splits, while 1800 → 5400 does not. Pieces keep the
// header choice of the input; they are removed after each round so the next one starts clean.
TEST_P(SplitPieces, APieceEndsAtAGapOfMoreThanAnHour)
{
    const SplitCase& c = GetParam();
    std::vector<SbpRecord> records;
    // 16 years of days plus 4 leap days reach 1 January 2016; 121 more days, counting 29 February,
    // reach 1 May; 36000 s is 10:00.
    for (int s : c.seconds)
        records.push_back(record_at(time_after_2000(16LL * 365 * 86400 + 4 * 86400 + 121 * 86400 + 36000 + s)));
    for (bool header : {true, false}) {
        write_log("trip.sbp", records, header);
        s.form.CheckBox_split_sbp = true;
        EXPECT_EQ(convert("trip.sbp", true, false, true, false), 0);
        std::set<std::string> expected = {"trip.sbp"};
        size_t first = 0;
        for (size_t piece = 0; piece < c.piece_records.size(); ++piece) {
            const std::string name = split_piece_name("trip", static_cast<int>(piece));
            expected.insert(name);
            const std::vector<SbpRecord> part(records.begin() + static_cast<long>(first),
                                              records.begin() + static_cast<long>(first + c.piece_records[piece]));
            const std::vector<uint8_t> bytes = log_bytes(part, header);
            EXPECT_EQ(read_text(name), std::string(bytes.begin(), bytes.end())) << name << (header ? " with header" : "");
            first += c.piece_records[piece];
        }
        EXPECT_EQ(files(), expected);
        for (const std::string& f : expected)
            if (f != "trip.sbp")
                fs::remove(f);
    }
}

INSTANTIATE_TEST_SUITE_P(Gaps, SplitPieces,
                         ::testing::Values(SplitCase{"gap_over_an_hour", {0, 1800, 5402, 5403}, {2, 2}},
                                           SplitCase{"gap_of_exactly_an_hour", {0, 1800, 5400}, {3}},
                                           SplitCase{"gap_under_an_hour", {0, 3599, 7198}, {3}},
                                           SplitCase{"two_gaps", {0, 4000, 4001, 90000}, {1, 2, 1}}),
                         [](const ::testing::TestParamInfo<SplitCase>& info) { return std::string(info.param.legend); });

// Pieces are named with _X, a three-digit number starting at 0, and .SBP.
TEST(SplitNames, PieceNumbersFromZero)
{
    EXPECT_EQ(split_piece_name("GPSLOG", 0), "GPSLOG_X000.SBP");
    EXPECT_EQ(split_piece_name("GPSLOG", 12), "GPSLOG_X012.SBP");
}

// Only the last dot of the file name splits off the extension, and dots in folder names are
// ignored. Accepted extensions are .sbp and .SBP, names that begin with them such as .sbp2, and no
// extension at all; mixed case such as .Sbp is turned down.
TEST(InputNames, BaseNameAndExtension)
{
    EXPECT_EQ(split_input_name("/media/zr45/GPSLOG.SBP").base, "GPSLOG");
    EXPECT_EQ(split_input_name("/media/zr45/GPSLOG.SBP").extension, ".SBP");
    EXPECT_EQ(split_input_name("dir.x/a.b.sbp").base, "a.b");
    EXPECT_EQ(split_input_name("dir.x/noext").extension, "");
    EXPECT_TRUE(has_sbp_extension(".sbp"));
    EXPECT_TRUE(has_sbp_extension(".SBP"));
    EXPECT_TRUE(has_sbp_extension(".sbp2"));
    EXPECT_TRUE(has_sbp_extension(""));
    EXPECT_FALSE(has_sbp_extension(".Sbp"));
    EXPECT_FALSE(has_sbp_extension(".nmea"));
}

// ---- Running another program ----

TEST(RunProgram, MissingProgramExitStatusAndErrorOutput)
{
    ProcessOptions o;
    EXPECT_EQ(run_program_and_wait("zr45-no-such-program", {}, o).outcome, ProcessResult::Outcome::NotFound);

    // ls exits with a non-zero status, and its error output is captured into the result.
    const ProcessResult r = run_program_and_wait("ls", {"/zr45-no-such-file"}, o);
    EXPECT_EQ(r.outcome, ProcessResult::Outcome::Exited);
    EXPECT_NE(r.exit_status, 0);
    EXPECT_NE(r.error_output.find("zr45-no-such-file"), std::string::npos);
    EXPECT_EQ(r.describe().rfind("failed (exit status ", 0), 0u) << r.describe();
}

// The child tells why its program did not start: no such file, or a file
// that may not be run.
TEST(RunProgram, AProgramThatCannotRunIsReportedWithItsReason)
{
    // A file without run rights fails to start, and the reason given is the system's error text; a
    // file that does not exist counts as not found.
    const fs::path dir = fs::temp_directory_path() / "zr45-start-test";
    fs::remove_all(dir);
    fs::create_directory(dir);
    const std::string plain = (dir / "not-a-program").string();
    std::ofstream(plain) << "text";
    fs::permissions(plain, fs::perms::owner_read | fs::perms::owner_write);
    const ProcessResult refused = run_program_and_wait(plain, {}, ProcessOptions{});
    EXPECT_EQ(refused.outcome, ProcessResult::Outcome::StartFailed);
    EXPECT_EQ(refused.describe(), "could not be started (Permission denied)");
    EXPECT_EQ(run_program_and_wait((dir / "none").string(), {}, ProcessOptions{}).outcome,
              ProcessResult::Outcome::NotFound);
    fs::remove_all(dir);
}

TEST(RunProgram, ArgumentsReachTheProgramAsTheyAre)
{
    const fs::path dir = fs::temp_directory_path() / "zr45-args-test";
    fs::remove_all(dir);
    fs::create_directory(dir);
    // The name holds quotes, a semicolon, $() and backticks; exactly one file made with that full
    // name shows the argument was passed as it is, with no shell reading it.
    const std::string name = (dir / "a b \"c\" 'd'; touch e; $(touch f) `touch g`").string();
    EXPECT_TRUE(run_program_and_wait("touch", {name}, ProcessOptions{}).succeeded());
    std::set<std::string> made;
    for (const auto& e : fs::directory_iterator(dir))
        made.insert(e.path().string());
    EXPECT_EQ(made, std::set<std::string>{name});
    fs::remove_all(dir);
}

TEST(RunProgram, BoundAndCancelEndTheProgram)
{
    ProcessOptions o;
    // The bound ends the 30-second sleep early and the result counts as timed out.
    o.bound = std::chrono::milliseconds(50);
    const ProcessResult timed_out = run_program_and_wait("sleep", {"30"}, o);
    EXPECT_EQ(timed_out.outcome, ProcessResult::Outcome::TimedOut);
    EXPECT_EQ(timed_out.describe(), "did not finish within 1 s");

    int calls = 0;
    o.bound = std::chrono::seconds(30);
    // The third call returns false, which cancels the wait and ends the program.
    o.while_waiting = [&calls] { return ++calls < 3; };
    EXPECT_EQ(run_program_and_wait("sleep", {"30"}, o).outcome, ProcessResult::Outcome::Cancelled);
    EXPECT_EQ(calls, 3);
}

}  // namespace
}  // namespace zr45::testing
