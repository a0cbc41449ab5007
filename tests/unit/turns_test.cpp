// Turns found on generated sessions whose swings and speeds are known by
// construction: U-turns at 1 Hz and 5 Hz, with and without a jittering
// course, and swings too small or too slow to count.
#include "analysis/speed_results.h"
#include "motion.h"
#include "sim/log_memory.h"

#include <gtest/gtest.h>

namespace zr45::testing {
namespace {

constexpr double kExact = 1e-9;

// 12 m/s for 40 s, 6 m/s through the turn (an arc of radius 15 m that starts
// 10 m into the slow part), 10 m/s after it.
Motion turn_of(double degrees, double entry = 12)
{
    return Motion::legs({{entry, 41}, {6, 13}, {10, 40}}, arc_turn(entry * 40 + 9 + 10, 15, degrees));
}

// A deterministic jitter of up to +-amplitude.
class Jitter {
public:
    double next(double amplitude)
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return (double(state_ >> 11) / double(1ULL << 53) * 2 - 1) * amplitude;
    }

private:
    uint64_t state_ = 7;
};

TEST(Turns, UTurnsOfKnownShape)
{
    struct Case {
        const char* legend;
        int hz;
        double course_jitter;    // degrees
        double position_jitter;  // metres
    };
    const Case cases[] = {
        {"1 Hz", 1, 0, 0},
        {"5 Hz", 5, 0, 0},
        {"1 Hz, the course jittering by 7 degrees, positions by 2 m", 1, 7, 2},
        {"5 Hz, the course jittering by 7 degrees, positions by 2 m", 5, 7, 2},
    };
    for (const Case& c : cases) {
        std::vector<SbpRecord> records = turn_of(180).records(c.hz);
        Jitter jitter;
        for (SbpRecord& r : records) {
            r.cog = static_cast<uint16_t>(std::lround(r.cog + 36000 + jitter.next(c.course_jitter) * 100) % 36000);
            // Across the way out and back: jitter along it could fake an
            // alpha on the straight, 50 m out and back by a few centimetres.
            r.lon += static_cast<int32_t>(std::lround(jitter.next(c.position_jitter) / metres_per_lon_unit(r.lat)));
        }
        const SpeedAnalysis a = speed_analysis(records.data(), records.size());
        ASSERT_EQ(a.turns.size(), 1u) << c.legend;
        const Turn& t = a.turns.front();
        EXPECT_NEAR(t.entry, 12.0, kExact) << c.legend;
        EXPECT_NEAR(t.minimum, 6.0, kExact) << c.legend;
        EXPECT_NEAR(t.exit, 10.0, kExact) << c.legend;
        EXPECT_NEAR(t.kept(), 50.0, kExact) << c.legend;
        EXPECT_NEAR(t.swing, 180.0, 2 * c.course_jitter + 1) << c.legend;
        // The swing lies on the arc, which starts 10 m into the slow part
        // (second 42.7) and runs 47 m (7.9 s), less its first and last few
        // degrees; a jittering course moves its ends by a record or so.
        EXPECT_GE(t.start, 41.9) << c.legend;
        EXPECT_LE(t.end, 51.5) << c.legend;
        EXPECT_GE(t.end - t.start, 4.0) << c.legend;
        EXPECT_EQ(t.start, a.track.points[t.first].t) << c.legend;
        EXPECT_EQ(t.end, a.track.points[t.last].t) << c.legend;
        // Out 200 m and more, round and back 30 m from the way out: the turn's alpha.
        ASSERT_TRUE(t.alpha) << c.legend;
        EXPECT_LE(t.alpha->first, t.first) << c.legend;
        EXPECT_GE(t.alpha->last, t.last) << c.legend;
        ASSERT_TRUE(a.results.alpha_500) << c.legend;
        EXPECT_NEAR(t.alpha->speed(), a.results.alpha_500->speed(), 1e-9) << c.legend;
    }
}

TEST(Turns, SwingsThatAreNoTurn)
{
    struct Case {
        const char* legend;
        Motion motion;
        size_t turns;
    };
    const Case cases[] = {
        {"a swing of 100 degrees", turn_of(100), 0},
        {"a swing of 125 degrees", turn_of(125), 1},
        {"to the left, as much", Motion::legs({{12, 41}, {6, 13}, {10, 40}}, [](double d) {
             const auto [east, north] = arc_turn(499, 15, 180)(d);
             return std::pair{-east, north};
         }), 1},
        // 2.5 m/s is less than 5 knots.
        {"at 2.5 m/s before it", Motion::legs({{2.5, 41}, {2, 30}, {4, 30}}, arc_turn(2.5 * 40 + 2.25 + 10, 5, 180)),
         0},
        // 180 degrees in 47 m at 1 m/s: longer than 30 s.
        {"too slowly", Motion::legs({{8, 41}, {1, 60}, {8, 30}}, arc_turn(8 * 40 + 4.5 + 5, 15, 180)), 0},
        {"a straight line", Motion::legs({{12, 200}}), 0},
    };
    for (const Case& c : cases) {
        const std::vector<SbpRecord> records = c.motion.records(1);
        const std::vector<Turn> turns = find_turns(track_of(records));
        EXPECT_EQ(turns.size(), c.turns) << c.legend;
        if (c.turns == 1 && !turns.empty()) {
            EXPECT_EQ(turns[0].swing < 0, std::string(c.legend).find("left") != std::string::npos) << c.legend;
        }
    }
}

TEST(Turns, GybesOfTheSimulatedSession)
{
    // Out and back along a lane: every way back is a jibe or a fall and a
    // start the other way; turns come in time order, apart.
    const std::vector<uint8_t> bytes = sim::generate_ride(3000);
    std::vector<SbpRecord> records(3000);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    ASSERT_GE(a.turns.size(), 10u);
    for (size_t k = 0; k < a.turns.size(); ++k) {
        const Turn& t = a.turns[k];
        EXPECT_GE(std::abs(t.swing), 120.0) << k;
        EXPECT_GT(t.entry, kTurnEntrySpeed) << k;
        EXPECT_LE(t.minimum, t.entry) << k;
        EXPECT_LE(t.end - t.start, kTurnSeconds) << k;
        if (k > 0) {
            EXPECT_GE(t.first, a.turns[k - 1].last) << k;
        }
    }
}

}  // namespace
}  // namespace zr45::testing
