// Speed results on generated sessions whose answers are known by
// construction: the records left out, the time windows, the distance
// stretches and the alpha.
#include "analysis/speed_results.h"
#include "motion.h"
#include "sim/log_memory.h"
#include "tracks/track_file.h"

#include <numeric>

#include <gtest/gtest.h>

namespace zr45::testing {
namespace {

constexpr double kExact = 1e-9;

// Every time-window and distance result of a track, for comparing two tracks.
std::vector<double> all_speeds(const SpeedResults& r)
{
    auto v = [](const std::optional<SpeedRun>& run) { return run ? run->speed() : -1.0; };
    return {v(r.best_2s), v(r.best_10s), r.five_10s_speed().value_or(-1.0), v(r.best_500m), v(r.best_mile),
            v(r.best_hour), v(r.alpha_500), r.distance, r.duration};
}

TEST(SpeedTrack, RecordsLeftOutAndWhy)
{
    struct Case {
        const char* legend;
        std::function<void(std::vector<SbpRecord>&)> spoil;
        LeftOut expected;  // invalid time, no fix, time backwards, spike, HDOP, satellites
        double best_2s;    // of what is left of a 10 m/s ride
        std::vector<size_t> left_out = {};  // the records left out, when it matters which
    };
    auto day_0 = [](SbpRecord& r) {
        SbpTime t = decode_sbp_time(r.utc).time;
        t.day = 0;
        r.utc = encode_sbp_time(t);
    };
    const Case cases[] = {
        {"clean", [](auto&) {}, {}, 10},
        {"second 63 and day 0: invalid date-times", [&](auto& v) { v[10].utc |= 63, day_0(v[20]); }, {2, 0, 0, 0}, 10},
        {"no satellite, and the position 0, 0: no fix",
         [](auto& v) { v[5].svid_count = 0, v[6].lat = v[6].lon = 0; }, {0, 2, 0, 0}, 10},
        {"a record repeating the time before it, one 20 s back",
         [](auto& v) { v[30].utc = v[29].utc, v[40].utc = v[20].utc; }, {0, 0, 2, 0}, 10},
        {"HDOP 5.2 is out, 5.0 is in", [](auto& v) { v[8].hdop = 26, v[9].hdop = 25; }, {0, 0, 0, 0, 1, 0}, 10, {8}},
        {"4 satellites are out, 5 are in", [](auto& v) { v[8].svid_count = 4, v[9].svid_count = 5; },
         {0, 0, 0, 0, 0, 1}, 10, {8}},
        {"no fix and poor HDOP: the first reason", [](auto& v) { v[8].svid_count = 0, v[8].hdop = 99; },
         {0, 1, 0, 0}, 10},
        {"25 m/s between two 10 m/s records: a spike", [](auto& v) { v[50].sog = 2500; }, {0, 0, 0, 1}, 10, {50}},
        {"a dip to 2 m/s is a spike too", [](auto& v) { v[50].sog = 200; }, {0, 0, 0, 1}, 10, {50}},
        {"faster than 50 m/s, even as the first record", [](auto& v) { v[0].sog = 5001; }, {0, 0, 0, 1}, 10, {0}},
        {"a step up that stays is no spike", [](auto& v) { v[60].sog = v[61].sog = v[62].sog = 1600; }, {}, 16},
        {"5 m/s above both neighbours is not more than 5", [](auto& v) { v[70].sog = 1500; }, {}, 12.5},
        {"two spiked records in a row", [](auto& v) { v[70].sog = 2500, v[71].sog = 2600; }, {0, 0, 0, 2}, 10, {70, 71}},
        // The neighbour before is left out for its HDOP: judged by the usable
        // one 2 s before, 22 m/s is a spike, though 2 m/s from that neighbour.
        {"a neighbour left out for another reason is passed over",
         [](auto& v) { v[69].hdop = 40, v[69].sog = 2000, v[70].sog = 2200; }, {0, 0, 0, 1, 1, 0}, 10, {69, 70}},
        // With 2 s between it and each usable neighbour, 20 m/s is within reach.
        {"2 s away from both, 10 m/s more is no spike",
         [](auto& v) { v[69].svid_count = v[71].svid_count = 3, v[70].sog = 2000; }, {0, 0, 0, 0, 0, 2}, 17.5},
        // At the ends a spike cannot be told from a step: only the top speed counts.
        {"the first two records, with one usable neighbour", [](auto& v) { v[0].sog = 2500, v[1].sog = 2600; }, {},
         21.75},
        {"the last record, with one neighbour, only by 50 m/s", [](auto& v) { v.back().sog = 4000; }, {}, 17.5},
    };
    for (const Case& c : cases) {
        std::vector<SbpRecord> records = Motion::legs({{10, 101}}).records(1);
        c.spoil(records);
        const SpeedTrack t = track_of(records);
        EXPECT_EQ(t.left_out.invalid_time, c.expected.invalid_time) << c.legend;
        EXPECT_EQ(t.left_out.no_fix, c.expected.no_fix) << c.legend;
        EXPECT_EQ(t.left_out.time_backwards, c.expected.time_backwards) << c.legend;
        EXPECT_EQ(t.left_out.speed_spike, c.expected.speed_spike) << c.legend;
        EXPECT_EQ(t.left_out.hdop, c.expected.hdop) << c.legend;
        EXPECT_EQ(t.left_out.satellites, c.expected.satellites) << c.legend;
        EXPECT_EQ(t.points.size() + t.left_out.total(), records.size()) << c.legend;
        EXPECT_NEAR(best_window(t, 2)->speed(), c.best_2s, kExact) << c.legend;
        // One reason per record, agreeing with the counts and the points.
        ASSERT_EQ(t.reasons.size(), records.size()) << c.legend;
        std::vector<size_t> left_out;
        for (size_t i = 0; i < t.reasons.size(); ++i)
            if (t.reasons[i] != LeftOutReason::None)
                left_out.push_back(i);
        EXPECT_EQ(left_out.size(), t.left_out.total()) << c.legend;
        if (!c.left_out.empty()) {
            EXPECT_EQ(left_out, c.left_out) << c.legend;
        }
        for (const SpeedPoint& p : t.points)
            EXPECT_EQ(t.reasons[p.record], LeftOutReason::None) << c.legend;
    }
}

TEST(SpeedTrack, FilterLimitsAreTheCallers)
{
    std::vector<SbpRecord> records = Motion::legs({{10, 101}}).records(1);
    records[10].hdop = 26;       // HDOP 5.2
    records[20].svid_count = 4;
    records[30].sog = 1700;      // 7 m/s above its neighbours
    records[40].sog = 3000;
    RecordFilter loose;
    loose.max_hdop = 6;
    loose.min_satellites = 4;
    loose.max_accel = 8;
    loose.max_speed = 25;  // and 30 m/s is then above the top speed
    const SpeedTrack t = speed_track(records.data(), records.size(), loose);
    EXPECT_EQ(t.left_out.total(), 1u);
    EXPECT_EQ(t.reasons[40], LeftOutReason::SpeedSpike);
    EXPECT_EQ(left_out_reason_text(LeftOutReason::Hdop, loose), "HDOP above 6");
    EXPECT_EQ(left_out_reason_text(LeftOutReason::Satellites, loose), "fewer than 4 satellites");
    const SpeedTrack strict = track_of(records);
    EXPECT_EQ(strict.left_out.total(), 4u);
    EXPECT_EQ(left_out_reason_text(LeftOutReason::Hdop, strict.filter), "HDOP above 5");
    EXPECT_EQ(left_out_reason_text(LeftOutReason::None, strict.filter), "");
}

TEST(SpeedTrack, RecordsLeftOutInTheFastestStretchAreAsIfAbsent)
{
    // 8 m/s, the fastest 140 s at 14 m/s (a nautical mile and more), 8 m/s
    // again; at 1 Hz and 5 Hz.
    const Motion m = Motion::legs({{8, 120}, {14, 140}, {8, 400}});
    struct Case {
        const char* legend;
        void (*spoil)(SbpRecord&);
        LeftOutReason reason;
    };
    const Case cases[] = {
        {"HDOP 6", [](SbpRecord& r) { r.hdop = 30; }, LeftOutReason::Hdop},
        {"4 satellites", [](SbpRecord& r) { r.svid_count = 4; }, LeftOutReason::Satellites},
        {"a spike 8 m/s up", [](SbpRecord& r) { r.sog += 800; }, LeftOutReason::SpeedSpike},
        {"a spike 8 m/s down", [](SbpRecord& r) { r.sog -= 800; }, LeftOutReason::SpeedSpike},
    };
    std::vector<double> at_1hz;
    for (int hz : {1, 5}) {
        const std::vector<SbpRecord> clean = m.records(hz);
        const size_t planted = static_cast<size_t>(150 * hz);  // inside the fast stretch
        std::vector<SbpRecord> absent = clean;
        absent.erase(absent.begin() + static_cast<std::ptrdiff_t>(planted));
        const std::vector<double> expected = all_speeds(speed_results(track_of(absent)));
        EXPECT_NEAR(expected[0], 14.0, kExact);
        for (const Case& c : cases) {
            std::vector<SbpRecord> records = clean;
            c.spoil(records[planted]);
            const SpeedTrack t = track_of(records);
            EXPECT_EQ(t.left_out.total(), 1u) << c.legend << " at " << hz << " Hz";
            EXPECT_EQ(t.left_out.count(c.reason), 1u) << c.legend << " at " << hz << " Hz";
            EXPECT_EQ(t.reasons[planted], c.reason) << c.legend << " at " << hz << " Hz";
            EXPECT_EQ(all_speeds(speed_results(t)), expected) << c.legend << " at " << hz << " Hz";
        }
        if (hz == 1) {
            at_1hz = expected;
            continue;
        }
        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR(expected[k], at_1hz[k], 1e-6) << k;
    }
}

TEST(SpeedTrack, TimesDistancesAndPauses)
{
    std::vector<SbpRecord> records = Motion::legs({{4, 31}}).records(5);
    const SpeedTrack t = track_of(records);
    ASSERT_EQ(t.points.size(), 151u);
    EXPECT_EQ(t.points[7].t, 1.4);
    EXPECT_NEAR(t.points.back().distance, 120.0, kExact);
    EXPECT_EQ(time_of_day_text(t.clock_ms(t.points[7].t)), "10:00:01");

    // Records missing for 20 s: the time passes, no distance is run.
    records = Motion::legs({{4, 61}}).records(1);
    records.erase(records.begin() + 11, records.begin() + 31);
    const SpeedTrack paused = track_of(records);
    EXPECT_EQ(paused.points[11].t, 31.0);
    EXPECT_NEAR(paused.points.back().distance, (10 + 29) * 4.0, kExact);
    EXPECT_NEAR(best_window(paused, 20)->speed(), 4.0, kExact);  // after the pause
    EXPECT_FALSE(best_window(paused, 61).has_value());
}

TEST(SpeedResults, FromPositionsAWindowIsTheWayAlongThePositionsOverItsTime)
{
    // A second apart, so many metres east along the equator, then north
    // along a meridian: each way between two points is a great circle whose
    // length is the earth's mean radius times its angle.
    const std::vector<int> metres = {4, 6, 9, 12, 15, 14, 16, 13, 10, 12, 14, 17, 15, 11, 8};
    constexpr double kMetresPerUnit = 6371008.8 * 3.14159265358979323846 / 180.0 * 1e-7;
    std::vector<GpsPoint> points(1);
    std::vector<double> way;  // metres between the points as placed
    for (size_t k = 0; k < metres.size(); ++k) {
        GpsPoint p = points.back();
        const auto units = static_cast<int32_t>(std::lround(metres[k] / kMetresPerUnit));
        (k < 7 ? p.lon : p.lat) += units;
        p.ms += 1000;
        points.push_back(p);
        way.push_back(units * kMetresPerUnit);
    }
    for (GpsPoint& p : points) {
        p.valid_time = p.fix = true;
        p.ms += 8 * 86400000LL;
        p.lon += 100;  // off 0, 0: no fix there
    }
    fill_from_positions(points, kPauseSeconds);
    const SpeedResults r = speed_analysis(points.data(), points.size()).results;
    // Distance over time, the best of each length of whole seconds.
    auto best = [&](size_t seconds) {
        double top = 0;
        for (size_t k = 0; k + seconds <= way.size(); ++k)
            top = std::max(top, std::accumulate(way.begin() + std::ptrdiff_t(k), way.begin() + std::ptrdiff_t(k + seconds), 0.0) / double(seconds));
        return top;
    };
    ASSERT_TRUE(r.best_2s && r.best_10s);
    EXPECT_NEAR(r.best_2s->speed(), best(2), 1e-6);
    EXPECT_NEAR(r.best_10s->speed(), best(10), 1e-6);
    EXPECT_NEAR(r.distance, std::accumulate(way.begin(), way.end(), 0.0), 1e-6);
}

TEST(SpeedResults, ConstantSpeedGivesItEverywhere)
{
    const SpeedTrack t = track_of(Motion::legs({{10, 4001}}).records(1));
    const SpeedResults r = speed_results(t);
    for (const auto& [name, run] : {std::pair{"2 s", r.best_2s}, {"10 s", r.best_10s}, {"500 m", r.best_500m},
                                    {"mile", r.best_mile}, {"hour", r.best_hour}}) {
        ASSERT_TRUE(run) << name;
        EXPECT_NEAR(run->speed(), 10.0, kExact) << name;
    }
    EXPECT_NEAR(*r.five_10s_speed(), 10.0, kExact);
    EXPECT_FALSE(r.alpha_500);  // a straight line never comes back
    EXPECT_NEAR(r.distance, 40000.0, kExact);
    EXPECT_EQ(r.duration, 4000.0);
    // Equal windows: the first one counts.
    EXPECT_EQ(r.best_10s->start, 0.0);
    EXPECT_EQ(r.best_500m->first, 0u);
    EXPECT_EQ(r.best_500m->last, 50u);
}

TEST(SpeedResults, SingleTwoSecondBurst)
{
    // 5 m/s, then 15 m/s held from second 100 to 102.
    const SpeedTrack t = track_of(Motion::legs({{5, 100}, {15, 3}, {5, 100}}).records(1));
    const std::optional<SpeedRun> two = best_window(t, 2);
    ASSERT_TRUE(two);
    EXPECT_NEAR(two->speed(), 15.0, kExact);
    EXPECT_EQ(two->start, 100.0);
    EXPECT_EQ(two->first, 100u);
    EXPECT_EQ(two->last, 102u);
    // Ten seconds around it: 2 s at 15, the two one-second ramps at 10, 6 s at 5.
    EXPECT_NEAR(best_window(t, 10)->speed(), 8.0, kExact);
}

TEST(SpeedResults, FiveSeparateTenSecondRuns)
{
    // Runs of 10, 11, 12 and 13 m/s held 10 s, and one of 14 m/s held 15 s:
    // two 14 m/s windows in it, overlapping, of which only one counts.
    const SpeedTrack t = track_of(Motion::legs({{2, 30}, {10, 11}, {2, 30}, {14, 16}, {2, 30}, {12, 11}, {2, 30},
                                                {11, 11}, {2, 30}, {13, 11}, {2, 30}})
                                      .records(1));
    const std::vector<SpeedRun> runs = best_separate_windows(t, 10, 5);
    ASSERT_EQ(runs.size(), 5u);
    const double expected[] = {14, 13, 12, 11, 10};
    for (size_t k = 0; k < runs.size(); ++k) {
        EXPECT_NEAR(runs[k].speed(), expected[k], kExact) << k;
        for (size_t m = 0; m < k; ++m)
            EXPECT_GE(std::abs(runs[k].start - runs[m].start), 10.0) << k << " overlaps " << m;
    }
    EXPECT_NEAR(*speed_results(t).five_10s_speed(), 12.0, kExact);
    // Without room for five separate windows there is no such result.
    const SpeedTrack short_track = track_of(Motion::legs({{10, 45}}).records(1));
    EXPECT_EQ(best_separate_windows(short_track, 10, 5).size(), 4u);
    EXPECT_FALSE(speed_results(short_track).five_10s_speed());
}

TEST(SpeedResults, TopListsHoldTheBestThatDoNotOverlap)
{
    // Five bursts of 10 to 14 m/s held 10 s, far apart; the 14 m/s one is held
    // 15 s: a second 14 m/s window overlaps the first and is not counted.
    const SpeedTrack t = track_of(Motion::legs({{2, 30}, {10, 11}, {2, 30}, {14, 16}, {2, 30}, {12, 11}, {2, 30},
                                                {11, 11}, {2, 30}, {13, 11}, {2, 30}})
                                      .records(1));
    const SpeedResults r = speed_results(t, 5);
    ASSERT_EQ(r.top_10s.size(), 5u);
    const double expected[] = {14, 13, 12, 11, 10};
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(r.top_10s[k].speed(), expected[k], kExact) << k;
    EXPECT_EQ(r.best_10s->start, r.top_10s[0].start);
    // Windows that only share an end do not overlap: the 15 s at 14 m/s hold
    // seven 2 s windows.
    ASSERT_EQ(r.top_2s.size(), 5u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_NEAR(r.top_2s[k].speed(), 14.0, kExact) << k;

    // More than five asked for: the same first five, then more.
    const SpeedResults seven = speed_results(t, 7);
    ASSERT_EQ(seven.top_10s.size(), 7u);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ(seven.top_10s[k].start, r.top_10s[k].start) << k;
    EXPECT_LT(seven.top_10s[5].speed(), 10.0);
    // The 5 x 10 s does not depend on how many are asked for.
    const SpeedResults one = speed_results(t, 1);
    EXPECT_EQ(one.top_10s.size(), 1u);
    EXPECT_NEAR(*one.five_10s_speed(), 12.0, kExact);
}

TEST(SpeedResults, TopStretchesAndAlphas)
{
    // Three 500 m stretches at 10, 12 and 11 m/s.
    const SpeedTrack t = track_of(
        Motion::legs({{2, 30}, {10, 52}, {2, 30}, {12, 52}, {2, 30}, {11, 52}, {2, 30}}).records(1));
    const std::vector<SpeedRun> top = best_separate_stretches(t, 500, 5);
    ASSERT_GE(top.size(), 3u);
    const double expected[] = {12, 11, 10};
    for (size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(top[k].speed(), expected[k], kExact) << k;
    EXPECT_EQ(best_stretch(t, 500)->first, top[0].first);

    // Two turns, a slow one and a fast one a kilometre apart: both alphas.
    const Motion slow = Motion::legs({{6, 70}}, u_turn(150, 15));
    const Motion fast = Motion::legs({{12, 40}}, u_turn(150, 15));
    std::vector<SbpRecord> records = slow.records(1);
    for (size_t k = 0; k < fast.records(1).size(); ++k) {
        SbpRecord r = fast.records(1)[k];
        r.utc = encode_sbp_time(testing::time_after_2000(24LL * 365 * 86400 + 172 * 86400 + 11 * 3600 + long(k)));
        r.lat += 100000;
        records.push_back(r);
    }
    const std::vector<SpeedRun> alphas = best_separate_alphas(track_of(records), 500, 50, 5);
    ASSERT_EQ(alphas.size(), 2u);
    EXPECT_NEAR(alphas[0].speed(), 12.0, kExact);
    EXPECT_NEAR(alphas[1].speed(), 6.0, kExact);
}

TEST(SpeedResults, StraightSixHundredMetreRun)
{
    // From rest to 10 m/s, 600 m held, and to rest again.
    const SpeedTrack t = track_of(Motion::legs({{0, 1}, {10, 61}, {0, 1}}).records(1));
    const SpeedResults r = speed_results(t);
    ASSERT_TRUE(r.best_500m);
    EXPECT_NEAR(r.best_500m->speed(), 10.0, kExact);
    EXPECT_NEAR(r.best_500m->distance, 500.0, kExact);
    EXPECT_EQ(r.best_500m->first, 1u);
    EXPECT_EQ(r.best_500m->last, 51u);
    EXPECT_FALSE(r.best_mile);  // 610 m in all
    EXPECT_FALSE(r.best_hour);
    EXPECT_FALSE(r.alpha_500);
    EXPECT_NEAR(r.distance, 610.0, kExact);
}

TEST(SpeedResults, AlphaNeedsTheWayBackWithinFiftyMetres)
{
    struct Case {
        const char* legend;
        double radius;  // the way back runs two radii from the way out
        bool alpha;
    };
    const Case cases[] = {{"back 40 m from the way out", 20, true}, {"back 60 m from it", 30, false}};
    for (const Case& c : cases) {
        // 200 m out, the turn, 200 m back, at 10 m/s throughout.
        const Motion m = Motion::legs({{10, 50}}, u_turn(200, c.radius));
        const SpeedTrack t = track_of(m.records(1));
        const std::optional<SpeedRun> alpha = best_alpha(t, 500, 50);
        ASSERT_EQ(alpha.has_value(), c.alpha) << c.legend;
        if (!alpha)
            continue;
        EXPECT_NEAR(alpha->speed(), 10.0, kExact) << c.legend;
        EXPECT_LE(alpha->distance, 500.0) << c.legend;
        const SpeedPoint& a = t.points[alpha->first];
        const SpeedPoint& b = t.points[alpha->last];
        EXPECT_LE(squared_metres_between(a.lat, a.lon, b.lat, b.lon, metres_per_lon_unit(a.lat)), 50.0 * 50.0)
            << c.legend;
    }
}

TEST(SpeedResults, AlphaTakesTheFastestWayRound)
{
    // A slow turn (6 m/s), then a fast one (12 m/s): each is an alpha.
    const Motion slow = Motion::legs({{6, 70}}, u_turn(150, 15));
    const Motion fast = Motion::legs({{12, 40}}, u_turn(150, 15));
    std::vector<SbpRecord> records = slow.records(1);
    const std::vector<SbpRecord> second = fast.records(1);
    for (size_t k = 0; k < second.size(); ++k) {
        SbpRecord r = second[k];
        r.utc = encode_sbp_time(testing::time_after_2000(24LL * 365 * 86400 + 172 * 86400 + 11 * 3600 + long(k)));
        r.lat += 100000;  // a kilometre to the north
        records.push_back(r);
    }
    const std::optional<SpeedRun> alpha = best_alpha(track_of(records), 500, 50);
    ASSERT_TRUE(alpha);
    EXPECT_NEAR(alpha->speed(), 12.0, kExact);
    EXPECT_GE(alpha->first, 70u);  // on the second way round
}

// Every alpha, by trying every pair of points.
std::vector<SpeedRun> every_alpha(const SpeedTrack& t)
{
    const auto& p = t.points;
    std::vector<SpeedRun> all;
    for (size_t i = 0; i < p.size(); ++i) {
        bool left = false;
        for (size_t j = i + 1; j < p.size() && p[j].distance - p[i].distance <= 500; ++j) {
            const double d =
                std::sqrt(squared_metres_between(p[i].lat, p[i].lon, p[j].lat, p[j].lon, metres_per_lon_unit(p[i].lat)));
            if (left && d <= 50)
                all.push_back({p[i].t, p[j].t, p[j].distance - p[i].distance, i, j});
            left = left || d > 50;
        }
    }
    return all;
}

std::optional<double> exhaustive_alpha(const SpeedTrack& t)
{
    std::optional<double> best;
    for (const SpeedRun& r : every_alpha(t))
        best = std::max(best.value_or(0.0), r.speed());
    return best;
}

TEST(SpeedResults, AlphaAgreesWithTryingEveryPair)
{
    // The simulator's session: a wait on the beach, reaches, jibes tight and
    // wide, falls.
    const std::vector<uint8_t> bytes = sim::generate_ride(3000);
    std::vector<SbpRecord> records(3000);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
    const SpeedTrack t = track_of(records);
    const std::optional<double> expected = exhaustive_alpha(t);
    ASSERT_TRUE(expected);
    const std::optional<SpeedRun> alpha = best_alpha(t, 500, 50);
    ASSERT_TRUE(alpha);
    EXPECT_NEAR(alpha->speed(), *expected, 1e-9);

    // The best ten that do not overlap: each the fastest of every pair that
    // overlaps none taken before it.
    std::vector<SpeedRun> all = every_alpha(t);
    std::stable_sort(all.begin(), all.end(), [](const SpeedRun& a, const SpeedRun& b) { return a.speed() > b.speed(); });
    std::vector<SpeedRun> greedy;
    for (const SpeedRun& r : all) {
        if (greedy.size() < 10 && std::none_of(greedy.begin(), greedy.end(), [&](const SpeedRun& c) {
                return r.first < c.last && c.first < r.last;
            }))
            greedy.push_back(r);
    }
    const std::vector<SpeedRun> top = best_separate_alphas(t, 500, 50, 10);
    ASSERT_EQ(top.size(), greedy.size());
    for (size_t k = 0; k < top.size(); ++k)
        EXPECT_NEAR(top[k].speed(), greedy[k].speed(), 1e-9) << k;
}

TEST(SpeedResults, TopListsOfTheSimulatedSession)
{
    // Every list: best first, no two overlapping (sharing an end is allowed),
    // its first the result's best.
    const std::vector<uint8_t> bytes = sim::generate_ride(6000);
    std::vector<SbpRecord> records(6000);
    for (size_t i = 0; i < records.size(); ++i)
        records[i] = decode_sbp_record(bytes.data() + i * kSbpRecordSize);
    const SpeedResults r = speed_results(track_of(records), 5);
    const std::pair<const char*, const std::vector<SpeedRun>*> lists[] = {
        {"2 s", &r.top_2s}, {"10 s", &r.top_10s}, {"500 m", &r.top_500m}, {"mile", &r.top_mile}, {"alpha", &r.top_alpha}};
    for (const auto& [name, list] : lists) {
        ASSERT_EQ(list->size(), 5u) << name;
        for (size_t k = 0; k < list->size(); ++k) {
            const SpeedRun& a = (*list)[k];
            if (k > 0) {
                EXPECT_LE(a.speed(), (*list)[k - 1].speed() + 1e-9) << name << " " << k;
            }
            for (size_t m = 0; m < k; ++m) {
                const SpeedRun& b = (*list)[m];
                EXPECT_TRUE(a.end <= b.start + kTimeSlack || b.end <= a.start + kTimeSlack)
                    << name << " " << k << " overlaps " << m;
            }
        }
    }
    EXPECT_EQ(r.best_2s->start, r.top_2s[0].start);
    EXPECT_EQ(r.best_500m->first, r.top_500m[0].first);
    EXPECT_NEAR(r.alpha_500->speed(), *exhaustive_alpha(track_of(records)), 1e-9);
}

TEST(SpeedResults, OneHertzAndFiveHertzOfTheSameMotionAgree)
{
    // Plateaus for every result, the fastest ones apart from each other, a
    // turn at 9 m/s, an hour and more in all.
    const Motion m = Motion::legs(
        {{0, 1}, {8, 100}, {14, 70}, {6, 60}, {12, 200}, {6, 30}, {9, 60}, {6, 100}, {5, 3400}},
        u_turn(8 * 100 + 14 * 70 + 6 * 60 + 12 * 200 + 6 * 30 + 150, 15));
    const SpeedResults one = speed_results(track_of(m.records(1)));
    const SpeedResults five = speed_results(track_of(m.records(5)));
    const std::vector<double> a = all_speeds(one), b = all_speeds(five);
    ASSERT_EQ(a.size(), b.size());
    for (size_t k = 0; k < a.size(); ++k)
        EXPECT_NEAR(a[k], b[k], 1e-6) << k;
    EXPECT_NEAR(one.best_500m->speed(), 14.0, kExact);
    EXPECT_NEAR(one.best_mile->speed(), 12.0, kExact);
    EXPECT_NEAR(one.alpha_500->speed(), 9.0, kExact);
    EXPECT_GT(one.best_hour->speed(), 5.0);
    EXPECT_NEAR(one.distance, m.distance_at(m.duration()), 1e-6);
}

TEST(SpeedResults, HourWindowFollowsTheSpeedCurveBetweenRecords)
{
    // Up by 1 cm/s each second to second 2002, down again as fast: the best
    // hour starts at second 202, between two records of a log that has one
    // every 7 s, and is taken from the curve between them.
    Motion m;
    for (int k = 0; k <= 4004; ++k)
        m.speed.push_back(5 + std::min(k, 4004 - k) / 100.0);
    const std::vector<SbpRecord> every_second = m.records(1);
    std::vector<SbpRecord> every_seventh;
    for (size_t k = 0; k < every_second.size(); k += 7)
        every_seventh.push_back(every_second[k]);
    const std::optional<SpeedRun> exact = best_window(track_of(every_second), 3600);
    const std::optional<SpeedRun> sparse = best_window(track_of(every_seventh), 3600);
    ASSERT_TRUE(exact && sparse);
    EXPECT_NEAR(exact->start, 202.0, 1e-9);
    EXPECT_NEAR(sparse->start, 202.0, 1e-6);
    EXPECT_NEAR(sparse->speed(), exact->speed(), 1e-8);
    EXPECT_EQ(sparse->first, 28u);  // the record at 196 s
    EXPECT_EQ(sparse->last, 544u);  // and the one at 3808 s
}

TEST(SpeedResults, NothingUsable)
{
    std::vector<SbpRecord> records = Motion::legs({{10, 5}}).records(1);
    for (SbpRecord& r : records)
        r.svid_count = 0;
    const SpeedAnalysis a = speed_analysis(records.data(), records.size());
    EXPECT_TRUE(a.track.empty());
    EXPECT_EQ(a.track.left_out.no_fix, 5u);
    EXPECT_FALSE(a.results.best_2s);
    EXPECT_FALSE(a.results.alpha_500);
    EXPECT_FALSE(best_window(a.track, 2));
    EXPECT_TRUE(best_separate_windows(a.track, 10, 5).empty());
    EXPECT_FALSE(best_stretch(a.track, 500));
    EXPECT_FALSE(best_alpha(a.track, 500, 50));
    // One record: no span of time at all.
    records.front().svid_count = 9;
    const SpeedTrack one = track_of(records);
    ASSERT_EQ(one.points.size(), 1u);
    EXPECT_FALSE(best_window(one, 2));
    EXPECT_EQ(speed_results(one).duration, 0.0);
}

TEST(SpeedResults, RecordYearsAfterTheRestLeavesTheSeparateWindows)
{
    // A stray record ages later: the windows already found stay, and the long
    // pause before it offers room for more. The time between must cost
    // nothing: a span of it per window length would not fit any memory.
    struct Case {
        const char* legend;
        Motion motion;
        size_t before;  // separate windows without the stray record
    };
    const Case cases[] = {
        {"five runs", Motion::legs({{2, 30}, {10, 11}, {2, 30}, {14, 16}, {2, 30}, {12, 11}, {2, 30}, {11, 11}}), 5},
        {"room for four", Motion::legs({{10, 45}}), 4},
    };
    constexpr double kAges = 1e15;  // seconds
    for (const Case& c : cases) {
        SpeedTrack t = track_of(c.motion.records(1));
        const std::vector<SpeedRun> before = best_separate_windows(t, 10, 5);
        ASSERT_EQ(before.size(), c.before) << c.legend;
        SpeedPoint stray = t.points.back();
        stray.record += 1;
        stray.t += kAges;
        t.points.push_back(stray);
        const std::vector<SpeedRun> after = best_separate_windows(t, 10, 5);
        ASSERT_EQ(after.size(), 5u) << c.legend;
        for (size_t k = 0; k < before.size(); ++k) {
            EXPECT_EQ(after[k].start, before[k].start) << c.legend << " " << k;
            EXPECT_NEAR(after[k].distance, before[k].distance, kExact) << c.legend << " " << k;
        }
    }
}

TEST(SpeedTrack, NearestPoints)
{
    const SpeedTrack t = track_of(Motion::legs({{10, 11}}).records(1));
    EXPECT_EQ(nearest_point_in_time(t, -5), 0u);
    EXPECT_EQ(nearest_point_in_time(t, 3.4), 3u);
    EXPECT_EQ(nearest_point_in_time(t, 3.6), 4u);
    EXPECT_EQ(nearest_point_in_time(t, 99), 10u);
    const LocalFrame f = local_frame(t);
    EXPECT_NEAR(f.y(t.points[10].lat) - f.y(t.points[0].lat), 100.0, 0.05);
    EXPECT_EQ(nearest_point_at(t, f, 30, f.y(t.points[6].lat) + 2), 6u);
}

}  // namespace
}  // namespace zr45::testing
