// Another logger's track file in the record browser: the columns of what the
// file records, the cells of a point, loading a GPX with "Read SBP file",
// a file that cannot be read, and a session of such a file opened from the
// logbook.
#include "fixture.h"
#include "log/browse.h"
#include "log/results.h"
#include "logbook/logbook_ops.h"
#include "model/browser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iomanip>
#include <sstream>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// 2024-06-15 10:00:00 UTC in milliseconds after 2000.
constexpr int64_t kTen = (24LL * 365 + 6 + 166) * 86400000LL + 10 * 3600000LL;

// One parameter row: the legend printed on failure, the PointFields flags the file holds, and the
// headings the browser is expected to put in row 0.
struct ColumnsCase {
    const char* legend;
    PointFields fields;
    Lines headings;
};

class PointColumnsOf : public ::testing::TestWithParam<ColumnsCase> {};

TEST_P(PointColumnsOf, AColumnForEachFieldTheFileHolds)
{
    const ColumnsCase& c = GetParam();
    BrowserModel m;
    // Two default points are enough because only the heading row is read. rows() counts that
    // heading row plus one row per point, which gives 3, while row_counter() counts the points
    // alone, which gives 2.
    m.show_points(std::vector<GpsPoint>(2), c.fields);
    Lines headings;
    for (int k = 0; k < m.columns(); ++k)
        headings.push_back(m.cell(0, k));
    EXPECT_EQ(headings, c.headings) << c.legend;
    EXPECT_EQ(m.rows(), 3u);
    EXPECT_EQ(m.row_counter(), 2u);
    // A row of a point table has no device record behind it, so record_at gives nullptr even for a
    // row that exists.
    EXPECT_EQ(m.record_at(1), nullptr);
}

// By the cases, the seven positional flags turn on, in heading order: Elevation, Speed, Course,
// HDOP, Sats, then the two columns derived from positions. With no flag set, only the four fixed
// columns remain.
INSTANTIATE_TEST_SUITE_P(
    Files, PointColumnsOf,
    ::testing::Values(
        ColumnsCase{"time and position only", {}, {"Point", "UTC", "Lat", "Lon"}},
        ColumnsCase{"GPX 1.0 with everything",
                    {true, true, true, true, true, false, false},
                    {"Point", "UTC", "Lat", "Lon", "Elevation (m)", "Speed (m/s)", "Course", "HDOP", "Sats"}},
        ColumnsCase{"GPX 1.1 without speed",
                    {true, false, false, false, false, true, true},
                    {"Point", "UTC", "Lat", "Lon", "Elevation (m)", "Speed from positions (m/s)",
                     "Course from positions"}},
        ColumnsCase{"NMEA without altitude",
                    {false, true, true, true, true, false, false},
                    {"Point", "UTC", "Lat", "Lon", "Speed (m/s)", "Course", "HDOP", "Sats"}}));

TEST(PointCell, ShowsWhatThePointHoldsAndNothingElse)
{
    GpsPoint p;
    p.valid_time = p.fix = true;
    // The extra 250 ms gives a fractional second, shown as ".250". On a whole second the fraction
    // is dropped altogether.
    p.ms = kTen + 250;
    // Positions are in 1e-7 degrees and are always shown with seven decimals: -335000001 becomes
    // "-33.5000001" and 1512000000 becomes "151.2000000".
    p.lat = -335000001;
    p.lon = 1512000000;
    // Speed is shown with two decimals, so 10.456 rounds to "10.46".
    p.speed = 10.456f;
    // A satellite count of 0 is still a count and is shown as "0".
    p.satellites = 0;
    EXPECT_EQ(point_cell(p, 7, PointColumn::Number), "7");
    EXPECT_EQ(point_cell(p, 7, PointColumn::Utc), "2024-06-15 10:00:00.250");
    EXPECT_EQ(point_cell(p, 7, PointColumn::Lat), "-33.5000001");
    EXPECT_EQ(point_cell(p, 7, PointColumn::Lon), "151.2000000");
    EXPECT_EQ(point_cell(p, 7, PointColumn::Speed), "10.46");
    EXPECT_EQ(point_cell(p, 7, PointColumn::Satellites), "0");
    // Unknown fields, a time not valid and no fix are empty cells.
    EXPECT_EQ(point_cell(p, 7, PointColumn::Hdop), "");
    EXPECT_EQ(point_cell(p, 7, PointColumn::Elevation), "");
    p.ms = kTen;
    EXPECT_EQ(point_cell(p, 7, PointColumn::Utc), "2024-06-15 10:00:00");
    p.valid_time = p.fix = false;
    // With no valid time, no fix and satellites at -1, the time, position and satellite cells all
    // come out empty.
    p.satellites = -1;
    for (PointColumn c : {PointColumn::Utc, PointColumn::Lat, PointColumn::Lon, PointColumn::Satellites})
        EXPECT_EQ(point_cell(p, 7, c), "");
}

// Two minutes a second apart, heading north at about 5.6 m/s: a GPX 1.1
// that records neither speed, HDOP nor satellites.
std::string gpx_ride(int points)
{
    // Fixed notation with seven decimals prints each latitude exactly. The step of 0.00005 degrees
    // a second is 0.00005 × 111195 ≈ 5.56 m, the speed the tests expect.
    std::ostringstream gpx;
    gpx << std::fixed << std::setprecision(7) << R"(<?xml version="1.0"?>
<gpx version="1.1" creator="Watch X" xmlns="http://www.topografix.com/GPX/1/1"><trk><trkseg>)";
    // Minutes and seconds are zero-padded, so i = 61 gives "10:01:01". The 121 points used below
    // end at i = 120, which is "10:02:00".
    for (int i = 0; i < points; ++i)
        gpx << "<trkpt lat=\"" << 52.5 + i * 0.00005 << "\" lon=\"13.4\"><ele>2</ele><time>2024-06-15T10:"
            << (i / 60 < 10 ? "0" : "") << i / 60 << ':' << (i % 60 < 10 ? "0" : "") << i % 60
            << "Z</time></trkpt>\n";
    gpx << "</trkseg></trk></gpx>\n";
    return gpx.str();
}

// write puts text byte for byte into a file in this test's scratch directory and returns its path.
// read returns a file's whole content.
class TrackBrowseTest : public DeviceTest {
protected:
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string p = (scratch.path / name).string();
        // Binary mode keeps line ends exactly as given, with no newline translation.
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }
    std::string read(const std::string& path)
    {
        std::ifstream f(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }
    ScratchDir scratch{"zr45_track_browse_"};
};

TEST_F(TrackBrowseTest, AGpxLoadsItsPointsWithTheColumnsItHolds)
{
    // open_log_file takes its file from ui.next_file, as the later check of OpenDialog1_file_name
    // shows. Edit_Filename is set first to show that a track file leaves it alone.
    const std::string p = write("watch.gpx", gpx_ride(121));
    s.form.Edit_Filename = "ride.sbp";
    ui.next_file = p;
    ASSERT_EQ(open_log_file(s), 0);
    // Three notes follow the summary because this GPX 1.1 ride records neither speed, HDOP nor
    // satellites.
    EXPECT_EQ(lines(), (Lines{"Loading track file " + p + " ...", "Track file loaded", "GPX 1.1 from Watch X: 121 points",
                              "Speeds from positions: the file records none", "HDOP not judged: the file records none",
                              "Satellites not judged: the file records none"}));
    EXPECT_TRUE(ui.boxes.empty());
    // "Convert Log" still converts the device's log.
    EXPECT_EQ(s.form.Edit_Filename, "ride.sbp");
    EXPECT_EQ(s.form.OpenDialog1_file_name, p);
    const BrowserModel& m = s.browser;
    EXPECT_TRUE(m.holds_points());
    EXPECT_EQ(m.loaded_path, p);
    EXPECT_EQ(m.source_format, "GPX 1.1");
    EXPECT_EQ(m.source_device, "Watch X");
    // 122 rows are the heading row plus 121 points. Row 3 is therefore the third point (i = 2):
    // its time ends ":02" and its latitude is 52.5 + 2 × 0.00005 = 52.5001.
    EXPECT_EQ(m.rows(), 122u);
    EXPECT_EQ(m.cell(0, 5), "Speed from positions (m/s)");
    EXPECT_EQ(m.cell(3, 1), "2024-06-15 10:00:02");
    EXPECT_EQ(m.cell(3, 2), "52.5001000");
    // Column 5 holds the speed derived from positions, 0.00005 degrees of latitude a second, which
    // is about 5.56 m/s.
    EXPECT_NEAR(std::stod(m.cell(3, 5)), 0.00005 * 111195, 0.05);

    // A row's point on the map.
    select_record(s, 3);
    // The map link is built from the point's 1e-7-degree position: 52.5001 becomes 525001000 and
    // 13.4 becomes 134000000.
    EXPECT_EQ(m.map_link, map_link_for(525001000, 134000000, s.map_service_host));

    // The analysis takes the points, speeds from the positions.
    analyse_browser_records(s);
    ASSERT_EQ(s.log_sessions.size(), 1u);
    ASSERT_TRUE(s.analysis.results.best_10s);
    EXPECT_NEAR(s.analysis.results.best_10s->speed(), 0.00005 * 111195, 0.05);

    // The table as CSV: the same columns.
    const std::string csv = (scratch.path / "watch.csv").string();
    // The export returns 0 on success. The heading line is read up to its '\r', so lines end in CR
    // LF. The 122 newlines are the heading line plus one per point.
    ASSERT_EQ(export_browser_csv(s, csv), 0);
    const std::string text = read(csv);
    const std::string headings =
        R"x("Point","UTC","Lat","Lon","Elevation (m)","Speed from positions (m/s)","Course from positions")x";
    EXPECT_EQ(text.substr(0, text.find('\r')), headings);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 122);

    // The device's log loaded next has its own columns again.
    std::vector<uint8_t> record(kSbpRecordSize);
    encode_sbp_record(SbpRecord{}, record.data());
    const std::string log = (scratch.path / "a.sbp").string();
    std::ofstream(log, std::ios::binary).write(reinterpret_cast<const char*>(record.data()), std::streamsize(record.size()));
    // Opening a device log turns the browser back to its own column count, clears the source notes
    // and, unlike a track file, sets Edit_Filename to the log's path.
    ASSERT_EQ(open_chosen_log_file(s, log), 0);
    EXPECT_FALSE(m.holds_points());
    EXPECT_EQ(m.columns(), kBrowserColumns);
    EXPECT_TRUE(m.source_notes().empty());
    EXPECT_EQ(s.form.Edit_Filename, log);
}

TEST_F(TrackBrowseTest, AFileThatCannotBeReadLeavesTheTable)
{
    // A good three-point file is loaded first so that there is a table the failed open must leave
    // alone.
    ASSERT_EQ(open_chosen_log_file(s, write("watch.gpx", gpx_ride(3))), 0);
    // Cutting to 200 characters stops the text mid-document. The open returns 1 and shows one
    // message box that starts with the path and reason. The table keeps its 4 rows (heading plus 3
    // points) and its device.
    const std::string cut = write("cut.gpx", gpx_ride(3).substr(0, 200));
    EXPECT_EQ(open_chosen_log_file(s, cut), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].rfind(cut + ": not a whole GPX file", 0), 0u) << ui.boxes[0];
    EXPECT_EQ(s.browser.rows(), 4u);
    EXPECT_EQ(s.browser.source_device, "Watch X");
}

TEST_F(TrackBrowseTest, AnotherLoggersSessionOpensFromTheLogbook)
{
    const std::string logbook = (scratch.path / "logbook.sqlite").string();
    // On failure, the log lines are printed to show why adding failed.
    ASSERT_EQ(add_to_logbook(s, logbook, {write("watch.gpx", gpx_ride(121))}), 0) << ::testing::PrintToString(lines());
    LogbookView view;
    ASSERT_TRUE(read_logbook(s, logbook, view));
    ASSERT_EQ(view.sessions.size(), 1u);
    // The log is cleared so that the lines read afterwards come only from opening the session.
    s.log.clear();
    ASSERT_EQ(open_logbook_session(s, logbook, view.sessions[0].id), 0) << ::testing::PrintToString(lines());
    EXPECT_EQ(lines().back(), "Logbook session 1 opened: 121 points");
    const BrowserModel& m = s.browser;
    // Opening a session shows its points with from_logbook set. It brings back the derived-speed
    // column and the file's notes, and it runs the analysis without a separate call.
    EXPECT_TRUE(m.holds_points() && m.from_logbook);
    EXPECT_EQ(m.source_device, "Watch X");
    EXPECT_EQ(m.cell(0, 5), "Speed from positions (m/s)");
    EXPECT_EQ(m.source_notes().front(), "Speeds from positions: the file records none");
    ASSERT_TRUE(s.analysis.results.best_10s);
    EXPECT_NEAR(s.analysis.results.best_10s->speed(), 0.00005 * 111195, 0.05);
}

// A session removed from the logbook is no longer shown; removing another
// one, or the session of a file shown, leaves what is shown.
TEST_F(TrackBrowseTest, ARemovedSessionIsNoLongerShown)
{
    const std::string logbook = (scratch.path / "logbook.sqlite").string();
    const std::string file = write("watch.gpx", gpx_ride(121));
    // The replacement leaves no "T10:" behind, so searching again from the same position moves on.
    // All 150 times move four hours on, which makes a second session.
    std::string afternoon = gpx_ride(150);  // four hours later: another session
    for (size_t at = afternoon.find("T10:"); at != std::string::npos; at = afternoon.find("T10:", at))
        afternoon.replace(at, 4, "T14:");
    ASSERT_EQ(add_to_logbook(s, logbook, {file, write("later.gpx", afternoon)}), 0);
    LogbookView view;
    ASSERT_TRUE(read_logbook(s, logbook, view));
    ASSERT_EQ(view.sessions.size(), 2u);
    // The first listed session is opened and the second is the one removed.
    const int64_t shown = view.sessions[0].id, other = view.sessions[1].id;
    ASSERT_EQ(open_logbook_session(s, logbook, shown), 0);
    const size_t points = s.browser.row_counter();
    // Removing a session that is not shown leaves the table, its point count and from_logbook as
    // they were.
    ASSERT_EQ(remove_logbook_sessions(s, logbook, {other}), 0);
    EXPECT_EQ(s.browser.row_counter(), points);
    EXPECT_TRUE(s.browser.from_logbook);

    // The generation is taken before the removal so the test can check that a new table replaces
    // the emptied one.
    const uint64_t generation = s.browser.generation();
    ASSERT_EQ(remove_logbook_sessions(s, logbook, {shown}), 0);
    EXPECT_EQ(s.browser.row_counter(), 0u);
    EXPECT_FALSE(s.browser.from_logbook);
    EXPECT_FALSE(s.browser.holds_points());
    EXPECT_GT(s.browser.generation(), generation);  // a new table for the window
    EXPECT_TRUE(s.log_sessions.empty());
    EXPECT_TRUE(s.analysis.track.empty());

    // A file's own session, removed from the logbook, stays shown as the file.
    ASSERT_EQ(open_chosen_log_file(s, file), 0);
    ASSERT_EQ(add_to_logbook(s, logbook, {file}), 0);
    view = LogbookView{};
    ASSERT_TRUE(read_logbook(s, logbook, view));
    ASSERT_EQ(view.sessions.size(), 1u);
    ASSERT_EQ(remove_logbook_sessions(s, logbook, {view.sessions[0].id}), 0);
    EXPECT_EQ(s.browser.row_counter(), 121u);
}

}  // namespace
}  // namespace zr45::testing
