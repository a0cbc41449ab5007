// `zr45 convert` as a script runs it: real GPSBabel from the PATH, files in the
// working folder, the message log on standard output.
#include "harness.h"
#include "log_records.h"

#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace zr45::e2e {
namespace {

namespace fs = std::filesystem;
using zr45::testing::ride;
using zr45::testing::write_log;

// well_formed starts false, so a file that cannot be opened reports as malformed with zero counts.
struct XmlCounts {
    bool well_formed = false;
    int elements = 0;     // elements of the name asked for
    int coordinates = 0;  // position tuples in the <coordinates> elements
};

// Reads the file with an XML parser and counts the elements named `name` and
// the positions of KML coordinates.
XmlCounts parse_xml(const fs::path& path, const QString& name)
{
    XmlCounts c;
    QFile f(QString::fromStdString(path.string()));
    if (!f.open(QIODevice::ReadOnly))
        return c;
    QXmlStreamReader xml(&f);
    // Only start elements are inspected. The text of a coordinates element is split at whitespace,
    // so "1,2,0 3,4,0" counts as two positions, and readElementText moves the reader past that
    // element's end.
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (xml.name() == name)
            ++c.elements;
        if (xml.name() == QLatin1String("coordinates"))
            c.coordinates += static_cast<int>(
                xml.readElementText().split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).size());
    }
    // hasError is checked after the loop, so well_formed is true only when the whole document
    // parsed.
    c.well_formed = !xml.hasError();
    return c;
}

// Holds only file names. The set makes the comparisons independent of the order the directory
// lists them in.
std::set<std::string> files_in(const fs::path& dir)
{
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

// Ten records, then ten more two hours later: two tracks for GPSBabel's split.
std::vector<SbpRecord> two_rides()
{
    // The last ten records of a 7210-record ride overwrite records 10 to 19, so the file keeps 20
    // records but its second half comes from the far end of the longer ride.
    std::vector<SbpRecord> records = ride(20);
    const std::vector<SbpRecord> later = ride(7210);
    std::copy(later.end() - 10, later.end(), records.begin() + 10);
    return records;
}

class ConvertCli : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir;
};

// Besides the GPX and KML, the intermediate ride.NMEA stays in the folder. The 20 points fall into
// two tracks in GPX and two LineStrings in KML.
TEST_F(ConvertCli, GpxAndKmlAreWrittenByGpsbabelWithEveryTrackPoint)
{
    write_log((dir / "ride.sbp").string(), two_rides());
    const RunResult r = run_zr45({"-C", dir.string(), "convert", "ride.sbp", "--gpx", "--kml"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out_lines(), (std::vector<std::string>{"converting...", "ride.*files generated"}));
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"ride.sbp", "ride.NMEA", "ride.gpx", "ride.kml"}));

    const XmlCounts gpx = parse_xml(dir / "ride.gpx", "trkpt");
    EXPECT_TRUE(gpx.well_formed);
    EXPECT_EQ(gpx.elements, 20);
    EXPECT_EQ(parse_xml(dir / "ride.gpx", "trk").elements, 2);  // split where an hour passed without points
    const XmlCounts kml = parse_xml(dir / "ride.kml", "LineString");
    EXPECT_TRUE(kml.well_formed);
    EXPECT_EQ(kml.elements, 2);
    EXPECT_EQ(kml.coordinates, 20);
}

TEST_F(ConvertCli, WithoutGpsbabelOnThePathTheRunSaysSoAndFails)
{
    write_log((dir / "ride.sbp").string(), ride(5));
    // PATH points at a folder that is never created, so gpsbabel cannot be found. The NMEA file is
    // still made, no KML is, and --earth opens nothing.
    const RunResult r = run_program("/usr/bin/env", {"PATH=" + (dir / "empty").string(), ZR45_BIN, "-C",
                                                     dir.string(), "convert", "ride.sbp", "--kml", "--earth"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out_lines(), (std::vector<std::string>{
                                 "converting...", "ride.kml not made: gpsbabel was not found on the PATH"}));
    EXPECT_EQ(r.err, "");  // nothing was opened
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"ride.sbp", "ride.NMEA"}));
}

// The name carries quotes, a semicolon, substitutions and a leading-dash word. The full-set
// comparison shows that none of the "pwned" files was created. The CSV is made by zr45 itself, as
// its own log lines show.
TEST_F(ConvertCli, AFileNameWithShellCharactersConvertsLikeAnyOther)
{
    const std::string base = "my ride \"one\" 'two'; touch pwned; $(touch pwned2) `touch pwned3` & -x";
    write_log((dir / (base + ".sbp")).string(), ride(12));
    const RunResult r =
        run_zr45({"-C", dir.string(), "convert", base + ".sbp", "--gpx", "--kml", "--plt", "--csv"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out_lines(), (std::vector<std::string>{"converting...", base + ".csv", " CSV file created.",
                                                       base + ".*files generated"}));
    EXPECT_EQ(files_in(dir), (std::set<std::string>{base + ".sbp", base + ".NMEA", base + ".plt", base + ".gpx",
                                                    base + ".kml", base + ".csv"}));
    EXPECT_EQ(parse_xml(dir / (base + ".gpx"), "trkpt").elements, 12);
}

// Without a format, only the GPX is made. With --split the two halves go to ride_X000.SBP and
// ride_X001.SBP; the second is 64 bytes plus 32 for each of the ten later records, 384 in all.
TEST_F(ConvertCli, NoBoxNamedMeansGpxOnlyAndSplitCutsTheFile)
{
    write_log((dir / "ride.sbp").string(), two_rides());
    EXPECT_EQ(run_zr45({"-C", dir.string(), "convert", "ride.sbp"}).status, 0);
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"ride.sbp", "ride.NMEA", "ride.gpx"}));

    EXPECT_EQ(run_zr45({"-C", dir.string(), "convert", "ride.sbp", "--split"}).status, 0);
    EXPECT_TRUE(fs::exists(dir / "ride_X000.SBP"));
    EXPECT_EQ(fs::file_size(dir / "ride_X001.SBP"), 64u + 10 * 32);
}

// GPSBabel stamps its outputs with the time of the run unless told not to.
const std::string kFrozenTime = "GPSBABEL_FREEZE_TIME=y";

// A ride of 20 records; the records from `from` on, `count` of them, get the
// date-time `packed` plus their index in the stretch.
std::vector<SbpRecord> ride_with(size_t from, size_t count, uint32_t packed)
{
    // from + count must stay within the 20 records. For example, ride_with(5, 4, 1) gives records
    // 5 to 8 the times 1, 2, 3 and 4.
    std::vector<SbpRecord> records = ride(20);
    for (size_t i = 0; i < count; ++i)
        records[from + i].utc = packed + static_cast<uint32_t>(i);
    return records;
}

struct TimeOrderCase {
    const char* legend;
    std::vector<SbpRecord> records;
    bool in_order;  // GPSBabel's track filter takes it
};

// Lets GoogleTest print a case by its legend instead of dumping the record bytes.
void PrintTo(const TimeOrderCase& c, std::ostream* os) { *os << c.legend; }

class ConvertTimeOrder : public ConvertCli, public ::testing::WithParamInterface<TimeOrderCase> {};

// Invalid date-times decode as day 0 at 00:00:0n, before any real time.
const uint32_t kNoFixTime = 1;

// Invalid times before the first fix still count as in order, but the same times after a fix go
// back in time. time_going_back gives records 10 to 19 an encoded date-time the test expects to be
// earlier than the ride's own.
INSTANTIATE_TEST_SUITE_P(
    Logs, ConvertTimeOrder,
    ::testing::Values(TimeOrderCase{"in_order", ride(20), true},
                      TimeOrderCase{"invalid_date_times_at_the_start", ride_with(0, 4, kNoFixTime), true},
                      TimeOrderCase{"invalid_date_times_after_the_first_fix", ride_with(5, 4, kNoFixTime), false},
                      TimeOrderCase{"time_going_back", ride_with(10, 10, encode_sbp_time({16, 5, 1, 9, 0, 0})),
                                    false}),
    [](const auto& info) { return std::string(info.param.legend); });

TEST_P(ConvertTimeOrder, GpxAndKmlHoldEveryRecordAndSplitOnlyWhatGpsbabelSplits)
{
    const TimeOrderCase& c = GetParam();
    write_log((dir / "ride.sbp").string(), c.records);
    // The frozen time makes GPSBabel's output repeatable, so zr45's files can be compared byte for
    // byte with a direct run below.
    const RunResult r = run_program(
        "/usr/bin/env", {kFrozenTime, ZR45_BIN, "-C", dir.string(), "convert", "ride.sbp", "--gpx", "--kml"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    std::vector<std::string> lines{"converting...", "ride.*files generated"};
    // An out-of-order file gets one extra line, second in the log, and is still converted, with
    // status 0.
    if (!c.in_order)
        lines.insert(lines.begin() + 1, "ride: the records are not in time order, so the tracks are not split at gaps");
    EXPECT_EQ(r.out_lines(), lines);

    const XmlCounts gpx = parse_xml(dir / "ride.gpx", "trkpt");
    EXPECT_TRUE(gpx.well_formed);
    EXPECT_EQ(gpx.elements, 20);
    const XmlCounts kml = parse_xml(dir / "ride.kml", "LineString");
    EXPECT_TRUE(kml.well_formed);
    EXPECT_EQ(kml.coordinates, 20);

    // A file GPSBabel's track filter takes is made as it always was: with the
    // filter, byte for byte.
    for (const char* format : {"gpx", "kml,lines=1,points=0,line_width=5,line_color=A00000A0,floating=0"}) {
        const RunResult direct = run_program(
            "/usr/bin/env", {kFrozenTime, "gpsbabel", "-t", "-i", "nmea", "-f", "ride.NMEA", "-x",
                             "track,split=1h,title=ZR45LOG#%c", "-o", format, "-F", "direct"},
            dir.string());
        EXPECT_EQ(direct.status == 0, c.in_order) << direct.err;
        if (c.in_order) {
            EXPECT_EQ(read_bytes((dir / "direct").string()),
                      read_bytes((dir / (std::string(format) == "gpx" ? "ride.gpx" : "ride.kml")).string()));
        }
        // Removing "direct" keeps one format's output from standing in for the next format's.
        fs::remove(dir / "direct");
    }
}

// No file, two files and an unknown format are usage errors with status 2. A missing input and a
// -C folder that does not exist fail with status 1 and their own messages.
TEST_F(ConvertCli, UsageErrors)
{
    EXPECT_EQ(run_zr45({"convert"}).status, 2);
    EXPECT_EQ(run_zr45({"convert", "a.sbp", "b.sbp"}).status, 2);
    EXPECT_EQ(run_zr45({"convert", "a.sbp", "--pdf"}).status, 2);
    const RunResult missing = run_zr45({"-C", dir.string(), "convert", "gone.sbp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "gone.sbp not exist!\n");
    const std::string no_folder = (dir / "gone").string();
    const RunResult nowhere = run_zr45({"-C", no_folder, "convert", "ride.sbp"});
    EXPECT_EQ(nowhere.status, 1);
    EXPECT_EQ(nowhere.err, "zr45: cannot change to " + no_folder + "\n");
}

}  // namespace
}  // namespace zr45::e2e
