// The speed results as a table (units, aligned text, CSV, what was left
// out) and their operations on a session: the unit, printing a log file's
// results, and moving between the track's points and the browser's rows.
#include "fixture.h"
#include "log/browse.h"
#include "log/results.h"
#include "model/text.h"
#include "motion.h"

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// Two minutes at 10 m/s from 10:00:00 with a spike at record 31 and an
// invalid date-time at record 41.
std::vector<SbpRecord> short_session()
{
    // One record per second, indexes 0 to 120, so 121 records span exactly two minutes; index 30
    // is the 31st record and index 40 the 41st, matching the 1-based rows the tables print.
    std::vector<SbpRecord> records = Motion::legs({{10, 121}}).records(1);
    // A speed over ground of 3000 is 30 m/s, since knots(1000) is 10 m/s. That is three times its
    // neighbours, so the default filter drops it as a spike.
    records[30].sog = 3000;
    // Setting the six low bits makes the seconds field 63, which decodes as out of range, so this
    // record is left out with an invalid date-time.
    records[40].utc |= 63;
    return records;
}

TEST(ResultsTable, Units)
{
    // One row per unit: its command-line name, the parsed value, the printed unit text and 10 m/s
    // converted into it.
    struct Case {
        const char* name;
        std::optional<SpeedUnit> unit;
        const char* text;
        double ten_m_per_s;
    };
    // 10 m/s is 10 × 3.6 km/h, 10 / 0.44704 mph and 10 × 3600 / 1852 knots.
    const Case cases[] = {{"kmh", SpeedUnit::Kmh, "km/h", 36.0},
                          {"mph", SpeedUnit::Mph, "mph", 22.369362920544},
                          {"kts", SpeedUnit::Knots, "kts", 19.438444924406}};
    for (const Case& c : cases) {
        // ASSERT rather than EXPECT, because the next two lines dereference the optional and it
        // must not be empty.
        ASSERT_EQ(parse_speed_unit(c.name), c.unit) << c.name;
        EXPECT_STREQ(speed_unit_text(*c.unit), c.text);
        EXPECT_NEAR(speed_in(*c.unit, 10), c.ten_m_per_s, 1e-9) << c.name;
    }
    // Only the short names parse; the long spelling gives an empty optional.
    EXPECT_FALSE(parse_speed_unit("knots"));
    EXPECT_EQ(unit_of_setting(0), SpeedUnit::Kmh);
    EXPECT_EQ(unit_of_setting(1), SpeedUnit::Mph);
    EXPECT_EQ(unit_of_setting(2), SpeedUnit::Knots);
    // Setting values past 2 fall back to knots, as 7 shows.
    EXPECT_EQ(unit_of_setting(7), SpeedUnit::Knots);
}

TEST(ResultsTable, AlignedTextAndCsv)
{
    const std::vector<SbpRecord> records = short_session();
    // With the default filter, the spike and the bad time leave 119 of 121 records.
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    const std::vector<ResultRow> rows = result_rows(a, SpeedUnit::Kmh);
    // Every speed is the steady 10 m/s, 36.00 km/h, first reached at row 1. Results longer than
    // the session (a nautical mile, one hour) and Alpha 500 print "-" with no time or row.
    // Distance is 120 s × 10 m/s = 1.20 km.
    EXPECT_EQ(results_text_lines(rows), (Lines{
                                            "Result            Value  Unit     UTC       Row",
                                            "2 s               36.00  km/h     10:00:00    1",
                                            "10 s              36.00  km/h     10:00:00    1",
                                            "5 x 10 s          36.00  km/h     10:00:00    1",
                                            "500 m             36.00  km/h     10:00:00    1",
                                            "Nautical mile         -  km/h",
                                            "1 hour                -  km/h",
                                            "Alpha 500             -  km/h",
                                            "Distance           1.20  km",
                                            "Duration        0:02:00  h:mm:ss  10:00:00    1",
                                            "Left out       2 of 121  records",
                                        }));
    // The CSV keeps the text's eleven lines, quotes every cell and leaves cells empty where the
    // text leaves blanks. In knots the distance switches to nautical miles: 1200 / 1852 = 0.65 nm.
    const Lines csv = csv_lines(results_csv_table(result_rows(a, SpeedUnit::Knots)));
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[0], R"("Result","Value","Unit","UTC","Row")");
    EXPECT_EQ(csv[2], R"("10 s","19.44","kts","10:00:00","1")");
    EXPECT_EQ(csv[5], R"("Nautical mile","-","kts","","")");
    EXPECT_EQ(csv[8], R"("Distance","0.65","nm","","")");
    // The sentence form names each nonzero reason with its count.
    EXPECT_EQ(left_out_text(a.track), "2 of 121 records left out: 1 with an invalid date-time, 1 speed spike");
}

TEST(ResultsTable, TimeAndRowOfTheFirstRecord)
{
    // A 15 m/s burst from second 50 to 52 of a 5 m/s ride whose first two
    // records have no fix: the rows count every record, the times are UTC.
    std::vector<SbpRecord> records = Motion::legs({{5, 50}, {15, 3}, {5, 50}}).records(1);
    // Two records with a zero satellite count, left out at the start.
    records[0].svid_count = records[1].svid_count = 0;
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    const ResultRow two = result_rows(a, SpeedUnit::Knots)[0];
    // 15 m/s × 3600 / 1852 = 29.16 knots.
    EXPECT_EQ(two.value, "29.16");
    EXPECT_EQ(two.time, "10:00:50");
    // The burst starts at record index 50, row 51, and 50 s after 10:00:00. The two records left
    // out before it shift neither the row nor the time.
    EXPECT_EQ(two.row, 51u);
    EXPECT_EQ(left_out_text(a.track), "2 of 103 records left out: 2 without a fix");
}

TEST(ResultsTable, LeftOutTexts)
{
    SpeedTrack t;
    // A default SpeedTrack with only the record count set has nothing left out, so the text stops
    // with no colon or reasons.
    t.records = 9;
    EXPECT_EQ(left_out_text(t), "0 of 9 records left out");
    // Four counts in the order the text names them. Their sum gives "8 of 9", and a count above 1
    // takes the plural.
    t.left_out = {1, 2, 3, 2};
    EXPECT_EQ(left_out_text(t), "8 of 9 records left out: 1 with an invalid date-time, 2 without a fix, 3 with the "
                                "time going backwards, 2 speed spikes");
}

TEST(ResultsTable, RankedRowsAndLeftOutRows)
{
    // Bursts of 12, 14 and 13 m/s held 10 s between 20 s at 2 m/s, from
    // 10:00:00: the 14 m/s burst from 10:00:51 (row 52) holds the best 2 s
    // windows; one rank of 500 m only, too short for the rest.
    std::vector<SbpRecord> records =
        Motion::legs({{2, 20}, {12, 11}, {2, 20}, {14, 11}, {2, 20}, {13, 11}, {2, 20}}).records(1);
    // A large HDOP on the sixth record leaves it out as "HDOP above 5"; it is the only record left
    // out.
    records[5].hdop = 30;
    // The fourth argument asks for three ranks of each result; {} keeps the default filter.
    const SpeedAnalysis a = speed_analysis(records.data(), records.size(), {}, 3);
    const Lines text = results_text_lines(result_rows(a, SpeedUnit::Kmh, true), true);
    // The three best 2 s windows all lie in the 14 m/s burst, start 2 s apart and give 14 × 3.6 =
    // 50.40 km/h. The 10 s ranks take one burst each, at 14, 13 and 12 m/s. 5 x 10 s has one value
    // and no rank. Duration is 112 s for 113 records.
    EXPECT_EQ(text, (Lines{
                        "Result         Rank     Value  Unit     UTC       Row",
                        "2 s               1     50.40  km/h     10:00:51   52",
                        "2 s               2     50.40  km/h     10:00:53   54",
                        "2 s               3     50.40  km/h     10:00:55   56",
                        "10 s              1     50.40  km/h     10:00:51   52",
                        "10 s              2     46.80  km/h     10:01:22   83",
                        "10 s              3     43.20  km/h     10:00:20   21",
                        "5 x 10 s                31.82  km/h     10:00:51   52",
                        "500 m             1     24.85  km/h     10:00:20   21",
                        "Nautical mile               -  km/h",
                        "1 hour                      -  km/h",
                        "Alpha 500                   -  km/h",
                        "Distance                 0.59  km",
                        "Duration              0:01:52  h:mm:ss  10:00:00    1",
                        "Left out             1 of 113  records",
                    }));
    const std::vector<ResultRow> rows = result_rows(a, SpeedUnit::Kmh, true);
    // Row 1 is the second-best 2 s result, and its run starts where the analysis's second 2 s
    // entry does.
    EXPECT_EQ(rows[1].rank, 2u);
    ASSERT_TRUE(rows[1].run);
    EXPECT_EQ(rows[1].run->first, a.results.top_2s[1].first);
    // Unranked: the best of each, no Rank column.
    EXPECT_EQ(csv_lines(results_csv_table(result_rows(a, SpeedUnit::Kmh))).at(2), R"("10 s","50.40","km/h","10:00:51","52")");
    EXPECT_EQ(csv_lines(results_csv_table(rows, true)).at(2), R"("2 s","2","50.40","km/h","10:00:53","54")");
    // Index 10 is 1 hour, after the heading, 3 + 3 ranked rows, 5 x 10 s, 500 m and nautical mile.
    // Results without ranks leave the Rank cell empty.
    EXPECT_EQ(csv_lines(results_csv_table(rows, true)).at(10), R"("1 hour","","-","km/h","","")");  // no ranks

    // Every reason gets a row, zero counts included, with the count as Value and "records" as
    // Unit.
    const Lines why = csv_lines(results_csv_table(left_out_rows(a.track)));
    EXPECT_EQ(why, (Lines{R"("Result","Value","Unit","UTC","Row")",
                          R"("Left out: invalid date-time","0","records","","")",
                          R"("Left out: no fix","0","records","","")",
                          R"("Left out: time not going forward","0","records","","")",
                          R"("Left out: HDOP above 5","1","records","","")",
                          R"("Left out: fewer than 5 satellites","0","records","","")",
                          R"("Left out: speed spike","0","records","","")"}));
    // Under another table's headings, in its shape: the count beside the
    // reason, "records" under its Unit column.
    const Table turns_why = left_out_csv_rows(a.track, turns_csv_table({}).front());
    // turns_csv_table({}) holds only its heading row. The result has no heading row of its own, so
    // index 3 is the fourth reason, HDOP, with "records" under the heading named Unit.
    EXPECT_EQ(csv_lines(turns_why).at(3), R"("Left out: HDOP above 5","1","","","","","records","")");
    // Headings without a Unit column leave nowhere for "records", and the row has as many cells as
    // there are headings.
    EXPECT_EQ(csv_lines(left_out_csv_rows(a.track, {"A", "B", "C"})).at(3), R"("Left out: HDOP above 5","1","")");
    EXPECT_EQ(left_out_text(a.track), "1 of 113 records left out: 1 with HDOP above 5");
}

TEST(ResultsTable, TurnRows)
{
    // 12 m/s, a U-turn at 6 m/s, 10 m/s after it; from 10:00:00.
    std::vector<SbpRecord> records = Motion::legs({{12, 41}, {6, 13}, {10, 40}}, u_turn(499, 15)).records(1);
    // That record is no point of the track, so point indexes trail record indexes by one and the
    // row must come from the point's record.
    records[0].svid_count = 0;  // the rows count every record
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    const std::vector<TurnRow> rows = turn_rows(a, SpeedUnit::Knots);
    ASSERT_EQ(rows.size(), 1u);
    // The turn's first point mapped back to its record index; at one record per second from
    // 10:00:00, that index is also the seconds of its time.
    const size_t first = a.track.points[a.turns[0].first].record;
    EXPECT_EQ(rows[0].row, first + 1);
    EXPECT_EQ(rows[0].time, format("10:00:%02zu", first));
    // Entry 12 m/s = 23.33 kts, minimum 6 m/s = 11.66 kts and exit 10 m/s = 19.44 kts.
    EXPECT_EQ(csv_lines(turns_csv_table(rows)), (Lines{R"("UTC","Entry","Minimum","Exit","Kept","Alpha 500","Unit","Row")",
                                            format(R"("%s","23.33","11.66","19.44","50","%s","kts","%zu")",
                                                   rows[0].time.c_str(), rows[0].alpha.c_str(), first + 1)}));
    EXPECT_NE(rows[0].alpha, "-");
    // The text names each column's unit in its heading instead.
    const Lines text = turns_text_lines(rows, SpeedUnit::Knots);
    EXPECT_EQ(text[0], "UTC       Entry (kts)  Minimum (kts)  Exit (kts)  Kept (%)  Alpha 500 (kts)  Row");
    // Each cell is right-aligned to its heading's width, so Alpha 500 takes 15 characters and Row
    // takes 3.
    EXPECT_EQ(text[1], format("%s        23.33          11.66       19.44        50  %15s  %3zu", rows[0].time.c_str(),
                              rows[0].alpha.c_str(), first + 1));
    // With no rows, each column is only as wide as its heading.
    EXPECT_EQ(turns_text_lines({}, SpeedUnit::Kmh),
              Lines{"UTC  Entry (km/h)  Minimum (km/h)  Exit (km/h)  Kept (%)  Alpha 500 (km/h)  Row"});
}

class ResultsOps : public DeviceTest {
protected:
    // Sets only the unit and CSV output and leaves every other option at its default; tests change
    // fields such as top or filter on the copy returned.
    static ResultsOptions options(SpeedUnit unit, bool csv)
    {
        ResultsOptions o;
        o.unit = unit;
        o.csv = csv;
        return o;
    }
    // Holds the test's log files; path() joins a file name onto it.
    ScratchDir dir{"zr45_results_"};
    std::string path(const char* name) const { return (dir.path / name).string(); }
};

TEST_F(ResultsOps, UnitFollowsTheDeviceOnceItsSettingsWereRead)
{
    s.device.settings.unit = 1;
    // Before the settings are read, the stored 1 is ignored and the unit is knots, though
    // unit_of_setting(1) gives mph.
    EXPECT_EQ(results_unit(s), SpeedUnit::Knots);  // not read yet
    // The device model answers with 0, which unit_of_setting maps to km/h.
    model().state.settings[2] = 0;                 // the device says km/h
    connect_ok();
    EXPECT_TRUE(s.device.settings_read);
    EXPECT_EQ(results_unit(s), SpeedUnit::Kmh);
}

TEST_F(ResultsOps, PrintsAFilesResults)
{
    write_log(path("ride.sbp"), short_session());
    ASSERT_EQ(print_speed_results(s, path("ride.sbp"), options(SpeedUnit::Kmh, false)), 0);
    // The eleven table lines, then the left-out sentence.
    ASSERT_EQ(lines().size(), 12u);
    EXPECT_EQ(lines()[1], "2 s               36.00  km/h     10:00:00    1");
    EXPECT_EQ(lines().back(), "2 of 121 records left out: 1 with an invalid date-time, 1 speed spike");
    // Printing still leaves the file's analysis in the session.
    EXPECT_EQ(s.analysis.track.records, 121u);
    EXPECT_TRUE(s.browser.records().empty());  // the browser's table is not touched

    s.log.clear();
    ASSERT_EQ(print_speed_results(s, path("ride.sbp"), options(SpeedUnit::Knots, true)), 0);
    // The heading, ten results and six reason rows, each line with a Session column in front.
    EXPECT_EQ(lines().size(), 17u);  // and a row for each reason records are left out for
    EXPECT_EQ(lines()[0], R"("Session","Result","Value","Unit","UTC","Row")");
    EXPECT_EQ(lines()[1], R"("1","2 s","19.44","kts","10:00:00","1")");
    // Success shows no message box.
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ResultsOps, PrintsRanksTurnsAndTheirFilter)
{
    write_log(path("ride.sbp"), short_session());
    ResultsOptions o = options(SpeedUnit::Kmh, true);
    o.top = 2;
    ASSERT_EQ(print_speed_results(s, path("ride.sbp"), o), 0);
    EXPECT_EQ(lines()[0], R"("Session","Result","Rank","Value","Unit","UTC","Row")");
    // With top = 2, the second-best 2 s window starts 2 s after the best, at record index 2, row
    // 3.
    EXPECT_EQ(lines()[2], R"("1","2 s","2","36.00","km/h","10:00:02","3")");
    // Left-out rows leave the Rank cell empty.
    EXPECT_EQ(lines().back(), R"("1","Left out: speed spike","","1","records","","")");

    // A looser filter: 30 m/s is within 25 m/s^2 of its neighbours.
    s.log.clear();
    o.filter.max_accel = 25;
    ASSERT_EQ(print_turns(s, path("ride.sbp"), o), 0);
    // Every row of the table's shape: the reason under UTC, its count under Entry.
    EXPECT_EQ(lines(), (Lines{R"("Session","UTC","Entry","Minimum","Exit","Kept","Alpha 500","Unit","Row")",
                              R"("1","Left out: invalid date-time","1","","","","","records","")",
                              R"("1","Left out: no fix","0","","","","","records","")",
                              R"("1","Left out: time not going forward","0","","","","","records","")",
                              R"("1","Left out: HDOP above 5","0","","","","","records","")",
                              R"("1","Left out: fewer than 5 satellites","0","","","","","records","")",
                              R"("1","Left out: speed spike","0","","","","","records","")"}));
    s.log.clear();
    o.csv = false;
    ASSERT_EQ(print_turns(s, path("ride.sbp"), o), 0);
    // The text form ends on the left-out sentence, now with a single reason.
    EXPECT_EQ(lines().back(), "1 of 121 records left out: 1 with an invalid date-time");
    // A file that cannot be opened makes print_turns return 1.
    EXPECT_EQ(print_turns(s, path("missing.sbp"), o), 1);
}

TEST_F(ResultsOps, FileWithoutUsableRecords)
{
    // Five records, each then given an all-ones date-time, which decodes as out of range, so none
    // is usable.
    std::vector<SbpRecord> records = Motion::legs({{10, 5}}).records(1);
    for (SbpRecord& r : records)
        r.utc = 0xFFFFFFFF;  // erased memory
    write_log(path("blank.sbp"), records);
    write_file(path("empty.sbp"), {});
    // Drops boxes left from setup so each check sees only its own message.
    ui.boxes.clear();
    EXPECT_EQ(print_speed_results(s, path("blank.sbp"), options(SpeedUnit::Knots, false)), 1);
    EXPECT_EQ(ui.boxes, Lines{"No usable records in " + path("blank.sbp")});
    ui.boxes.clear();
    EXPECT_EQ(print_speed_results(s, path("empty.sbp"), options(SpeedUnit::Knots, false)), 1);
    EXPECT_EQ(ui.boxes, Lines{path("empty.sbp") + ": not a log file: it is empty"});
    ui.boxes.clear();
    EXPECT_EQ(print_speed_results(s, path("missing.sbp"), options(SpeedUnit::Knots, false)), 1);
    EXPECT_EQ(ui.boxes, Lines{path("missing.sbp") + ": it cannot be opened (No such file or directory)"});
    // Failed reads print no output lines, only the box.
    EXPECT_TRUE(lines().empty());
}

TEST_F(ResultsOps, TrackPointsAndBrowserRows)
{
    write_log(path("ride.sbp"), short_session());
    ASSERT_TRUE(load_log_file(s, path("ride.sbp")));
    analyse_browser_records(s);
    // 121 records less the spike and the bad time.
    ASSERT_EQ(s.analysis.track.points.size(), 119u);

    // Points 0 to 29 are record indexes 0 to 29. The spike at index 30 is skipped, so point 35 is
    // record index 36, the 1-based row 37.
    select_track_point(s, 35);  // after the spike left out at record 31
    EXPECT_EQ(s.browser.selected_row, 37u);
    // Selecting a point also moves the map link to that record's position.
    EXPECT_EQ(s.browser.map_link, map_link_for(s.browser.record_at(37)->lat, s.browser.record_at(37)->lon,
                                               s.map_service_host));
    EXPECT_EQ(selected_track_point(s), 35u);
    EXPECT_EQ(nearest_track_point(s), 35u);
    // Row 31 is record index 30; the nearest point, 29, is row 30.
    select_record(s, 31);  // the spike: no point of the track, the one before it nearest
    EXPECT_FALSE(selected_track_point(s));
    EXPECT_EQ(nearest_track_point(s), 29u);
    // Row 0 comes before the first row and gives neither a point nor a nearest one.
    select_record(s, 0);
    EXPECT_FALSE(selected_track_point(s));
    EXPECT_FALSE(nearest_track_point(s));
}

TEST_F(ResultsOps, TheBrowsersLogBySession)
{
    // The same ride twice, the second three hours later: the newest is
    // chosen; the rows of the other one are no points of its track.
    std::vector<SbpRecord> records = short_session();
    std::vector<SbpRecord> later = records;
    for (SbpRecord& r : later)
        if (const DecodedSbpTime t = decode_sbp_time(r.utc); t.status == 0)
            r.utc = encode_sbp_time(time_after_2000(milliseconds_since_2000(t.time, 0) / 1000 + 3 * 3600));
    // 242 records: rows 1 to 121 are the first ride and rows 122 to 242 the second.
    records.insert(records.end(), later.begin(), later.end());
    write_log(path("two.sbp"), records);
    ASSERT_TRUE(load_log_file(s, path("two.sbp")));
    analyse_browser_records(s);
    ASSERT_EQ(s.log_sessions.size(), 2u);
    // Index 1, the later session, is chosen by default.
    EXPECT_EQ(s.chosen_session, 1u);
    // The pair is half-open: the first row and one past the last, so rows 122 to 242.
    EXPECT_EQ(chosen_session_rows(s), (std::pair<size_t, size_t>{122, 243}));
    EXPECT_EQ(s.analysis.track.records, 121u);
    select_track_point(s, 35);
    // The same point as before, shifted by the first session's 121 rows.
    EXPECT_EQ(s.browser.selected_row, 121u + 37u);
    EXPECT_EQ(selected_track_point(s), 35u);
    // Row 37 belongs to the first session, which is not chosen, so it matches no point.
    select_record(s, 37);  // the first session's
    EXPECT_FALSE(selected_track_point(s));
    EXPECT_FALSE(nearest_track_point(s));
    // After the switch, s.analysis holds the first session, its results count rows from 1, and the
    // selection on row 37 becomes its point 35.
    choose_session(s, 0);
    EXPECT_EQ(chosen_session_rows(s), (std::pair<size_t, size_t>{1, 122}));
    EXPECT_EQ(selected_track_point(s), 35u);
    EXPECT_EQ(result_rows(s.analysis, SpeedUnit::Kmh)[0].row, 1u);

    // Printed, each session after a line naming it; one asked for alone.
    ResultsOptions o = options(SpeedUnit::Kmh, false);
    s.log.clear();
    ASSERT_EQ(print_turns(s, path("two.sbp"), o), 0);
    // Each session's output follows a line naming its number and UTC span.
    EXPECT_EQ(lines()[0], "Session 1 of 2: 2024-06-15 10:00:00 to 2024-06-15 10:02:00 UTC");
    // Counts lines starting with "Session ", one per session.
    EXPECT_EQ(std::count_if(lines().begin(), lines().end(), [](const std::string& l) { return l.rfind("Session ", 0) == 0; }), 2);
    s.log.clear();
    // Sessions are numbered from 1; 3 is past the file's two, so print_runs returns 1 and prints
    // nothing.
    o.session = 3;
    EXPECT_EQ(print_runs(s, path("two.sbp"), o), 1);
    EXPECT_EQ(ui.boxes.back(), path("two.sbp") + " has 2 sessions: there is no session 3");
    EXPECT_TRUE(lines().empty());
}

}  // namespace
}  // namespace zr45::testing
