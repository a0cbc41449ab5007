// The logbook: cutting a log into sessions, the short-session rule, which
// sessions are copies of one ride and which copy is kept, the upgrade of an
// older file (folding its copies), and a logbook that cannot be made whole.
#include "fixture.h"
#include "log_records.h"
#include "core/session.h"
#include "logbook/logbook.h"
#include "logbook/logbook_ops.h"
#include "tracks/gpx_reader.h"
#include "tracks/gpx_writer.h"

#include <sqlite3.h>
#ifndef _WIN32
#include <sys/resource.h>  // a full disk stands in as a file-size limit
#endif

#include <csignal>
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

namespace zr45 {
namespace {

using testing::log_bytes;
using testing::ScratchDir;

constexpr long long kDay = 16LL * 365 * 86400 + 4 * 86400 + 121 * 86400;  // 2016-05-01
constexpr long long kTen = kDay + 10 * 3600;                                // 10:00:00 that day

// Records one second apart from `from`, n of them, the first `invalid` of
// them without a valid date-time (a fix not yet found).
std::vector<SbpRecord> run_of(long long from, size_t n, size_t invalid = 0)
{
    std::vector<SbpRecord> records;
    for (size_t i = 0; i < n; ++i) {
        SbpRecord r = testing::record_at(testing::time_after_2000(from + static_cast<long long>(i)));
        if (i < invalid)
            r.utc = 0;  // day 0, month 0
        records.push_back(r);
    }
    return records;
}

std::vector<SbpRecord> joined(std::vector<SbpRecord> a, const std::vector<SbpRecord>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Files of two runs of records a second apart, the second starting `gap`
// seconds after the first one's last record, its first `waiting` records
// without a date-time (the device waiting for its fix).
struct CutCase {
    const char* what;
    long long first_start;  // seconds after 2000
    long long gap;
    size_t waiting;
    std::vector<RecordSpan> spans;
};
const CutCase kCutCases[] = {
    {"one second", kTen, 1, 0, {{0, 8}}},
    {"just under an hour", kTen, 3599, 0, {{0, 8}}},
    {"exactly an hour", kTen, 3600, 0, {{0, 8}}},
    {"just over an hour", kTen, 3601, 0, {{0, 5}, {5, 3}}},
    {"a day", kTen, 86400, 0, {{0, 5}, {5, 3}}},
    // The gap is measured to the first record with a date-time; those
    // before it start the session it belongs to.
    {"waiting for a fix", kTen, 7200, 2, {{0, 5}, {5, 3}}},
    {"past midnight", kDay + 23 * 3600 + 59 * 60 + 58, 30, 0, {{0, 8}}},
};

std::vector<SbpRecord> cut_case_records(const CutCase& c)
{
    return joined(run_of(c.first_start, 5), run_of(c.first_start + 4 + c.gap, 3, c.waiting));
}

std::vector<GpsPoint> cut_case_points(const CutCase& c)
{
    const std::vector<SbpRecord> records = cut_case_records(c);
    return gps_points(records.data(), records.size());
}

TEST(CutSessions, MoreThanAnHourBetweenTwoValidTimesStartsASession)
{
    for (const CutCase& c : kCutCases) {
        const std::vector<GpsPoint> records = cut_case_points(c);
        EXPECT_EQ(cut_sessions(records.data(), records.size()), c.spans) << c.what;
        // The list of sessions cuts by the same rule.
        std::vector<RecordSpan> listed;
        for (const LogSession& s : log_sessions(records.data(), records.size()))
            listed.push_back(s.span);
        EXPECT_EQ(listed, c.spans) << c.what;
    }
    EXPECT_TRUE(cut_sessions(nullptr, 0).empty());
}

TEST(CutSessions, ASessionRunsFromItsFirstToItsLastValidTime)
{
    const CutCase& midnight = kCutCases[6];
    const std::vector<GpsPoint> records = cut_case_points(midnight);
    const std::vector<LogSession> sessions = log_sessions(records.data(), records.size());
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(date_time_text(*sessions[0].start_ms), "2016-05-01 23:59:58");
    EXPECT_EQ(date_time_text(*sessions[0].end_ms), "2016-05-02 00:00:34");
    const CutCase& waiting = kCutCases[5];
    const std::vector<GpsPoint> second = cut_case_points(waiting);
    EXPECT_EQ(*first_valid_time(second.data() + 5, 3), (kTen + 4 + 7200 + 2) * 1000);
    EXPECT_EQ(*last_valid_time(second.data(), 5), (kTen + 4) * 1000);
    EXPECT_FALSE(first_valid_time(second.data() + 5, 2));
    EXPECT_FALSE(last_valid_time(second.data(), 0));
}

TEST(DateTimeText, CivilDatesAcrossLeapDays)
{
    EXPECT_EQ(date_time_text(0), "2000-01-01 00:00:00");
    EXPECT_EQ(date_time_text((kTen + 59) * 1000 + 999), "2016-05-01 10:00:59");
    EXPECT_EQ(date_time_text((59LL * 86400 + 3723) * 1000), "2000-02-29 01:02:03");
    EXPECT_EQ(date_time_text((366LL * 86400 - 1) * 1000), "2000-12-31 23:59:59");
}

TEST(HeaderUserAndSerial, ReadsWhatTheHeaderBuilderWrote)
{
    DeviceIdentity id;
    id.user_name = "rider";
    id.serial_number = 4711;
    id.firmware_version = "ZR45 v1.2G";
    const SbpHeader h = build_sbp_header(id, DeviceSettings{});
    EXPECT_EQ(header_user_and_serial(h.bytes.data()), (std::pair<std::string, int32_t>{"rider", 4711}));
    EXPECT_EQ(header_user_and_serial(nullptr), (std::pair<std::string, int32_t>{"", 0}));
    std::array<uint8_t, kSbpHeaderSize> not_a_header{};
    EXPECT_EQ(header_user_and_serial(not_a_header.data()), (std::pair<std::string, int32_t>{"", 0}));
}

class LogbookTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(book.open(file)) << book.error(); }

    // Adds records as a log file of that serial number (none: no header).
    std::vector<AddedSession> add(const std::vector<SbpRecord>& records, std::optional<int32_t> serial = {})
    {
        std::vector<uint8_t> bytes = log_bytes(records, false);
        SbpHeader header;
        if (serial) {
            DeviceIdentity id;
            id.serial_number = *serial;
            header = build_sbp_header(id, DeviceSettings{});
        }
        std::vector<AddedSession> added;
        EXPECT_TRUE(book.add({"ride.sbp", serial ? header.bytes.data() : nullptr, bytes.data(), records.size(), nullptr, {}}, added))
            << book.error();
        return added;
    }
    // Adds points as another logger's file that names that device.
    std::vector<AddedSession> add_points(const std::vector<GpsPoint>& points, const std::string& device)
    {
        std::vector<AddedSession> added;
        EXPECT_TRUE(book.add({"copy", nullptr, nullptr, points.size(), points.data(), device}, added)) << book.error();
        return added;
    }
    std::vector<AddOutcome> outcomes(const std::vector<AddedSession>& added)
    {
        std::vector<AddOutcome> o;
        for (const AddedSession& a : added)
            o.push_back(a.outcome);
        return o;
    }
    std::vector<KeptSession> kept()
    {
        std::vector<KeptSession> k;
        EXPECT_TRUE(book.sessions(k)) << book.error();
        return k;
    }

    ScratchDir scratch{"zr45-logbook-"};
    std::string file = (scratch.path / "book" / "logbook.sqlite").string();
    Logbook book;
};

TEST_F(LogbookTest, CutsAFileAsTheResultsDo)
{
    for (const CutCase& c : kCutCases) {
        std::vector<RecordSpan> spans;
        for (const AddedSession& a : add(cut_case_records(c)))
            spans.push_back(a.span);
        EXPECT_EQ(spans, c.spans) << c.what;
    }
}

TEST_F(LogbookTest, AnotherLoggersSessionsAreKeptAsReadUnderTheirDevice)
{
    // Two minutes of a watch that records no speed: the points are kept as
    // read, the speeds for the results come from the positions.
    std::vector<GpsPoint> points = gps_points(run_of(kTen, 121).data(), 121);
    for (size_t i = 0; i < points.size(); ++i) {
        points[i].speed = NAN;
        points[i].lat += static_cast<int32_t>(i * 500);  // about 5.6 m a second north
    }
    auto add_points = [&](size_t n, const char* device) {
        std::vector<AddedSession> added;
        EXPECT_TRUE(book.add({"watch.gpx", nullptr, nullptr, n, points.data(), device}, added)) << book.error();
        return outcomes(added);
    };
    EXPECT_EQ(add_points(100, "Watch X"), std::vector<AddOutcome>{AddOutcome::Added});
    EXPECT_EQ(add_points(121, "Watch X"), std::vector<AddOutcome>{AddOutcome::Updated});
    EXPECT_EQ(add_points(121, "Watch X"), std::vector<AddOutcome>{AddOutcome::AlreadyKept});
    // The same points from another program are the same ride, no better a copy.
    EXPECT_EQ(add_points(121, "Phone"), std::vector<AddOutcome>{AddOutcome::AlreadyKept});
    // A ride at the same time that stays put is another one.
    EXPECT_EQ(outcomes(add(run_of(kTen, 121))), std::vector<AddOutcome>{AddOutcome::Added});
    const std::vector<KeptSession> sessions = kept();
    ASSERT_EQ(sessions.size(), 2u);
    std::vector<GpsPoint> back;
    bool found = false;
    for (const KeptSession& k : sessions) {
        ASSERT_TRUE(book.session_points(k.id, back, found) && found);
        EXPECT_EQ(back.size(), 121u);
        if (k.device.empty())
            continue;
        EXPECT_EQ(k.device, "Watch X");
        EXPECT_FALSE(k.speeds_recorded);
        EXPECT_TRUE(std::isnan(back[5].speed)) << k.device;
        EXPECT_EQ(back[5].lat, points[5].lat);
        EXPECT_NEAR(k.result("10 s")->speed, 500 * kMetresPerLatUnit, 1e-4) << k.device;
    }
}

TEST_F(LogbookTest, ASessionUnderAMinuteOfUsableRecordsIsNotKept)
{
    // 61 records a second apart: 60 s from the first to the last. The 60
    // records with an invalid date-time before them count for nothing.
    const auto added = add(joined(joined(run_of(kTen, 60), run_of(kTen + 7200, 60, 0)),
                                  run_of(kTen + 4 * 3600, 121, 60)));
    EXPECT_EQ(outcomes(added), (std::vector<AddOutcome>{AddOutcome::TooShort, AddOutcome::TooShort, AddOutcome::Added}));
    EXPECT_EQ(added[2].span.count, 121u);
    EXPECT_EQ(*added[2].start_ms, (kTen + 4 * 3600 + 60) * 1000);

    const auto sessions = kept();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].records, 121u);
    EXPECT_DOUBLE_EQ(sessions[0].duration, 60.0);
    EXPECT_NEAR(sessions[0].distance, 150.0, 1e-6);  // 2.5 m/s
    EXPECT_EQ(sessions[0].left_out, (std::vector<std::pair<std::string, size_t>>{{"invalid date-time", 60}}));
    ASSERT_NE(sessions[0].result("10 s"), nullptr);
    EXPECT_DOUBLE_EQ(sessions[0].result("10 s")->speed, 2.5);
    EXPECT_EQ(sessions[0].result("500 m"), nullptr);
}

TEST_F(LogbookTest, TheSameRecordsAreOneRideWhateverHeaderTheirFileHas)
{
    const auto first = run_of(kTen, 100);
    const auto second = run_of(kTen + 3 * 3600, 100);
    EXPECT_EQ(outcomes(add(joined(first, second), 7)), (std::vector<AddOutcome>{AddOutcome::Added, AddOutcome::Added}));
    // The same records from a second download, from a file without a header
    // (serial number 0) and under another serial number.
    for (const std::optional<int32_t> serial : {std::optional<int32_t>(7), std::optional<int32_t>(), std::optional<int32_t>(8)})
        EXPECT_EQ(outcomes(add(joined(first, second), serial)),
                  (std::vector<AddOutcome>{AddOutcome::AlreadyKept, AddOutcome::AlreadyKept}));
    ASSERT_EQ(kept().size(), 2u);
    EXPECT_EQ(kept().front().serial_number, 7);
    // Two rides that start at the same second, a kilometre apart, are two.
    std::vector<SbpRecord> elsewhere = first;
    for (SbpRecord& r : elsewhere)
        r.lat += 90000;
    EXPECT_EQ(outcomes(add(elsewhere, 7)), std::vector<AddOutcome>{AddOutcome::Added});
    EXPECT_EQ(kept().size(), 3u);
}

TEST_F(LogbookTest, ALongerCopyOfTheRideReplacesTheKeptOne)
{
    const auto whole = run_of(kTen, 300);
    const std::vector<SbpRecord> beginning(whole.begin(), whole.begin() + 120);
    ASSERT_EQ(outcomes(add(beginning, 7)), (std::vector<AddOutcome>{AddOutcome::Added}));
    const int64_t id = kept().front().id;
    // The completed download replaces it under the same id.
    const auto updated = add(whole, 7);
    EXPECT_EQ(outcomes(updated), (std::vector<AddOutcome>{AddOutcome::Updated}));
    EXPECT_EQ(updated[0].id, id);
    EXPECT_EQ(updated[0].copy_of.records, 120u);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept().front().records, 300u);
    EXPECT_DOUBLE_EQ(kept().front().duration, 299.0);
    EXPECT_EQ(kept().front().end_ms, (kTen + 299) * 1000);
    // A shorter copy keeps it; a longer one replaces it, its records as they are.
    EXPECT_EQ(outcomes(add(beginning, 7)), (std::vector<AddOutcome>{AddOutcome::AlreadyKept}));
    auto longer = run_of(kTen, 400);
    longer[10].sog = 300;
    EXPECT_EQ(outcomes(add(longer, 7)), (std::vector<AddOutcome>{AddOutcome::Updated}));
    std::vector<uint8_t> header, records;
    bool found = false;
    ASSERT_TRUE(book.session_records(id, header, records, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(records, log_bytes(longer, false));
    EXPECT_EQ(header_user_and_serial(header.data()).second, 7);
}

// Copies of one ride: five minutes of the device's log (serial number 4711),
// heading north-east at about 2.8 m/s, and the files other programs make of it.
std::vector<SbpRecord> kept_ride(size_t n = 300) { return testing::ride(n); }

std::vector<GpsPoint> ride_points(size_t n = 300)
{
    const std::vector<SbpRecord> records = kept_ride(n);
    return gps_points(records.data(), records.size());
}

// What a copy is: the device's log (with its header or without), or another
// logger's points and the device its file names.
struct Copy {
    std::vector<SbpRecord> log;
    std::optional<int32_t> serial;
    std::vector<GpsPoint> points;
    std::string device;
};

Copy other_logger(std::vector<GpsPoint> points, const char* device) { return {{}, {}, std::move(points), device}; }

// Each point moved by metres north, east.
std::vector<GpsPoint> moved(std::vector<GpsPoint> points, const std::function<std::pair<double, double>(size_t)>& by)
{
    for (size_t i = 0; i < points.size(); ++i) {
        const auto [north, east] = by(i);
        points[i].lat += static_cast<int32_t>(std::lround(north / kMetresPerLatUnit));
        points[i].lon += static_cast<int32_t>(std::lround(east / metres_per_lon_unit(points[i].lat)));
    }
    return points;
}

// NMEA: minutes to four decimals, hundredths of a second, knots to one decimal, no elevation.
std::vector<GpsPoint> as_nmea(std::vector<GpsPoint> points)
{
    const double minute = 1e7 / 60 / 1e4;
    for (GpsPoint& p : points) {
        p.lat = static_cast<int32_t>(std::lround(std::round(p.lat / minute) * minute));
        p.lon = static_cast<int32_t>(std::lround(std::round(p.lon / minute) * minute));
        p.ms = p.ms / 10 * 10;
        p.speed = float(std::round(p.speed / 0.514444 * 10) / 10 * 0.514444);
        p.elevation = NAN;
    }
    return points;
}

std::vector<GpsPoint> without_speeds(std::vector<GpsPoint> points)
{
    for (GpsPoint& p : points)
        p.speed = p.course = NAN;
    return points;
}

// The GPX the logbook writes of its session, read back as a file.
Copy exported_gpx()
{
    const std::string gpx = gpx_document(ride_points(), "zr45 1.1", "Session 1", "ZR45 4711");
    const TrackRead read = GpxReader().read("session_1.gpx", gpx);
    EXPECT_TRUE(read.ok) << read.error;
    return other_logger(read.file.points, read.file.device.c_str());
}

struct CopyCase {
    const char* what;
    std::function<Copy()> copy;
    AddOutcome outcome;
};
const CopyCase kCopyCases[] = {
    {"the same download again", [] { return Copy{kept_ride(), 4711, {}, {}}; }, AddOutcome::AlreadyKept},
    {"the log without its header", [] { return Copy{kept_ride(), {}, {}, {}}; }, AddOutcome::AlreadyKept},
    {"a longer download of it", [] { return Copy{kept_ride(400), 4711, {}, {}}; }, AddOutcome::Updated},
    {"its NMEA conversion", [] { return other_logger(as_nmea(ride_points()), "NMEA 0183"); }, AddOutcome::AlreadyKept},
    {"a converter's GPX", [] { return other_logger(ride_points(), "GPSBabel"); }, AddOutcome::AlreadyKept},
    {"a GPX without speeds", [] { return other_logger(without_speeds(ride_points()), "Phone"); }, AddOutcome::AlreadyKept},
    {"the logbook's own GPX of it, read back", exported_gpx, AddOutcome::AlreadyKept},
    {"a copy whose first minute was dropped",
     [] {
         std::vector<GpsPoint> p = ride_points();
         p.erase(p.begin(), p.begin() + 60);
         return other_logger(p, "Watch");
     },
     AddOutcome::AlreadyKept},
    {"another receiver on the rider, 20 m of noise",
     [] { return other_logger(moved(ride_points(), [](size_t i) { return std::pair(i % 2 ? 20.0 : -20.0, 10.0); }), "Watch"); },
     AddOutcome::AlreadyKept},
    {"a rider alongside, 80 m off",
     [] { return other_logger(moved(ride_points(), [](size_t) { return std::pair(0.0, 80.0); }), "Watch"); },
     AddOutcome::Added},
    {"a ride starting the same second, a kilometre off",
     [] { return other_logger(moved(ride_points(), [](size_t) { return std::pair(1000.0, 0.0); }), "zr45 1.1"); },
     AddOutcome::Added},
    {"the same way a few minutes later",
     [] {
         std::vector<GpsPoint> p = ride_points();
         for (GpsPoint& q : p)
             q.ms += 200 * 1000;
         return other_logger(p, "Watch");
     },
     AddOutcome::Added},
};

TEST_F(LogbookTest, ARideIsKeptOnceFromWhateverFileItComes)
{
    for (const CopyCase& c : kCopyCases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(book.open((scratch.path / (std::string(c.what) + ".sqlite")).string())) << book.error();
        ASSERT_EQ(outcomes(add(kept_ride(), 4711)), std::vector<AddOutcome>{AddOutcome::Added});
        const int64_t id = kept().front().id;
        const Copy copy = c.copy();
        const std::vector<AddedSession> added = copy.log.empty() ? add_points(copy.points, copy.device) : add(copy.log, copy.serial);
        ASSERT_EQ(outcomes(added), std::vector<AddOutcome>{c.outcome});
        if (c.outcome == AddOutcome::Added) {
            EXPECT_EQ(kept().size(), 2u);
            continue;
        }
        // The line's kept session: its id, its logger and source.
        EXPECT_EQ(added[0].id, id);
        EXPECT_EQ(added[0].copy_of.id, id);
        EXPECT_EQ(added[0].copy_of.serial_number, 4711);
        EXPECT_TRUE(added[0].copy_of.device.empty());
        EXPECT_EQ(added[0].copy_of.source, "ride.sbp");
        ASSERT_EQ(kept().size(), 1u);
        EXPECT_EQ(kept().front().records, c.outcome == AddOutcome::Updated ? 400u : 300u);
    }
}

TEST_F(LogbookTest, ABetterCopyReplacesAWorseOneUnderItsId)
{
    const std::vector<GpsPoint> points = ride_points();
    ASSERT_EQ(outcomes(add_points(without_speeds(points), "Phone")), std::vector<AddOutcome>{AddOutcome::Added});
    const int64_t id = kept().front().id;
    EXPECT_FALSE(kept().front().speeds_recorded);
    // A file with recorded speeds, then the device's own log.
    auto updated = add_points(points, "GPSBabel");
    ASSERT_EQ(outcomes(updated), std::vector<AddOutcome>{AddOutcome::Updated});
    EXPECT_EQ(updated[0].copy_of.device, "Phone");
    EXPECT_FALSE(updated[0].copy_of.speeds_recorded);
    updated = add(kept_ride(), 4711);
    ASSERT_EQ(outcomes(updated), std::vector<AddOutcome>{AddOutcome::Updated});
    EXPECT_EQ(updated[0].copy_of.device, "GPSBabel");
    EXPECT_TRUE(updated[0].copy_of.speeds_recorded);
    // Worse or equal copies after it change nothing.
    EXPECT_EQ(outcomes(add_points(as_nmea(points), "NMEA 0183")), std::vector<AddOutcome>{AddOutcome::AlreadyKept});
    EXPECT_EQ(outcomes(add_points(without_speeds(points), "Phone")), std::vector<AddOutcome>{AddOutcome::AlreadyKept});
    EXPECT_EQ(outcomes(add(kept_ride(), 4711)), std::vector<AddOutcome>{AddOutcome::AlreadyKept});
    const std::vector<KeptSession> sessions = kept();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].id, id);
    EXPECT_TRUE(sessions[0].device.empty());
    EXPECT_EQ(sessions[0].serial_number, 4711);
    EXPECT_TRUE(sessions[0].speeds_recorded);
    EXPECT_EQ(sessions[0].records, 300u);
    // Its results are the log's: the recorded 2.5 m/s, not those from positions.
    ASSERT_NE(sessions[0].result("10 s"), nullptr);
    EXPECT_DOUBLE_EQ(sessions[0].result("10 s")->speed, 2.5);
    std::vector<uint8_t> header, records;
    bool found = false;
    ASSERT_TRUE(book.session_records(id, header, records, found) && found);
    EXPECT_EQ(records, log_bytes(kept_ride(), false));
}

#ifndef _WIN32
TEST_F(LogbookTest, ALogbookThatCannotBeMadeWholeLeavesNoFileBehind)
{
    // A full disk: no byte can be written to a new file.
    const std::filesystem::path folder = scratch.path / "new" / "zr45";
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    rlimit none = before;
    none.rlim_cur = 0;
    const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    Logbook full;
    const bool opened = full.open((folder / "logbook.sqlite").string());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, xfsz);
    EXPECT_FALSE(opened);
    EXPECT_NE(full.error().find("logbook.sqlite"), std::string::npos) << full.error();
    EXPECT_FALSE(std::filesystem::exists(scratch.path / "new"));
    // An existing file it cannot use stays as it was.
    const std::filesystem::path empty = scratch.path / "empty.sqlite";
    testing::write_file(empty.string(), {});
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    std::signal(SIGXFSZ, SIG_IGN);
    const bool opened_empty = full.open(empty.string());
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, xfsz);
    EXPECT_FALSE(opened_empty);
    EXPECT_TRUE(std::filesystem::exists(empty));
}
#endif

TEST_F(LogbookTest, RemovesAllTheSessionsNamedOrNone)
{
    add(joined(run_of(kTen, 100), run_of(kTen + 3 * 3600, 100)));
    const auto before = kept();
    ASSERT_EQ(before.size(), 2u);
    std::optional<int64_t> missing;
    ASSERT_TRUE(book.remove({before[0].id, 99}, missing));
    EXPECT_EQ(missing, 99);
    EXPECT_EQ(kept().size(), 2u);
    ASSERT_TRUE(book.remove({before[0].id}, missing));
    EXPECT_FALSE(missing);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept().front().id, before[1].id);
}

// A logbook as it was before the results were stored: layout 0, made here
// with its own statements.
TEST(LogbookUpgrade, AVersion0FileIsUpgradedInPlaceAndItsResultsComputed)
{
    ScratchDir scratch("zr45-logbook-");
    const std::string file = (scratch.path / "old.sqlite").string();
    const std::vector<uint8_t> bytes = log_bytes(run_of(kTen, 200), false);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const std::string layout0 =
        "PRAGMA application_id = 1515336757;"
        "CREATE TABLE sessions(id INTEGER PRIMARY KEY, serial INTEGER NOT NULL, user_name TEXT NOT NULL,"
        " start_ms INTEGER NOT NULL, record_count INTEGER NOT NULL, source TEXT NOT NULL, added INTEGER NOT NULL,"
        " UNIQUE(serial, start_ms));"
        "CREATE TABLE records(session INTEGER PRIMARY KEY, header BLOB, bytes BLOB NOT NULL);"
        "INSERT INTO sessions VALUES(5, 42, 'old rider', " +
        std::to_string(kTen * 1000) + ", 200, 'old.sbp', 1);";
    ASSERT_EQ(sqlite3_exec(db, layout0.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO records VALUES(5, NULL, ?)", -1, &st, nullptr), SQLITE_OK);
    sqlite3_bind_blob(st, 1, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_finalize(st);
    sqlite3_close(db);
    static_assert(kLogbookApplicationId == 1515336757);

    Logbook book;
    ASSERT_TRUE(book.open(file)) << book.error();
    std::vector<KeptSession> kept;
    ASSERT_TRUE(book.sessions(kept)) << book.error();
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].id, 5);
    EXPECT_EQ(kept[0].user_name, "old rider");
    EXPECT_EQ(kept[0].start_ms, kTen * 1000);
    EXPECT_DOUBLE_EQ(kept[0].duration, 199.0);
    ASSERT_NE(kept[0].result("2 s"), nullptr);
    EXPECT_DOUBLE_EQ(kept[0].result("2 s")->speed, 2.5);
    EXPECT_EQ(kept[0].result("2 s")->start_ms, kTen * 1000);

    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    auto pragma = [&](const char* sql) {
        sqlite3_stmt* q = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &q, nullptr);
        sqlite3_step(q);
        const std::string v = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        sqlite3_finalize(q);
        return v;
    };
    EXPECT_EQ(pragma("PRAGMA user_version"), std::to_string(kLogbookSchema));
    EXPECT_EQ(pragma("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(pragma("SELECT min(analysis) FROM sessions"), std::to_string(kAnalysisVersion));
    sqlite3_close(db);
}

// A logbook of layout 2, which knew a session by its logger and start and so
// kept one ride once from each kind of file; made here with its own statements.
TEST(LogbookUpgrade, ALayout2FileFoldsItsCopiesOfARideIntoTheBestOne)
{
    ScratchDir scratch("zr45-logbook-");
    const std::string file = (scratch.path / "layout2.sqlite").string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    const char* layout2 =
        "PRAGMA application_id = 1515336757; PRAGMA user_version = 2;"
        "CREATE TABLE sessions(id INTEGER PRIMARY KEY, serial INTEGER NOT NULL, user_name TEXT NOT NULL,"
        " start_ms INTEGER NOT NULL, record_count INTEGER NOT NULL, source TEXT NOT NULL, added INTEGER NOT NULL,"
        " analysis INTEGER NOT NULL DEFAULT 0, distance REAL NOT NULL DEFAULT 0, duration REAL NOT NULL DEFAULT 0,"
        " device TEXT NOT NULL DEFAULT '', UNIQUE(serial, device, start_ms));"
        "CREATE TABLE records(session INTEGER PRIMARY KEY, header BLOB, bytes BLOB NOT NULL, points BLOB);"
        "CREATE TABLE results(session INTEGER NOT NULL, name TEXT NOT NULL, speed REAL NOT NULL,"
        " start_ms INTEGER NOT NULL, distance REAL NOT NULL, duration REAL NOT NULL, first_record INTEGER NOT NULL,"
        " PRIMARY KEY(session, name)) WITHOUT ROWID;"
        "CREATE TABLE left_out(session INTEGER NOT NULL, reason TEXT NOT NULL, count INTEGER NOT NULL,"
        " PRIMARY KEY(session, reason)) WITHOUT ROWID;";
    ASSERT_EQ(sqlite3_exec(db, layout2, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    // A session row and its records: the device's log, or another logger's points.
    auto insert = [&](int64_t id, int32_t serial, const char* device, const std::vector<SbpRecord>& log,
                      const std::vector<GpsPoint>& points) {
        const std::vector<GpsPoint> at = log.empty() ? points : gps_points(log.data(), log.size());
        const std::vector<uint8_t> bytes = log_bytes(log, false);
        const std::vector<uint8_t> kept = encode_gps_points(points.data(), points.size());
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO sessions(id, serial, user_name, start_ms, record_count, source,"
                                         " added, device) VALUES(?, ?, '', ?, ?, 'old', 1, ?)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_int(st, 2, serial);
        sqlite3_bind_int64(st, 3, *first_valid_time(at.data(), at.size()));
        sqlite3_bind_int64(st, 4, static_cast<int64_t>(at.size()));
        sqlite3_bind_text(st, 5, device, -1, SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
        ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO records VALUES(?, NULL, ?, ?)", -1, &st, nullptr), SQLITE_OK);
        sqlite3_bind_int64(st, 1, id);
        sqlite3_bind_zeroblob(st, 2, 0);
        if (!log.empty())
            sqlite3_bind_blob(st, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
        if (log.empty())
            sqlite3_bind_blob(st, 3, kept.data(), static_cast<int>(kept.size()), SQLITE_STATIC);
        ASSERT_EQ(sqlite3_step(st), SQLITE_DONE) << sqlite3_errmsg(db);
        sqlite3_finalize(st);
    };
    const std::vector<GpsPoint> points = ride_points();
    insert(1, 0, "Phone", {}, without_speeds(points));
    insert(2, 4711, "", kept_ride(), {});
    insert(3, 0, "NMEA 0183", {}, as_nmea(points));
    insert(4, 4711, "", run_of(kTen + 3 * 3600, 120), {});
    // Another rider's ride at the same second, a kilometre off.
    insert(5, 0, "zr45 1.1", {}, moved(points, [](size_t) { return std::pair(1000.0, 0.0); }));
    sqlite3_close(db);

    // The first open folds them, and says so.
    Session s;
    LogbookView view;
    ASSERT_TRUE(read_logbook(s, file, view));
    EXPECT_EQ(s.log.lines(),
              std::vector<std::string>{"Logbook " + file + ": 2 sessions folded into the best copy of the same ride"});
    const std::vector<KeptSession>& kept = view.sessions;
    std::vector<int64_t> ids;
    for (const KeptSession& k : kept)
        ids.push_back(k.id);
    EXPECT_EQ(ids, (std::vector<int64_t>{4, 5, 2}));
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_TRUE(kept[2].speeds_recorded);
    EXPECT_EQ(kept[2].end_ms, *last_valid_time(points.data(), points.size()));
    ASSERT_NE(kept[2].result("10 s"), nullptr);
    // Once folded, it is not folded again; the ride's copies stay one.
    Logbook book;
    ASSERT_TRUE(book.open(file)) << book.error();
    EXPECT_EQ(book.folded(), 0u);
    std::vector<AddedSession> added;
    const std::vector<GpsPoint> phone = without_speeds(points);
    ASSERT_TRUE(book.add({"phone.gpx", nullptr, nullptr, phone.size(), phone.data(), "Phone"}, added));
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].outcome, AddOutcome::AlreadyKept);
    EXPECT_EQ(added[0].id, 2);
}

}  // namespace
}  // namespace zr45
