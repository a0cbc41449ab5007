// The speed results as a table (units, aligned text, CSV, what was left
// out) and their operations on a session: the unit, printing a log file's
// results, and moving between the track's points and the browser's rows.
#include "fixture.h"
#include "log/browse.h"
#include "log/results.h"
#include "motion.h"

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// Two minutes at 10 m/s from 10:00:00 with a spike at record 31 and an
// invalid date-time at record 41.
std::vector<SbpRecord> short_session()
{
    std::vector<SbpRecord> records = Motion::legs({{10, 121}}).records(1);
    records[30].sog = 3000;
    records[40].utc |= 63;
    return records;
}

TEST(ResultsTable, Units)
{
    struct Case {
        const char* name;
        std::optional<SpeedUnit> unit;
        const char* text;
        double ten_m_per_s;
    };
    const Case cases[] = {{"kmh", SpeedUnit::Kmh, "km/h", 36.0},
                          {"mph", SpeedUnit::Mph, "mph", 22.369362920544},
                          {"kts", SpeedUnit::Knots, "kts", 19.438444924406}};
    for (const Case& c : cases) {
        ASSERT_EQ(parse_speed_unit(c.name), c.unit) << c.name;
        EXPECT_STREQ(speed_unit_text(*c.unit), c.text);
        EXPECT_NEAR(speed_in(*c.unit, 10), c.ten_m_per_s, 1e-9) << c.name;
    }
    EXPECT_FALSE(parse_speed_unit("knots"));
    EXPECT_EQ(unit_of_setting(0), SpeedUnit::Kmh);
    EXPECT_EQ(unit_of_setting(1), SpeedUnit::Mph);
    EXPECT_EQ(unit_of_setting(2), SpeedUnit::Knots);
    EXPECT_EQ(unit_of_setting(7), SpeedUnit::Knots);
}

TEST(ResultsTable, AlignedTextAndCsv)
{
    const std::vector<SbpRecord> records = short_session();
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    const std::vector<ResultRow> rows = result_rows(a, SpeedUnit::Kmh);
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
    const Lines csv = results_csv_lines(result_rows(a, SpeedUnit::Knots));
    ASSERT_EQ(csv.size(), 11u);
    EXPECT_EQ(csv[0], R"("Result","Value","Unit","UTC","Row")");
    EXPECT_EQ(csv[2], R"("10 s","19.44","kts","10:00:00","1")");
    EXPECT_EQ(csv[5], R"("Nautical mile","-","kts","","")");
    EXPECT_EQ(csv[8], R"("Distance","0.65","nm","","")");
    EXPECT_EQ(left_out_text(a.track), "2 of 121 records left out: 1 with an invalid date-time, 1 speed spike");
}

TEST(ResultsTable, TimeAndRowOfTheFirstRecord)
{
    // A 15 m/s burst from second 50 to 52 of a 5 m/s ride whose first two
    // records have no fix: the rows count every record, the times are UTC.
    std::vector<SbpRecord> records = Motion::legs({{5, 50}, {15, 3}, {5, 50}}).records(1);
    records[0].svid_count = records[1].svid_count = 0;
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    const ResultRow two = result_rows(a, SpeedUnit::Knots)[0];
    EXPECT_EQ(two.value, "29.16");
    EXPECT_EQ(two.time, "10:00:50");
    EXPECT_EQ(two.row, 51u);
    EXPECT_EQ(left_out_text(a.track), "2 of 103 records left out: 2 without a fix");
}

TEST(ResultsTable, LeftOutTexts)
{
    SpeedTrack t;
    t.records = 9;
    EXPECT_EQ(left_out_text(t), "0 of 9 records left out");
    t.left_out = {1, 2, 3, 2};
    EXPECT_EQ(left_out_text(t), "8 of 9 records left out: 1 with an invalid date-time, 2 without a fix, 3 with the "
                                "time going backwards, 2 speed spikes");
}

class ResultsOps : public DeviceTest {
protected:
    ScratchDir dir{"zr45_results_"};
    std::string path(const char* name) const { return (dir.path / name).string(); }
};

TEST_F(ResultsOps, UnitFollowsTheDeviceOnceItsSettingsWereRead)
{
    s.device.settings.unit = 1;
    EXPECT_EQ(results_unit(s), SpeedUnit::Knots);  // not read yet
    model().state.settings[2] = 0;                 // the device says km/h
    connect_ok();
    EXPECT_TRUE(s.device.settings_read);
    EXPECT_EQ(results_unit(s), SpeedUnit::Kmh);
}

TEST_F(ResultsOps, PrintsAFilesResults)
{
    write_log(path("ride.sbp"), short_session());
    ASSERT_EQ(print_speed_results(s, path("ride.sbp"), SpeedUnit::Kmh, false), 0);
    ASSERT_EQ(lines().size(), 12u);
    EXPECT_EQ(lines()[1], "2 s               36.00  km/h     10:00:00    1");
    EXPECT_EQ(lines().back(), "2 of 121 records left out: 1 with an invalid date-time, 1 speed spike");
    EXPECT_EQ(s.analysis.track.records, 121u);
    EXPECT_TRUE(s.browser.records().empty());  // the browser's table is not touched

    s.log.clear();
    ASSERT_EQ(print_speed_results(s, path("ride.sbp"), SpeedUnit::Knots, true), 0);
    EXPECT_EQ(lines().size(), 11u);
    EXPECT_EQ(lines()[1], R"("2 s","19.44","kts","10:00:00","1")");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(ResultsOps, FileWithoutUsableRecords)
{
    std::vector<SbpRecord> records = Motion::legs({{10, 5}}).records(1);
    for (SbpRecord& r : records)
        r.utc = 0xFFFFFFFF;  // erased memory
    write_log(path("blank.sbp"), records);
    write_file(path("empty.sbp"), {});
    ui.boxes.clear();
    EXPECT_EQ(print_speed_results(s, path("blank.sbp"), SpeedUnit::Knots, false), 1);
    EXPECT_EQ(ui.boxes, Lines{"No usable records in " + path("blank.sbp")});
    ui.boxes.clear();
    EXPECT_EQ(print_speed_results(s, path("empty.sbp"), SpeedUnit::Knots, false), 1);
    EXPECT_EQ(ui.boxes, Lines{path("empty.sbp") + ": not a log file: it is empty"});
    ui.boxes.clear();
    EXPECT_EQ(print_speed_results(s, path("missing.sbp"), SpeedUnit::Knots, false), 1);
    EXPECT_EQ(ui.boxes, Lines{path("missing.sbp") + ": it cannot be opened (No such file or directory)"});
    EXPECT_TRUE(lines().empty());
}

TEST_F(ResultsOps, TrackPointsAndBrowserRows)
{
    write_log(path("ride.sbp"), short_session());
    ASSERT_TRUE(load_log_file(s, path("ride.sbp")));
    analyse_browser_records(s);
    ASSERT_EQ(s.analysis.track.points.size(), 119u);

    select_track_point(s, 35);  // after the spike left out at record 31
    EXPECT_EQ(s.browser.selected_row, 37u);
    EXPECT_EQ(s.browser.map_link, map_link_for(s.browser.record_at(37)->lat, s.browser.record_at(37)->lon,
                                               s.map_service_host));
    EXPECT_EQ(selected_track_point(s), 35u);
    select_record(s, 31);  // the spike: no point of the track
    EXPECT_FALSE(selected_track_point(s));
    select_record(s, 0);
    EXPECT_FALSE(selected_track_point(s));
}

}  // namespace
}  // namespace zr45::testing
