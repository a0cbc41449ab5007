// The simulator's generated rides look like rides: every turn with speeds of
// its own, courses at many angles to the wind in one place, a fall now and
// then, every result with a value; and the same seed makes the same ride.
#include "analysis/results_table.h"
#include "analysis/speed_results.h"
#include "model/sbp_file.h"
#include "sim/log_memory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace zr45::testing {
namespace {

std::vector<SbpRecord> records_of(const std::vector<uint8_t>& bytes)
{
    std::vector<SbpRecord> records(bytes.size() / kSbpRecordSize);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
    return records;
}

TEST(SimRide, TheSameSeedMakesTheSameRide)
{
    const std::vector<uint8_t> ride = sim::generate_ride(1500);
    EXPECT_EQ(ride, sim::generate_ride(1500, 0, 0, sim::kRideSeed));
    EXPECT_NE(ride, sim::generate_ride(1500, 0, 0, sim::kRideSeed + 1));
    EXPECT_NE(ride, sim::generate_ride(1500, 1));  // the day's next ride
    // A longer ride goes on from where the shorter one ends.
    const std::vector<uint8_t> longer = sim::generate_ride(2000);
    EXPECT_TRUE(std::equal(ride.begin(), ride.end(), longer.begin()));
}

// A 75-minute ride: of the demo's seed (its first and second ride of the day)
// and of another seed.
struct RideCase {
    uint32_t seed;
    int k;
};

class SimRideOf : public ::testing::TestWithParam<RideCase> {
protected:
    void SetUp() override
    {
        records = records_of(sim::generate_ride(4500, GetParam().k, 0, GetParam().seed));
        analysis = speed_analysis(records.data(), records.size());
    }
    std::vector<SbpRecord> records;
    SpeedAnalysis analysis;
};

TEST_P(SimRideOf, EveryTurnHasSpeedsOfItsOwn)
{
    const std::vector<Turn>& turns = analysis.turns;
    ASSERT_GE(turns.size(), 20u);
    std::set<long> minima;
    double lowest = turns.front().minimum, highest = lowest;
    size_t exit_differs = 0;
    for (const Turn& t : turns) {
        minima.insert(std::lround(t.minimum * 100));
        lowest = std::min(lowest, t.minimum);
        highest = std::max(highest, t.minimum);
        exit_differs += std::abs(t.exit - t.entry) > 0.5;
    }
    // No floor that many turns share: nearly every minimum is a speed of its own.
    EXPECT_GE(minima.size(), turns.size() * 9 / 10);
    EXPECT_GT(highest - lowest, 4.0);  // m/s: carved jibes and ones that stall
    EXPECT_GE(exit_differs, turns.size() / 2);
}

TEST_P(SimRideOf, CoursesAtManyAnglesInOnePlace)
{
    // Moving records by their course, in twelve sectors of 30 degrees: one
    // lane sailed out and back would fill two opposite ones.
    std::array<size_t, 12> sectors{};
    size_t moving = 0;
    int32_t lat_lo = records.front().lat, lat_hi = lat_lo, lon_lo = records.front().lon, lon_hi = lon_lo;
    for (const SbpRecord& r : records) {
        lat_lo = std::min(lat_lo, r.lat), lat_hi = std::max(lat_hi, r.lat);
        lon_lo = std::min(lon_lo, r.lon), lon_hi = std::max(lon_hi, r.lon);
        if (r.sog / 100.0 < kRunSpeed)
            continue;
        ++sectors[r.cog / 3000 % 12];
        ++moving;
    }
    const size_t sailed = static_cast<size_t>(
        std::count_if(sectors.begin(), sectors.end(), [&](size_t n) { return n * 100 >= moving * 3; }));
    EXPECT_GE(sailed, 6u);
    // About 111 m a thousandth of a degree of latitude, 68 m of longitude here.
    EXPECT_LT((lat_hi - lat_lo) / 1e4 * 111, 3000);
    EXPECT_LT((lon_hi - lon_lo) / 1e4 * 68, 3000);
}

TEST_P(SimRideOf, AFallOrTwoAndEveryResult)
{
    // A fall: after moving, 15 s or more standing in the water.
    size_t falls = 0, still = 0;
    bool moved = false;
    for (const SbpRecord& r : records) {
        if (r.sog < 100) {
            ++still;
            continue;
        }
        falls += moved && still >= 15;
        still = 0;
        moved = moved || r.sog / 100.0 >= kRunSpeed;
    }
    EXPECT_GE(falls, 1u);
    EXPECT_LE(falls, 8u);
    for (const NamedResult& r : named_results(analysis.results))
        EXPECT_TRUE(r.run) << r.name;
    EXPECT_GE(analysis.runs.size(), 20u);
}

INSTANTIATE_TEST_SUITE_P(Rides, SimRideOf,
                         ::testing::Values(RideCase{sim::kRideSeed, 0}, RideCase{sim::kRideSeed, 1}, RideCase{7, 0}));

}  // namespace
}  // namespace zr45::testing
