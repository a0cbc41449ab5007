// zr45's logbook: sessions of downloaded logs added, kept once, listed,
// ranked, exported and removed; logbook files it must not use; two writers at
// once; writers killed in the middle of an add.
#include "harness.h"

#include "log_records.h"
#include "model/sbp_file.h"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// The CSV rows printed, as maps from heading to cell.
std::vector<std::map<std::string, std::string>> csv_rows(const RunResult& r)
{
    // The first printed line gives the headings, and each later line becomes a map keyed by
    // heading. Cells are paired only up to the shorter of the two lists. A missing heading makes
    // at() throw in the tests.
    const Lines lines = r.out_lines();
    std::vector<std::map<std::string, std::string>> rows;
    if (lines.empty())
        return rows;
    const Lines head = csv_cells(lines[0]);
    for (size_t k = 1; k < lines.size(); ++k) {
        const Lines c = csv_cells(lines[k]);
        std::map<std::string, std::string> row;
        for (size_t i = 0; i < head.size() && i < c.size(); ++i)
            row[head[i]] = c[i];
        rows.push_back(row);
    }
    return rows;
}

// Written in binary mode so the bytes land as given. ASSERT_TRUE returns only from this void
// function, so after a failed open the test goes on.
void write_bytes(const std::string& path, const std::string& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Runs one SQL text on a file and returns the first column of its first row.
std::string sql_value(const std::string& file, const std::string& sql)
{
    // The file is opened read-write without create. If the open fails, "(no answer)" is returned.
    // If the prepare or step fails, or there is no row, SQLite's message for the handle is
    // returned instead. Results are text, so counts compare as strings such as "3".
    sqlite3* db = nullptr;
    std::string v = "(no answer)";
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_stmt* q = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr) == SQLITE_OK && sqlite3_step(q) == SQLITE_ROW)
            v = reinterpret_cast<const char*>(sqlite3_column_text(q, 0));
        else
            v = sqlite3_errmsg(db);
        sqlite3_finalize(q);
    }
    sqlite3_close(db);
    return v;
}

// A log file's header naming a device by its serial number.
std::string header_of(int32_t serial)
{
    // Only the serial number is set. The rest of the identity and all settings keep their default
    // values.
    DeviceIdentity id;
    id.serial_number = serial;
    const SbpHeader h = build_sbp_header(id, DeviceSettings{});
    return std::string(h.bytes.begin(), h.bytes.end());
}

// A log's records (no header) a kilometre north: another rider's ride at the same times.
std::string a_kilometre_north(std::string records)
{
    // The loop steps through whole records only; a partial record at the end is left untouched.
    // Each record is decoded, its lat raised by 90000, and encoded back in place in the string.
    for (size_t at = 0; at + kSbpRecordSize <= records.size(); at += kSbpRecordSize) {
        auto* bytes = reinterpret_cast<uint8_t*>(records.data() + at);
        SbpRecord r = decode_sbp_record(bytes);
        r.lat += 90000;
        encode_sbp_record(r, bytes);
    }
    return records;
}

class LogbookE2E : public InTempDir<::testing::Test> {
protected:
    // zr45 with the logbook in the test's folder (a path relative to -C).
    RunResult zr45(const Lines& args, const std::string& logbook = "book/logbook.sqlite")
    {
        // --dir comes first, so the logbook path is taken from the test folder. The default sits
        // in a book subfolder that zr45 must make.
        Lines all{"--dir", dir, "--logbook", logbook};
        all.insert(all.end(), args.begin(), args.end());
        return run_zr45(all);
    }
    // A log of n records shared among rides two hours apart, as zr45sim logs them.
    void dump_log(const std::string& name, int records, int sessions)
    {
        // Only the dump file is wanted. The simulator is destroyed when the call returns, and no
        // zr45 run talks to it.
        Simulator sim({"--points", std::to_string(records), "--sessions", std::to_string(sessions), "--log-area",
                       "0x10000:0x900000", "--dump-log", path(name)});
    }
};

TEST_F(LogbookE2E, DownloadsAddedListedRankedExportedAndRemoved)
{
    {
        // The braces end each simulator before the logbook commands, which need no device. 1800
        // records in 3 sessions gives 600 each.
        Simulator sim({"--points", "1800", "--sessions", "3", "--serial", "4711"});
        ASSERT_EQ(run_zr45({"--port", sim.port(), "--dir", dir, "download-log", "first.sbp"}).status, 0);
    }
    RunResult r = zr45({"logbook-add", "first.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out_lines(), (Lines{"first.sbp: session 2024-06-15 06:30:00, 600 records: added",
                                    "first.sbp: session 2024-06-15 08:40:00, 600 records: added",
                                    "first.sbp: session 2024-06-15 10:50:00, 600 records: added"}));
    // The device logged a fourth session before the second download.
    {
        Simulator sim({"--points", "2400", "--sessions", "4", "--serial", "4711"});
        ASSERT_EQ(run_zr45({"--port", sim.port(), "--dir", dir, "download-log", "second.sbp"}).status, 0);
    }
    // The second download repeats the first three sessions and adds a fourth. Each repeat is
    // matched to the kept session and named with its source file, and only the fourth is added.
    r = zr45({"logbook-add", "second.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string kept = " from first.sbp (ZR45 4711, the device's log): already kept";
    EXPECT_EQ(r.out_lines(), (Lines{"second.sbp: session 2024-06-15 06:30:00, 600 records, kept as session 1" + kept,
                                    "second.sbp: session 2024-06-15 08:40:00, 600 records, kept as session 2" + kept,
                                    "second.sbp: session 2024-06-15 10:50:00, 600 records, kept as session 3" + kept,
                                    "second.sbp: session 2024-06-15 13:00:00, 600 records: added"}));

    r = zr45({"logbook", "--csv", "--unit", "kmh"});
    ASSERT_EQ(r.status, 0) << r.out;
    const auto list = csv_rows(r);
    ASSERT_EQ(list.size(), 4u) << r.out;
    const std::string download = read_bytes(path("second.sbp"));
    const Lines names{"2 s", "10 s", "5 x 10 s", "500 m", "Nautical mile", "1 hour", "Alpha 500"};
    const Lines starts{"13:00:00", "10:50:00", "08:40:00", "06:30:00"};
    // Rows are listed newest first, so row k is session 3 - k of the download, counted from 0. Row
    // 0 starts at byte 64 + 3 × 600 × 32 = 57664.
    for (size_t k = 0; k < list.size(); ++k) {
        const auto& row = list[k];
        // Newest first; each row's results are those of its exported records.
        EXPECT_EQ(row.at("Start"), "2024-06-15 " + starts[k]);
        EXPECT_EQ(row.at("Records"), "600");
        EXPECT_EQ(row.at("Device"), "ZR45 4711");
        EXPECT_EQ(row.at("Speeds"), "recorded");
        const std::string file = "session" + row.at("ID") + ".sbp";
        ASSERT_EQ(zr45({"logbook-export", row.at("ID"), file}).status, 0);
        const std::string exported = read_bytes(path(file));
        const size_t session = 3 - k;
        // An export is the download's 64-byte header followed by that session's 600 × 32 = 19200
        // record bytes.
        EXPECT_EQ(exported, download.substr(0, 64) + download.substr(64 + session * 600 * 32, 600 * 32)) << file;
        const auto results = csv_rows(run_zr45({"--dir", dir, "results", file, "--csv", "--unit", "kmh"}));
        ASSERT_GE(results.size(), names.size());
        // results on the exported file must match the logbook row. A "-" from results is an empty
        // cell in the list.
        for (size_t n = 0; n < names.size(); ++n) {
            EXPECT_EQ(results[n].at("Result"), names[n]);
            EXPECT_EQ(row.at(names[n]), results[n].at("Value") == "-" ? "" : results[n].at("Value")) << names[n];
        }
    }

    // The best of each result is the fastest row.
    auto bests = csv_rows(zr45({"logbook-bests", "--csv", "--unit", "kmh"}));
    ASSERT_EQ(bests.size(), names.size());
    // Keeps the numerically largest non-empty cell, using an empty value as "none yet". On a tie
    // the first row wins, because only a strictly greater value replaces it. When no row has a
    // value, it returns two empty strings.
    auto fastest = [&](const std::vector<std::map<std::string, std::string>>& rows, const std::string& name) {
        std::string id, value;
        for (const auto& row : rows)
            if (!row.at(name).empty() && (value.empty() || std::stod(row.at(name)) > std::stod(value)))
                id = row.at("ID"), value = row.at(name);
        return std::pair{id, value};
    };
    for (size_t n = 0; n < names.size(); ++n) {
        EXPECT_EQ(bests[n].at("Result"), names[n]);
        const auto [id, value] = fastest(list, names[n]);
        EXPECT_EQ(bests[n].at("ID"), id) << names[n];
        EXPECT_EQ(bests[n].at("Value"), value) << names[n];
    }
    // Removing the session of the best 2 s hands that best to another.
    const std::string best_2s = bests[0].at("ID");
    r = zr45({"logbook-remove", best_2s});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out_lines(), Lines{"Session " + best_2s + " removed"});
    // The expected new best is computed from the list without the removed row.
    auto remaining = list;
    remaining.erase(std::find_if(remaining.begin(), remaining.end(), [&](const auto& row) { return row.at("ID") == best_2s; }));
    bests = csv_rows(zr45({"logbook-bests", "--csv", "--unit", "kmh"}));
    EXPECT_EQ(bests[0].at("ID"), fastest(remaining, "2 s").first);
    for (const auto& b : bests)
        EXPECT_NE(b.at("ID"), best_2s) << b.at("Result");
    EXPECT_EQ(csv_rows(zr45({"logbook", "--csv"})).size(), 3u);
}

// Two riders' devices logging from the same second, a kilometre apart: two
// rides, in the device's logs and in the GPX the logbook writes of them. A
// GPX written of a kept session, added back, is that session's ride; one
// that records no speeds is listed with speeds from positions.
TEST_F(LogbookE2E, RidesNotFilesAreKeptThroughGpx)
{
    const std::vector<SbpRecord> ride = testing::ride(300);
    std::vector<SbpRecord> other = ride;
    for (SbpRecord& r : other)
        r.lat += 90000;
    // Builds a file from the header naming the serial and then the records' bytes.
    const auto as_log = [](int32_t serial, const std::vector<SbpRecord>& records) {
        const std::vector<uint8_t> bytes = testing::log_bytes(records, false);
        return header_of(serial) + std::string(bytes.begin(), bytes.end());
    };
    write_bytes(path("a.sbp"), as_log(11, ride));
    write_bytes(path("b.sbp"), as_log(22, other));
    ASSERT_EQ(zr45({"logbook-add", "a.sbp", "b.sbp"}).status, 0);
    ASSERT_EQ(zr45({"logbook-export", "1", "a.gpx", "logbook-export", "2", "b.gpx"}).status, 0);
    // The GPX names its device in <src>, which is how the other logbook shows each ride under its
    // own logger.
    EXPECT_NE(read_bytes(path("a.gpx")).find("<src>ZR45 11</src>"), std::string::npos);

    // Into another logbook, each is a ride of its logger.
    RunResult r = zr45({"logbook-add", "a.gpx", "b.gpx"}, "other.sqlite");
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out_lines(), (Lines{"a.gpx: session 2016-05-01 10:00:00, 300 records: added",
                                    "b.gpx: session 2016-05-01 10:00:00, 300 records: added"}));
    std::map<std::string, std::string> speeds_of;
    for (const auto& row : csv_rows(zr45({"logbook", "--csv"}, "other.sqlite")))
        speeds_of[row.at("Device")] = row.at("Speeds");
    EXPECT_EQ(speeds_of, (std::map<std::string, std::string>{{"ZR45 11", "recorded"}, {"ZR45 22", "recorded"}}));

    // Added back to the first logbook: the device's log stays.
    r = zr45({"logbook-add", "a.gpx"});
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out_lines(), Lines{"a.gpx: session 2016-05-01 10:00:00, 300 records, kept as session 1 from a.sbp "
                                   "(ZR45 11, the device's log): already kept"});

    // A GPX of the first ride without speeds, in a logbook of its own, then
    // the device's log in its place.
    std::string bare = read_bytes(path("a.gpx"));
    // Erases each <extensions> block through the 13 characters of "</extensions>", so the file
    // records no speeds.
    for (size_t at; (at = bare.find("<extensions>")) != std::string::npos;)
        bare.erase(at, bare.find("</extensions>", at) + 13 - at);
    write_bytes(path("bare.gpx"), bare);
    r = zr45({"logbook-add", "bare.gpx"}, "bare.sqlite");
    ASSERT_EQ(r.status, 0) << r.out;
    const auto rows = csv_rows(zr45({"logbook", "--csv"}, "bare.sqlite"));
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].at("Speeds"), "positions");
    // The device's log takes the place of the speedless GPX's session instead of adding another,
    // and its speeds become recorded.
    r = zr45({"logbook-add", "a.sbp"}, "bare.sqlite");
    EXPECT_EQ(r.out_lines(), Lines{"a.sbp: session 2016-05-01 10:00:00, 300 records, kept as session 1 in place of "
                                   "bare.gpx (ZR45 11, speeds from positions): updated"});
    EXPECT_EQ(csv_rows(zr45({"logbook", "--csv"}, "bare.sqlite"))[0].at("Speeds"), "recorded");
}

TEST_F(LogbookE2E, BestsTopRanksEachResultsFastestSessions)
{
    dump_log("three.sbp", 1800, 3);
    ASSERT_EQ(zr45({"logbook-add", "three.sbp"}).status, 0);
    const auto list = csv_rows(zr45({"logbook", "--csv", "--unit", "kmh"}));
    ASSERT_EQ(list.size(), 3u);
    const auto bests = csv_rows(zr45({"logbook-bests", "--csv", "--unit", "kmh"}));
    // --top 2 gives a Rank column and up to two rows for each result.
    const RunResult r = zr45({"logbook-bests", "--csv", "--unit", "kmh", "--top", "2"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out_lines().at(0), R"("Result","Rank","Value","Unit","ID","Start")");
    std::map<std::string, std::vector<std::map<std::string, std::string>>> ranked;
    for (const auto& row : csv_rows(r))
        ranked[row.at("Result")].push_back(row);
    // Every result from plain bests appears in the ranked output, even those that no session has.
    ASSERT_EQ(ranked.size(), bests.size());
    for (const auto& best : bests) {
        const std::string& name = best.at("Result");
        // The sessions' values of the result, fastest first.
        std::vector<std::string> values;
        for (const auto& row : list)
            if (!row.at(name).empty())
                values.push_back(row.at(name));
        // The cells are text, so they are sorted by their numeric value, largest first.
        std::sort(values.begin(), values.end(), [](const std::string& a, const std::string& b) { return std::stod(a) > std::stod(b); });
        const auto& rows = ranked[name];
        if (values.empty()) {
            // A result no session has keeps its one row, unranked and empty.
            ASSERT_EQ(rows.size(), 1u) << name;
            EXPECT_EQ(rows[0].at("Rank"), "") << name;
            EXPECT_EQ(rows[0].at("Value"), "") << name;
            continue;
        }
        // There are two ranks at most, and fewer when fewer sessions have the result.
        ASSERT_EQ(rows.size(), std::min<size_t>(values.size(), 2)) << name;
        for (size_t k = 0; k < rows.size(); ++k) {
            EXPECT_EQ(rows[k].at("Rank"), std::to_string(k + 1)) << name;
            EXPECT_EQ(rows[k].at("Value"), values[k]) << name;
            const auto session = std::find_if(list.begin(), list.end(), [&](const auto& row) { return row.at("ID") == rows[k].at("ID"); });
            ASSERT_NE(session, list.end()) << name;
            EXPECT_EQ(session->at(name), values[k]) << name;
            EXPECT_EQ(rows[k].at("Start"), session->at("Start")) << name;
        }
        // The first is the personal best.
        EXPECT_EQ(rows[0].at("Value"), best.at("Value")) << name;
    }

    // In text, the Start's zone stands in its heading.
    for (const Lines& args : {Lines{"logbook"}, Lines{"logbook-bests"}, Lines{"logbook-bests", "--top", "3"}}) {
        // In text output, the heading line is the first one containing "Start". Rank appears in it
        // only with --top.
        const Lines out = zr45(args).out_lines();
        const auto head = std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.find("Start") != std::string::npos; });
        ASSERT_NE(head, out.end()) << args.back();
        EXPECT_NE(head->find("Start (UTC)"), std::string::npos) << *head;
        EXPECT_EQ(head->find("Rank") != std::string::npos, args.back() == "3") << *head;
    }
    // Rejected --top uses, each with exit 2 and nothing on standard output: 0, 100, a word, no
    // value, and --top on logbook.
    for (const Lines& args : {Lines{"logbook-bests", "--top", "0"}, Lines{"logbook-bests", "--top", "100"},
                              Lines{"logbook-bests", "--top", "two"}, Lines{"logbook-bests", "--top"},
                              Lines{"logbook", "--top", "3"}}) {
        const RunResult bad = zr45(args);
        EXPECT_EQ(bad.status, 2) << args.front() << " " << args.back();
        EXPECT_EQ(bad.out, "") << args.front() << " " << args.back();
    }
}

TEST_F(LogbookE2E, UsageErrorsAndSessionsNotKept)
{
    // run_zr45 is used here without --logbook, and every one of these is refused with exit 2
    // before any output.
    for (const Lines& args : {Lines{"logbook-add"}, Lines{"logbook", "x.sbp"}, Lines{"logbook-bests", "--unit", "m"},
                              Lines{"logbook-export", "1"}, Lines{"logbook-export", "x", "f.sbp"},
                              Lines{"logbook-remove"}, Lines{"logbook-remove", "1", "-2"}, Lines{"--logbook"}}) {
        const RunResult r = run_zr45(args);
        EXPECT_EQ(r.status, 2) << args[0] << r.err;
        EXPECT_EQ(r.out, "");
    }
    dump_log("three.sbp", 1800, 3);
    ASSERT_EQ(zr45({"logbook-add", "three.sbp"}).status, 0);
    const std::string before = read_bytes(path("book/logbook.sqlite"));
    // Exporting a session the logbook lacks is named and exits 1.
    RunResult r = zr45({"logbook-export", "9", "x.sbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Logbook book/logbook.sqlite: no session 9\n");
    // The removal is all or nothing: because 9 is missing, sessions 1 and 2 stay, and three
    // sessions are still listed.
    r = zr45({"logbook-remove", "1", "9", "2"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "Logbook book/logbook.sqlite: no session 9; nothing removed\n");
    EXPECT_EQ(csv_rows(zr45({"logbook", "--csv"})).size(), 3u);
    // A file that is no log: its reason, and nothing of it kept.
    write_bytes(path("junk.sbp"), "not a log at all");
    // junk.sbp is named with its reason and the run exits 1. The list still holds the three
    // sessions kept before.
    r = zr45({"logbook-add", "junk.sbp", "three.sbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("junk.sbp"), std::string::npos) << r.out;
    EXPECT_EQ(csv_rows(zr45({"logbook", "--csv"})).size(), 3u);
}

// Sets environment variables for one test, and puts them back after it.
class ScopedEnv {
public:
    // Only the first set of a name saves its old value, so repeated sets in a loop still restore
    // the value from before the test. A variable that was absent is saved as nullopt and unset
    // again.
    void set(const char* name, const std::string& value)
    {
        if (!saved_.count(name)) {
            const char* old = std::getenv(name);
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        for (const auto& [name, value] : saved_)
            value ? ::setenv(name.c_str(), value->c_str(), 1) : ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

TEST_F(LogbookE2E, TheDefaultFileAndTheFolderMadeForIt)
{
    dump_log("three.sbp", 1800, 3);
    struct Case {
        const char* zr45_logbook;
        const char* xdg;
        std::string file;
    };
    ScopedEnv env;
    // Cases in order: neither variable set, so HOME/.local/share/zr45 is used; XDG_DATA_HOME set,
    // so its zr45 folder is used; ZR45_LOGBOOK set, which wins over XDG_DATA_HOME. An empty value
    // is set, not unset, and each case expects it to count as absent.
    for (const Case& c : {Case{"", "", path("home/.local/share/zr45/logbook.sqlite")},
                          Case{"", "xdg", path("xdg/zr45/logbook.sqlite")},
                          Case{"mine/lb.sqlite", "xdg", path("mine/lb.sqlite")}}) {
        env.set("HOME", path("home"));
        env.set("XDG_DATA_HOME", *c.xdg ? path(c.xdg) : "");
        env.set("ZR45_LOGBOOK", *c.zr45_logbook ? path(c.zr45_logbook) : "");
        // No --logbook is given, so the child finds the file from the environment set above.
        const RunResult r = run_zr45({"--dir", dir, "logbook-add", "three.sbp"});
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(sql_value(c.file, "SELECT count(*) FROM sessions"), "3") << c.file;
        // The folders are removed so that each case starts with none of the earlier files.
        std::filesystem::remove_all(path("home"));
        std::filesystem::remove_all(path("xdg"));
        std::filesystem::remove_all(path("mine"));
    }
}

// A logbook file it must not use: the line naming it and why, exit 1, and
// the file byte for byte as it was; results of a log file work all the same.
TEST_F(LogbookE2E, FilesItCannotUseAreLeftAlone)
{
    dump_log("three.sbp", 1800, 3);
    ASSERT_EQ(zr45({"logbook-add", "three.sbp"}, "good.sqlite").status, 0);
    const std::string good = read_bytes(path("good.sqlite"));
    // More than 8192 bytes means there are pages past the first 4096 bytes to overwrite.
    ASSERT_GT(good.size(), 8192u);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("other.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "CREATE TABLE notes(text TEXT); INSERT INTO notes VALUES('mine')", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    std::string pages = good;
    // pages.sqlite keeps its first 4096 bytes and has all the rest overwritten. header.sqlite has
    // its first 100 bytes, the SQLite file header, overwritten.
    std::fill(pages.begin() + 4096, pages.end(), '\x55');
    std::string header = good;
    std::fill(header.begin(), header.begin() + 100, '\x55');
    write_bytes(path("pages.sqlite"), pages);
    write_bytes(path("header.sqlite"), header);
    // A plain file named plain means the folder for plain/logbook.sqlite cannot be made.
    write_bytes(path("plain"), "a file, not a folder");

    struct Case {
        std::string file;
        std::string why;
    };
    for (const Case& c : {Case{"other.sqlite", "not a logbook (another program's SQLite file)"},
                          Case{"pages.sqlite", "damaged (database disk image is malformed)"},
                          Case{"header.sqlite", "damaged (file is not a database)"},
                          Case{"plain/logbook.sqlite", "cannot make its folder plain"}}) {
        // Reads the top-level entry. For plain/logbook.sqlite that is the file plain, which must
        // stay as it was.
        const std::string before = read_bytes(path(c.file.substr(0, c.file.find('/'))));
        for (const Lines& action : {Lines{"logbook-add", "three.sbp"}, Lines{"logbook", "--csv"}}) {
            const RunResult r = zr45(action, c.file);
            EXPECT_EQ(r.status, 1) << c.file << " " << action[0];
            EXPECT_EQ(r.out.rfind("Logbook " + c.file + ": " + c.why, 0), 0u) << r.out;
        }
        EXPECT_EQ(read_bytes(path(c.file.substr(0, c.file.find('/')))), before) << c.file;
    }
    // results reads only the log file, so an unusable logbook does not stop it.
    EXPECT_EQ(zr45({"results", "three.sbp", "--csv"}, "other.sqlite").status, 0);

    // A folder with a logbook's name is refused as "not a file".
    ASSERT_EQ(::mkdir(path("folder.sqlite").c_str(), 0755), 0);
    const RunResult folder = zr45({"logbook", "--csv"}, "folder.sqlite");
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.out.rfind("Logbook folder.sqlite: not a file", 0), 0u) << folder.out;
}

TEST_F(LogbookE2E, AFolderItCannotWriteIsNamed)
{
    // Running zr45 as another user needs root, so the test is skipped otherwise.
    if (::geteuid() != 0)
        GTEST_SKIP() << "runs zr45 as another user, which needs root";
    dump_log("three.sbp", 1800, 3);
    ASSERT_EQ(zr45({"logbook-add", "three.sbp"}, "ro/logbook.sqlite").status, 0);
    const std::string before = read_bytes(path("ro/logbook.sqlite"));
    // The folder and file stay root's; zr45 runs as nobody.
    ASSERT_EQ(::chmod(dir.c_str(), 0755), 0);
    const RunResult r = run_program("/usr/bin/setpriv", {"--reuid=65534", "--regid=65534", "--clear-groups", ZR45_BIN,
                                                         "--dir", dir, "--logbook", "ro/logbook.sqlite", "logbook-add",
                                                         "three.sbp"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(r.out.rfind("Logbook ro/logbook.sqlite: cannot be written", 0), 0u) << r.out;
    EXPECT_EQ(read_bytes(path("ro/logbook.sqlite")), before);
}

TEST_F(LogbookE2E, TwoProgramsAddingAtOnceBothSucceed)
{
    // The dump holds records only, so the whole of a.sbp is shifted north and given a header with
    // serial 2.
    dump_log("a.sbp", 80000, 4);
    // Another device's rides at the same times, a kilometre north: four more sessions.
    write_bytes(path("b.sbp"), header_of(2) + a_kilometre_north(read_bytes(path("a.sbp"))));
    RunResult first, second;
    // One add runs on a thread while the other runs on this one, both on the same logbook. Both
    // succeed, giving 4 + 4 = 8 sessions.
    std::thread t([&] { first = zr45({"logbook-add", "a.sbp"}); });
    second = zr45({"logbook-add", "b.sbp"});
    t.join();
    EXPECT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(second.status, 0) << second.out;
    EXPECT_EQ(sql_value(path("book/logbook.sqlite"), "SELECT count(*) FROM sessions"), "8");
}

// zr45 killed at a random moment of adding the largest log: the logbook is
// whole, with every session of that file or none.
TEST_F(LogbookE2E, AnAddKilledMidwayLeavesTheLogbookAsBefore)
{
    dump_log("big.sbp", 262144, 4);
    // Another device's session, kept before: another rider's, a kilometre off.
    dump_log("small.sbp", 1200, 1);
    // small.sbp is rewritten as serial 9's ride, a kilometre north, so it is a session of its own
    // next to big.sbp's.
    write_bytes(path("small.sbp"), header_of(9) + a_kilometre_north(read_bytes(path("small.sbp"))));
    ASSERT_EQ(zr45({"logbook-add", "small.sbp"}, "base.sqlite").status, 0);
    const std::string base = read_bytes(path("base.sqlite"));
    // How long an add takes when nobody stops it, and how many sessions it keeps.
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(zr45({"logbook-add", "big.sbp"}, "whole.sqlite").status, 0);
    const auto whole_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - t0).count();
    const std::string all = sql_value(path("whole.sqlite"), "SELECT count(*) FROM sessions");
    ASSERT_EQ(all, "4");

    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<long> moment(0, whole_us);
    for (int run = 0; run < 10; ++run) {
        const std::string book = path("run" + std::to_string(run) + ".sqlite");
        // Each run starts from a copy of the logbook that holds only small.sbp's session.
        write_bytes(book, base);
        const long after_us = moment(random);
        const pid_t pid = ::fork();
        if (pid == 0) {
            // zr45's output goes to /dev/null because the killed run's output is not checked.
            const int devnull = ::open("/dev/null", O_WRONLY);
            ::dup2(devnull, STDOUT_FILENO);
            ::dup2(devnull, STDERR_FILENO);
            ::execl(ZR45_BIN, ZR45_BIN, "--dir", dir.c_str(), "--logbook", book.c_str(), "logbook-add", "big.sbp",
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(after_us));
        ::kill(pid, SIGKILL);
        int st = 0;
        ::waitpid(pid, &st, 0);
        SCOPED_TRACE("killed after " + std::to_string(after_us) + " us");
        EXPECT_EQ(sql_value(book, "PRAGMA integrity_check"), "ok");
        const std::string big = sql_value(book, "SELECT count(*) FROM sessions WHERE source = 'big.sbp'");
        // big.sbp's sessions are either all present, matching the unstopped add, or none, and
        // small.sbp's session is still there.
        EXPECT_TRUE(big == "0" || big == all) << big;
        EXPECT_EQ(sql_value(book, "SELECT count(*) FROM sessions WHERE source = 'small.sbp'"), "1");
    }
}

}  // namespace
}  // namespace zr45::e2e
