// Other loggers' track files: the same rides as the device's log, as NMEA,
// GPX 1.0, GPX 1.1 and FIT, give the same results; a file without speeds
// gives results from positions and says so; bad files name their reason.
#include "harness.h"
#include "host/process.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

std::string contents(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class OtherLoggersE2E : public InTempDir<::testing::Test> {
protected:
    // Two rides two hours apart as the device logs them, and the same as
    // the NMEA and GPX 1.0 the conversion makes.
    void SetUp() override
    {
        InTempDir::SetUp();
        Simulator sim({"--points", "3000", "--sessions", "2", "--dump-log", path("ride.sbp")});
        sim.stop();
        const RunResult made = run_zr45({"--dir", dir, "convert", "ride.sbp", "--gpx"});
        ASSERT_EQ(made.status, 0) << made.out << made.err;
    }
    RunResult zr45(Lines args)
    {
        args.insert(args.begin(), {"--dir", dir});
        return run_zr45(args);
    }
    // "Session/Result" -> value, of `results FILE --csv`.
    std::map<std::string, double> results(const std::string& file)
    {
        const RunResult r = zr45({"results", file, "--csv", "--unit", "kts"});
        EXPECT_EQ(r.status, 0) << file << ": " << r.err;
        std::map<std::string, double> values;
        for (const std::string& line : r.out_lines()) {
            const Lines c = csv_cells(line);
            if (c.size() >= 3 && c[1].find(':') == std::string::npos && c[2] != "-" && c[0] != "Session" &&
                c[1] != "Duration" && c[1] != "Left out")
                values[c[0] + "/" + c[1]] = std::stod(c[2]);
        }
        return values;
    }
    void gpsbabel(const Lines& args)
    {
        ASSERT_TRUE(run_program_and_wait("gpsbabel", args, {}).succeeded());
    }
};

TEST_F(OtherLoggersE2E, TheSameRidesInEveryFormatGiveTheSameResults)
{
    // FIT as a watch would write it, made from the GPX.
    gpsbabel({"-i", "gpx", "-f", path("ride.gpx"), "-o", "garmin_fit", "-F", path("ride.fit")});
    const std::map<std::string, double> log = results("ride.sbp");
    ASSERT_EQ(log.count("2/5 x 10 s"), 1u);
    ASSERT_GE(log.size(), 14u);  // each session's results but the hour
    // The formats write speeds with fewer digits: within 0.01 knot.
    for (const char* file : {"ride.NMEA", "ride.gpx", "ride.fit"}) {
        const std::map<std::string, double> other = results(file);
        ASSERT_EQ(other.size(), log.size()) << file;
        for (const auto& [name, value] : log)
            EXPECT_NEAR(other.at(name), value, 0.01) << file << " " << name;
    }
    // The FIT file holds no HDOP and no satellites: the output says those
    // filters were not applied.
    const RunResult fit = zr45({"results", "ride.fit", "--session", "1"});
    EXPECT_NE(fit.out.find("HDOP not judged: the file records none"), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("Satellites not judged: the file records none"), std::string::npos) << fit.out;
    const RunResult sessions = zr45({"sessions", "ride.fit", "--csv"});
    EXPECT_EQ(sessions.out_lines().size(), 3u) << sessions.out;
}

TEST_F(OtherLoggersE2E, AFileWithoutSpeedsGivesResultsFromPositionsAndSaysSo)
{
    // GPX 1.1 without speeds or courses, under a name that says nothing.
    const std::string gpx = contents(path("ride.gpx"));
    std::string bare = std::regex_replace(gpx, std::regex("<(speed|course)>[^<]*</(speed|course)>"), "");
    bare = std::regex_replace(bare, std::regex(R"(version="1.0")"), R"(version="1.1")");
    std::ofstream(path("bare.txt"), std::ios::binary) << bare;
    const std::map<std::string, double> log = results("ride.sbp");
    const std::map<std::string, double> bare_results = results("bare.txt");
    // Speeds from positions a second apart: near the Doppler speeds, not equal.
    for (const char* name : {"1/10 s", "2/10 s", "1/500 m", "2/Nautical mile"})
        EXPECT_NEAR(bare_results.at(name), log.at(name), 0.5) << name;
    const RunResult text = zr45({"results", "bare.txt", "--session", "2"});
    EXPECT_NE(text.out.find("Speeds from positions: the file records none"), std::string::npos) << text.out;
    const RunResult csv = zr45({"turns", "bare.txt", "--csv"});
    EXPECT_NE(csv.out.find(R"("1","Speeds from positions: the file records none",)"), std::string::npos) << csv.out;
    // The notes' rows have the table's shape too.
    const Lines rows = csv.out_lines();
    ASSERT_FALSE(rows.empty());
    for (const std::string& row : rows)
        EXPECT_EQ(csv_cells(row).size(), csv_cells(rows.front()).size()) << row;
}

TEST_F(OtherLoggersE2E, TheLogbookKeepsEachRideOnceInItsBestFileAndWritesItAsGpx)
{
    const auto book = [&](Lines args) {
        args.insert(args.begin(), {"--logbook", "book.sqlite"});
        return zr45(args);
    };
    // Each row's cells by heading.
    const auto rows = [&]() {
        const Lines lines = book({"logbook", "--csv"}).out_lines();
        std::vector<std::map<std::string, std::string>> out;
        for (size_t k = 1; k < lines.size(); ++k) {
            std::map<std::string, std::string> row;
            for (size_t i = 0; i < csv_cells(lines[0]).size(); ++i)
                row[csv_cells(lines[0])[i]] = csv_cells(lines[k]).at(i);
            out.push_back(row);
        }
        return out;
    };
    const RunResult added = book({"logbook-add", "ride.gpx"});
    ASSERT_EQ(added.status, 0) << added.err << added.out;
    EXPECT_EQ(added.out_lines().size(), 2u) << added.out;
    auto list = rows();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].at("Device"), "GPSBabel - https://www.gpsbabel.org");
    EXPECT_EQ(list[0].at("Speeds"), "recorded");
    const std::string gpx_id = list[0].at("ID");

    // Written as GPX, the kept session has the start, end, records, distance
    // and best 10 s of its session in the file it came from.
    ASSERT_EQ(book({"logbook-export", gpx_id, "out.GPX"}).status, 0);
    const RunResult from = zr45({"sessions", "ride.gpx", "--csv"});
    const RunResult back = zr45({"sessions", "out.GPX", "--csv"});
    ASSERT_EQ(back.status, 0) << back.err;
    const Lines rows_back = back.out_lines();
    ASSERT_EQ(rows_back.size(), 2u) << back.out;
    // Its row, but for the session's number, is one of the file's rows.
    const auto tail = [](const std::string& row) { return row.substr(row.find(',')); };
    const Lines source = from.out_lines();
    EXPECT_TRUE(std::any_of(source.begin() + 1, source.end(), [&](const std::string& row) {
        return tail(row) == tail(rows_back[1]);
    })) << from.out << back.out;
    // Not as a log file: its points are not the device's records.
    const RunResult as_log = book({"logbook-export", gpx_id, "out.sbp"});
    EXPECT_EQ(as_log.status, 1);
    EXPECT_NE(as_log.out.find("it can be exported as GPX only"), std::string::npos) << as_log.out;

    // The device's log of the same rides takes their place, under their ids;
    // the GPX again, the log's NMEA, its GPX without speeds and a FIT file
    // made of the GPX are the same rides.
    gpsbabel({"-i", "gpx", "-f", path("ride.gpx"), "-o", "garmin_fit", "-F", path("ride.fit")});
    const std::string bare = std::regex_replace(contents(path("ride.gpx")), std::regex("<(speed|course)>[^<]*</(speed|course)>"), "");
    std::ofstream(path("bare.gpx"), std::ios::binary) << bare;
    const Lines said = book({"logbook-add", "ride.gpx", "ride.sbp", "ride.NMEA", "bare.gpx", "ride.fit"}).out_lines();
    ASSERT_EQ(said.size(), 10u) << ::testing::PrintToString(said);
    const auto ends = [](const std::string& line, const std::string& end) {
        return line.size() >= end.size() && line.compare(line.size() - end.size(), end.size(), end) == 0;
    };
    for (size_t k = 0; k < said.size(); ++k)
        EXPECT_TRUE(ends(said[k], k / 2 == 1 ? "): updated" : "): already kept")) << said[k];
    EXPECT_NE(said[2].find(", kept as session " + list[1].at("ID") +
                           " in place of ride.gpx (GPSBabel - https://www.gpsbabel.org, recorded speeds)"),
              std::string::npos)
        << said[2];
    EXPECT_NE(said[4].find(" from ride.sbp (ZR45 "), std::string::npos) << said[4];
    list = rows();
    ASSERT_EQ(list.size(), 2u);
    for (const auto& row : list) {
        EXPECT_EQ(row.at("Device").substr(0, 5), "ZR45 ");
        EXPECT_EQ(row.at("Speeds"), "recorded");
    }
    EXPECT_EQ(list[0].at("ID"), gpx_id);
}

TEST_F(OtherLoggersE2E, LoadTakesAnyTrackFileWithItsOwnColumns)
{
    const RunResult r = zr45({"load", "ride.NMEA", "csv", "points.csv"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines said = r.out_lines();
    EXPECT_NE(std::find(said.begin(), said.end(), "NMEA 0183: 3000 points"), said.end()) << r.out;
    std::istringstream csv(contents(path("points.csv")));
    std::string line;
    Lines rows;
    while (std::getline(csv, line))
        rows.push_back(line.substr(0, line.find('\r')));
    ASSERT_EQ(rows.size(), 3001u);
    EXPECT_EQ(csv_cells(rows[0]),
              (Lines{"Point", "UTC", "Lat", "Lon", "Elevation (m)", "Speed (m/s)", "Course", "HDOP", "Sats"}));
    const Lines first = csv_cells(rows[1]);
    EXPECT_EQ(first[0], "1");
    EXPECT_EQ(first[1], "2024-06-15 06:30:00");
    EXPECT_EQ(first[2].substr(0, 6), "52.370");
}

TEST_F(OtherLoggersE2E, AFileIsReadAsFarAsItIsGood)
{
    // The GPX cut in the middle of its second ride: the first ride whole,
    // the second up to the cut, and a line that says where the file broke.
    const std::string gpx = contents(path("ride.gpx"));
    std::ofstream(path("cut.gpx"), std::ios::binary) << gpx.substr(0, gpx.size() * 3 / 4);
    const RunResult cut = zr45({"sessions", "cut.gpx", "--csv"});
    ASSERT_EQ(cut.status, 0) << cut.err;
    const Lines said = cut.out_lines();
    ASSERT_EQ(said.size(), 4u) << cut.out;
    EXPECT_TRUE(std::regex_match(said[0], std::regex(R"(cut\.gpx: its XML breaks off or is malformed at line \d+: )"
                                                     R"(the \d+ track points before it are read)")))
        << said[0];
    const RunResult whole = zr45({"sessions", "ride.gpx", "--csv"});
    EXPECT_EQ(whole.out_lines().at(1), said[2]);  // the first ride as in the whole file

    // The logbook keeps what was read, and says what was not; of a file
    // whose points have no time it keeps nothing.
    const auto book = [&](Lines args) {
        args.insert(args.begin(), {"--logbook", "book.sqlite"});
        return zr45(args);
    };
    const RunResult added = book({"logbook-add", "cut.gpx"});
    EXPECT_EQ(added.status, 0) << added.err;
    EXPECT_EQ(added.out_lines().at(0), said[0]);
    std::ofstream(path("untimed.gpx"), std::ios::binary) << std::regex_replace(gpx, std::regex("<time>[^<]*</time>"), "");
    const RunResult untimed = book({"logbook-add", "untimed.gpx"});
    EXPECT_EQ(untimed.status, 1);
    ASSERT_EQ(untimed.out_lines().size(), 1u) << untimed.out;
    EXPECT_TRUE(std::regex_match(untimed.out_lines()[0], std::regex(R"(untimed\.gpx: \d+ points, none with a time)")))
        << untimed.out;
    EXPECT_EQ(book({"logbook", "--csv"}).out_lines().size(), 3u);  // the headings and the two rides of cut.gpx
}

TEST_F(OtherLoggersE2E, BadFilesNameTheirReason)
{
    const std::string gpx = contents(path("ride.gpx"));
    const std::string untimed = std::regex_replace(gpx, std::regex("<time>[^<]*</time>"), "");
    size_t points = 0;
    for (size_t at = gpx.find("<trkpt "); at != std::string::npos; at = gpx.find("<trkpt ", at + 1))
        ++points;
    struct Case {
        const char* name;
        std::string text;
        std::string reason;
    };
    const Case cases[] = {
        {"cut.gpx", gpx.substr(0, gpx.find("<trkpt") + 10), "cut.gpx: not a whole GPX file: its XML breaks off"},
        {"untimed.gpx", untimed, "untimed.gpx: " + std::to_string(points) + " points, none with a time"},
        {"empty.gpx", R"(<?xml version="1.0"?><gpx version="1.1" creator="x"><wpt lat="1" lon="2"/></gpx>)",
         "empty.gpx: a GPX file without track points"},
        {"noise.nmea", "$GPRMC,garbage*00\n$GPGGA,more,noise*11\n", "noise.nmea: no NMEA sentence could be read"},
        {"bad.fit", std::string("\x0e\x10\x00\x00\x20\x00\x00\x00.FIT\x00\x00\xff\xff\xff", 17),
         "bad.fit: GPSBabel cannot read it as FIT: gpsbabel "},
    };
    for (const Case& c : cases) {
        std::ofstream(path(c.name), std::ios::binary) << c.text;
        for (const char* action : {"results", "sessions", "runs"}) {
            const RunResult r = zr45({action, c.name});
            EXPECT_EQ(r.status, 1) << c.name << " " << action;
            EXPECT_EQ(r.err.rfind(c.reason, 0), 0u) << c.name << " " << action << ": " << r.err;
            EXPECT_EQ(r.out, "") << c.name;
        }
    }
}

}  // namespace
}  // namespace zr45::e2e
