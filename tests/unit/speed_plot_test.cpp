// What the speed graph and the track view draw: a column's extremes, the
// axis steps, the track fitted to scale and its points reduced to pixels.
#include "analysis/speed_plot.h"
#include "motion.h"

#include <gtest/gtest.h>

namespace zr45::testing {
namespace {

TEST(SpeedPlot, ColumnsKeepTheirExtremesAndEnds)
{
    // 40 s: 5 m/s, a burst to 15 m/s around second 20, 5 m/s again. The
    // burst climbs 10 m/s^2: a filter that takes it for no spike.
    RecordFilter steep;
    steep.max_accel = 20;
    const std::vector<SbpRecord> records = Motion::legs({{5, 20}, {15, 1}, {5, 20}}).records(5);
    const SpeedTrack t = speed_track(records.data(), records.size(), steep);
    const std::vector<SpeedColumn> columns = speed_columns(t, full_span(t), 4);  // ten seconds each
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_FLOAT_EQ(columns[0].low, 5);
    EXPECT_FLOAT_EQ(columns[0].high, 5);
    EXPECT_FLOAT_EQ(columns[1].high, 13);  // up to 19.8 s: 5 + 10 * 0.8
    EXPECT_FLOAT_EQ(columns[1].last, 13);
    EXPECT_FLOAT_EQ(columns[2].first, 15);  // second 20
    EXPECT_FLOAT_EQ(columns[2].high, 15);
    EXPECT_FLOAT_EQ(columns[2].low, 5);
    EXPECT_FLOAT_EQ(columns[3].last, 5);
    EXPECT_EQ(column_of(full_span(t), 4, 40), 3);  // the last point stays in the last column
    EXPECT_EQ(column_of(full_span(t), 4, 25), 2);
    EXPECT_DOUBLE_EQ(time_of_column(full_span(t), 4, 1.5), 15.0);

    // More columns than points: those between them stay empty.
    const SpeedTrack short_track = track_of(Motion::legs({{5, 3}}).records(1));
    const std::vector<SpeedColumn> wide = speed_columns(short_track, full_span(short_track), 8);
    EXPECT_FALSE(wide[0].empty);
    EXPECT_TRUE(wide[1].empty);
    EXPECT_FALSE(wide[4].empty);
    EXPECT_FALSE(wide[7].empty);
}

TEST(SpeedPlot, ASpanCostsItsOwnPointsAndJoinsOverGapsButNotPauses)
{
    // 40 s at 5 Hz: 5 m/s, a burst to 15 m/s around second 20, 5 m/s again,
    // judged by a filter that takes it for no spike.
    RecordFilter steep;
    steep.max_accel = 20;
    const std::vector<SbpRecord> burst = Motion::legs({{5, 20}, {15, 1}, {5, 20}}).records(5);
    const SpeedTrack t = speed_track(burst.data(), burst.size(), steep);
    const TimeSpan span{19, 21};
    EXPECT_EQ(points_in_span(t, span), std::pair(size_t(95), size_t(106)));  // 19.0 s to 21.0 s
    const std::vector<SpeedColumn> columns = speed_columns(t, span, 4);  // half a second each
    EXPECT_FLOAT_EQ(columns[0].first, 5);
    EXPECT_FLOAT_EQ(columns[2].first, 15);
    EXPECT_FLOAT_EQ(columns[3].high, 9);  // 20.6 s
    EXPECT_FLOAT_EQ(columns[3].last, 5);  // 21 s, the span's end, in its last column
    for (const SpeedColumn& c : columns)
        EXPECT_TRUE(c.joined);
    EXPECT_EQ(column_of(span, 4, 20.2), 2);
    EXPECT_DOUBLE_EQ(time_of_column(span, 4, 3), 20.5);

    // Zoomed in: a 1 Hz track has columns between its points, which join to
    // the one before them; a point after a pause does not.
    std::vector<SbpRecord> records = Motion::legs({{5, 71}}).records(1);
    records.erase(records.begin() + 10, records.begin() + 60);  // nothing from 10 s to 59 s
    const SpeedTrack paused = track_of(records);
    const std::vector<SpeedColumn> sparse = speed_columns(paused, {8, 72}, 128);  // half a second each
    EXPECT_TRUE(sparse[0].joined);    // 8 s
    EXPECT_TRUE(sparse[1].empty);     // 8.5 s
    EXPECT_TRUE(sparse[2].joined);    // 9 s, joined to 8 s over the empty column
    EXPECT_FALSE(sparse[104].joined);  // 60 s, after the pause
    EXPECT_TRUE(sparse[106].joined);
}

TEST(SpeedPlot, LeftOutRecordsLieBetweenTheirNeighbours)
{
    std::vector<SbpRecord> records = Motion::legs({{5, 21}}).records(1);  // 0 s to 20 s
    records[0].hdop = 40;  // before the first record used
    records[10].svid_count = 3;
    records[11].svid_count = 3;
    records.back().hdop = 40;  // after the last
    const SpeedTrack t = track_of(records);
    // Times count from record 1; records 10 and 11 lie between 9 (8 s) and 12 (11 s).
    EXPECT_EQ(left_out_times(t), (std::vector<double>{0, 9, 10, 18}));
    EXPECT_TRUE(left_out_times(track_of({})).empty());
}

TEST(SpeedPlot, AxisSteps)
{
    struct Case {
        double hi;
        int count;
        std::vector<double> choices;
        double step;
    };
    const Case cases[] = {
        {40, 4, {}, 10}, {37, 4, {}, 10}, {41, 4, {}, 20}, {6, 5, {}, 2}, {0.9, 4, {}, 0.5},
        {4500, 6, {60, 300, 600, 900, 1800, 3600}, 900}, {200000, 4, {60, 3600, 86400}, 86400},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(axis_step(0, c.hi, c.count, c.choices), c.step) << c.hi << " in " << c.count;
}

TEST(SpeedPlot, TrackFitsToScaleAndNorthUp)
{
    // 200 m north, the turn of radius 20 up to 220 m and the way back, 40 m
    // east of the way out.
    const SpeedTrack t = track_of(Motion::legs({{10, 45}}, u_turn(200, 20)).records(1));
    const TrackFit fit(t, 10, 20, 100, 100);
    EXPECT_NEAR(fit.metres_per_pixel(), 2.2, 0.01);  // the 220 m fill the height
    const SpeedPoint& start = t.points.front();
    const SpeedPoint& top = t.points[20];  // where the turn begins
    EXPECT_LT(fit.y(top), fit.y(start));   // north is up
    EXPECT_NEAR(fit.y(start) - fit.y(top), 200 / 2.2, 0.5);
    EXPECT_NEAR(fit.x(t.points.back()) - fit.x(start), 40 / 2.2, 0.5);
    EXPECT_NEAR(fit.x(start) + fit.x(t.points.back()), 2 * 60.0, 1.0);  // centred in the area
    EXPECT_EQ(fit.nearest_point(t, fit.x(top) + 1, fit.y(top)), 20u);
}

TEST(SpeedPlot, TrackZoomsAboutAPixelPansAndFindsTheTimeItShows)
{
    // 200 m north, the turn of radius 20 and back: 45 s at 10 m/s.
    const SpeedTrack t = track_of(Motion::legs({{10, 45}}, u_turn(200, 20)).records(1));
    const TrackFit whole(t, 0, 0, 100, 100);
    const SpeedPoint& start = t.points.front();

    // Zoomed four times about the start's height between the ways out and
    // back: the place under that pixel stays there.
    const SpeedPoint& end = t.points.back();
    const double x = (whole.x(start) + whole.x(end)) / 2, y = whole.y(start);
    const TrackFit zoomed(t, whole.zoomed(4, x, y), 0, 0, 100, 100);
    EXPECT_NEAR(zoomed.metres_per_pixel(), whole.metres_per_pixel() / 4, 1e-9);
    EXPECT_NEAR(zoomed.x(start), x - (x - whole.x(start)) * 4, 1e-6);
    EXPECT_NEAR(zoomed.y(start), y, 1e-6);
    // Never closer than ten metres across.
    EXPECT_NEAR(TrackFit(t, whole.zoomed(1000, 50, 50), 0, 0, 100, 100).metres_per_pixel(), 0.1, 1e-9);

    // Moved ten pixels right and five down, every point moves with it.
    const TrackFit moved(t, zoomed.panned(10, 5), 0, 0, 100, 100);
    EXPECT_NEAR(moved.x(t.points[30]) - zoomed.x(t.points[30]), 10, 1e-6);
    EXPECT_NEAR(moved.y(t.points[30]) - zoomed.y(t.points[30]), 5, 1e-6);

    // The zoomed picture shows 55 m of each way: from the start to the end.
    const std::optional<TimeSpan> shown = span_in_area(t, zoomed.frame(), zoomed.shown_area());
    ASSERT_TRUE(shown);
    EXPECT_DOUBLE_EQ(shown->t0, 0);
    EXPECT_DOUBLE_EQ(shown->t1, 44);
    TrackArea top = area_of_points(whole.frame(), t, 20, 27);  // the turn
    EXPECT_NEAR(top.half_width, 20, 0.5);
    const std::optional<TimeSpan> turn = span_in_area(t, whole.frame(), top);
    ASSERT_TRUE(turn);
    EXPECT_DOUBLE_EQ(turn->t0, 20);
    EXPECT_DOUBLE_EQ(turn->t1, 26);
    top.x += 1000;  // nothing there
    EXPECT_FALSE(span_in_area(t, whole.frame(), top));
}

TEST(SpeedPlot, TrackPixelsDropRepeats)
{
    // 5 Hz at 2 m/s: five points to each 2 m pixel.
    const SpeedTrack t = track_of(Motion::legs({{2, 21}}).records(5));
    const TrackFit fit(t, 0, 0, 20, 20);
    const std::vector<TrackPixel> pixels = track_pixels(t, fit, 0, t.points.size());
    ASSERT_GE(pixels.size(), 20u);
    EXPECT_LE(pixels.size(), 23u);
    EXPECT_EQ(pixels.front().point, 0u);
    EXPECT_EQ(pixels.back().point, t.points.size() - 1);
    for (size_t k = 1; k + 1 < pixels.size(); ++k)
        EXPECT_TRUE(pixels[k].x != pixels[k - 1].x || pixels[k].y != pixels[k - 1].y) << k;
}

}  // namespace
}  // namespace zr45::testing
