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
    const std::vector<SpeedColumn> columns = speed_columns(t, 4);  // ten seconds each
    ASSERT_EQ(columns.size(), 4u);
    EXPECT_FLOAT_EQ(columns[0].low, 5);
    EXPECT_FLOAT_EQ(columns[0].high, 5);
    EXPECT_FLOAT_EQ(columns[1].high, 13);  // up to 19.8 s: 5 + 10 * 0.8
    EXPECT_FLOAT_EQ(columns[1].last, 13);
    EXPECT_FLOAT_EQ(columns[2].first, 15);  // second 20
    EXPECT_FLOAT_EQ(columns[2].high, 15);
    EXPECT_FLOAT_EQ(columns[2].low, 5);
    EXPECT_FLOAT_EQ(columns[3].last, 5);
    EXPECT_EQ(column_of(t, 4, 40), 3);  // the last point stays in the last column
    EXPECT_EQ(column_of(t, 4, 25), 2);
    EXPECT_DOUBLE_EQ(time_of_column(t, 4, 1.5), 15.0);

    // More columns than points: those between them stay empty.
    const std::vector<SpeedColumn> wide = speed_columns(track_of(Motion::legs({{5, 3}}).records(1)), 8);
    EXPECT_FALSE(wide[0].empty);
    EXPECT_TRUE(wide[1].empty);
    EXPECT_FALSE(wide[4].empty);
    EXPECT_FALSE(wide[7].empty);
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

TEST(SpeedPlot, TrackPixelsDropRepeats)
{
    // 5 Hz at 2 m/s: five points to each 2 m pixel.
    const SpeedTrack t = track_of(Motion::legs({{2, 21}}).records(5));
    const TrackFit fit(t, 0, 0, 20, 20);
    const std::vector<TrackPixel> pixels = track_pixels(t, fit);
    ASSERT_GE(pixels.size(), 20u);
    EXPECT_LE(pixels.size(), 23u);
    EXPECT_EQ(pixels.front().point, 0u);
    EXPECT_EQ(pixels.back().point, t.points.size() - 1);
    for (size_t k = 1; k + 1 < pixels.size(); ++k)
        EXPECT_TRUE(pixels[k].x != pixels[k - 1].x || pixels[k].y != pixels[k - 1].y) << k;
}

}  // namespace
}  // namespace zr45::testing
