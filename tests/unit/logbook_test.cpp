// The logbook: cutting a log into sessions, the short-session rule, which
// sessions are the same one, and the upgrade of an older file.
#include "fixture.h"
#include "log_records.h"
#include "logbook/logbook.h"

#include <sqlite3.h>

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
    EXPECT_EQ(add_points(121, "Phone"), std::vector<AddOutcome>{AddOutcome::Added});
    // The same ride in the device's log is the device's session.
    EXPECT_EQ(outcomes(add(run_of(kTen, 121))), std::vector<AddOutcome>{AddOutcome::Added});
    const std::vector<KeptSession> sessions = kept();
    ASSERT_EQ(sessions.size(), 3u);
    std::vector<GpsPoint> back;
    bool found = false;
    for (const KeptSession& k : sessions) {
        ASSERT_TRUE(book.session_points(k.id, back, found) && found);
        EXPECT_EQ(back.size(), 121u);
        if (k.device.empty())
            continue;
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

TEST_F(LogbookTest, ASessionIsKnownByItsSerialNumberAndFirstValidTime)
{
    const auto first = run_of(kTen, 100);
    const auto second = run_of(kTen + 3 * 3600, 100);
    EXPECT_EQ(outcomes(add(joined(first, second), 7)), (std::vector<AddOutcome>{AddOutcome::Added, AddOutcome::Added}));
    // The same records from a second download.
    EXPECT_EQ(outcomes(add(joined(first, second), 7)),
              (std::vector<AddOutcome>{AddOutcome::AlreadyKept, AddOutcome::AlreadyKept}));
    // From a file without a header (serial number 0), and from another device.
    EXPECT_EQ(outcomes(add(first)), (std::vector<AddOutcome>{AddOutcome::Added}));
    EXPECT_EQ(outcomes(add(first, 8)), (std::vector<AddOutcome>{AddOutcome::Added}));
    EXPECT_EQ(kept().size(), 4u);
    EXPECT_EQ(kept().front().serial_number, 7);
}

TEST_F(LogbookTest, ALongerCopyReplacesTheStoredBeginningOnly)
{
    const auto whole = run_of(kTen, 300);
    const std::vector<SbpRecord> beginning(whole.begin(), whole.begin() + 120);
    ASSERT_EQ(outcomes(add(beginning, 7)), (std::vector<AddOutcome>{AddOutcome::Added}));
    const int64_t id = kept().front().id;
    // The completed download replaces it under the same id.
    const auto updated = add(whole, 7);
    EXPECT_EQ(outcomes(updated), (std::vector<AddOutcome>{AddOutcome::Updated}));
    EXPECT_EQ(updated[0].id, id);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept().front().records, 300u);
    EXPECT_DOUBLE_EQ(kept().front().duration, 299.0);
    // A shorter copy, and a longer one whose records differ, keep it.
    EXPECT_EQ(outcomes(add(beginning, 7)), (std::vector<AddOutcome>{AddOutcome::AlreadyKept}));
    auto other = run_of(kTen, 400);
    other[10].sog = 300;
    EXPECT_EQ(outcomes(add(other, 7)), (std::vector<AddOutcome>{AddOutcome::AlreadyKept}));
    std::vector<uint8_t> header, records;
    bool found = false;
    ASSERT_TRUE(book.session_records(id, header, records, found));
    EXPECT_TRUE(found);
    EXPECT_EQ(records, log_bytes(whole, false));
    EXPECT_EQ(header_user_and_serial(header.data()).second, 7);
}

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

}  // namespace
}  // namespace zr45
