// Results, turns and runs of one session at a time, and the runs between
// turns and stops, on motions whose shape is known by construction.
#include "analysis/log_sessions.h"
#include "analysis/results_table.h"
#include "motion.h"

#include <gtest/gtest.h>

namespace zr45::testing {
namespace {

constexpr double kExact = 1e-9;

// The records moved later by a number of seconds.
std::vector<SbpRecord> later(std::vector<SbpRecord> records, long long seconds)
{
    for (SbpRecord& r : records) {
        const DecodedSbpTime t = decode_sbp_time(r.utc);
        r.utc = encode_sbp_time(time_after_2000(milliseconds_since_2000(t.time, 0) / 1000 + seconds));
    }
    return records;
}

// Three bursts of `burst` m/s for 11 s between legs of 5 m/s: about 1.1 km
// in under four minutes.
Motion bursts_of(double burst)
{
    return Motion::legs({{5, 40}, {burst, 11}, {5, 40}, {burst, 11}, {5, 40}, {burst, 11}, {5, 40}});
}

TEST(SessionAnalysis, NoResultTurnOrRunSpansTwoSessions)
{
    // Two rides two hours apart. The whole file would take a nautical mile
    // from the end of one and the start of the other, an hour of mostly
    // nothing, and 5 x 10 s from both; each ride alone has no mile, no hour
    // and its own five.
    std::vector<SbpRecord> records = bursts_of(9).records(1);
    const size_t first_ride = records.size();
    const std::vector<SbpRecord> second = later(bursts_of(10).records(1), 2 * 3600);
    records.insert(records.end(), second.begin(), second.end());

    const SpeedAnalysis whole = speed_analysis(records.data(), records.size());
    ASSERT_TRUE(whole.results.best_mile && whole.results.best_hour && whole.results.five_10s_speed());
    EXPECT_LT(whole.results.best_mile->first, first_ride);
    EXPECT_GE(whole.track.points[whole.results.best_mile->last].record, first_ride);

    const std::vector<GpsPoint> points = gps_points(records.data(), records.size());
    const std::vector<RecordSpan> spans = cut_sessions(points.data(), points.size());
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[1].first, first_ride);
    for (const RecordSpan& span : spans) {
        const SpeedAnalysis a = session_analysis(points.data(), span);
        EXPECT_FALSE(a.results.best_mile);
        EXPECT_FALSE(a.results.best_hour);
        ASSERT_TRUE(a.results.five_10s_speed());
        EXPECT_GT(std::abs(*a.results.five_10s_speed() - *whole.results.five_10s_speed()), 0.1);
        // Every stretch lies in the session's rows.
        auto inside = [&](size_t first_point, size_t last_point) {
            return a.track.browser_row(first_point) > span.first &&
                   a.track.browser_row(last_point) <= span.first + span.count;
        };
        for (const ResultRow& row : result_rows(a, SpeedUnit::Knots, true)) {
            if (row.run) {
                EXPECT_TRUE(inside(row.run->first, row.run->last)) << row.name;
            }
        }
        for (const Turn& t : a.turns)
            EXPECT_TRUE(inside(t.first, t.last));
        ASSERT_EQ(a.runs.size(), 1u);  // the bursts and the legs between stay above 5 knots
        EXPECT_TRUE(inside(a.runs[0].stretch.first, a.runs[0].stretch.last));
    }
}

TEST(Runs, EndAtTurnsStopsAndPauses)
{
    // 12 m/s, a U-turn at 6 m/s, 10 m/s back, a stop at 1 m/s, 8 m/s for
    // 15 s, a stop, 8 m/s for 5 s (too short), a stop.
    const Motion m = Motion::legs({{12, 41}, {6, 13}, {10, 40}, {1, 20}, {8, 15}, {1, 20}, {8, 5}, {1, 10}},
                                  u_turn(12 * 40 + 9 + 10, 15));
    const std::vector<SbpRecord> records = m.records(1);
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    ASSERT_EQ(a.turns.size(), 1u);
    ASSERT_EQ(a.runs.size(), 3u);
    const Turn& turn = a.turns[0];
    EXPECT_EQ(a.runs[0].stretch.first, 0u);
    EXPECT_EQ(a.runs[0].stretch.last, turn.first);
    EXPECT_NEAR(a.runs[0].best_2s->speed(), 12, kExact);
    EXPECT_EQ(a.runs[1].stretch.first, turn.last);
    EXPECT_NEAR(a.runs[1].best_2s->speed(), 10, kExact);
    const zr45::Run& third = a.runs[2];
    EXPECT_NEAR(third.stretch.end - third.stretch.start, 14, kExact);
    EXPECT_NEAR(third.stretch.distance, 14 * 8, kExact);
    EXPECT_NEAR(third.stretch.speed(), 8, kExact);
    for (const zr45::Run& r : a.runs)
        for (size_t k = r.stretch.first; k <= r.stretch.last; ++k)
            EXPECT_GE(a.track.points[k].speed, kRunSpeed);

    // Twenty seconds without records in the middle of a run cut it in two.
    std::vector<SbpRecord> paused = Motion::legs({{8, 50}}).records(1);
    paused.erase(paused.begin() + 15, paused.begin() + 30);
    const SpeedAnalysis p = speed_analysis(paused.data(), paused.size());
    ASSERT_EQ(p.runs.size(), 2u);
    EXPECT_NEAR(p.runs[0].stretch.end - p.runs[0].stretch.start, 14, kExact);
    EXPECT_NEAR(p.runs[1].stretch.end - p.runs[1].stretch.start, 19, kExact);
}

TEST(Runs, TableRowsAndCsv)
{
    const std::vector<SbpRecord> records = Motion::legs({{1, 5}, {8, 15}, {1, 5}}).records(1);
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    const std::vector<RunRow> rows = run_rows(a, SpeedUnit::Kmh);
    const std::vector<std::string> csv = csv_lines(runs_csv_table(rows));
    ASSERT_EQ(csv.size(), 2u);
    EXPECT_EQ(csv[0], R"("UTC","Duration","Distance","Max 2 s","Average","Unit","Row")");
    EXPECT_EQ(csv[1], R"("10:00:05","14.0","112","28.80","28.80","km/h","6")");
    // The text names the units in the headings.
    EXPECT_EQ(runs_text_lines(rows, SpeedUnit::Kmh),
              (std::vector<std::string>{"UTC       Duration (s)  Distance (m)  Max 2 s (km/h)  Average (km/h)  Row",
                                        "10:00:05          14.0           112           28.80           28.80    6"}));
}

}  // namespace
}  // namespace zr45::testing
