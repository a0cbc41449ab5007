// zr45 sessions, and results, turns and runs by session, on a download of
// three rides two hours apart.
#include "harness.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// Every test shares one download made once for the suite. folder_ holds its directory from
// SetUpTestSuite until TearDownTestSuite, and run() points each call at it. Later calls pass no
// --port, so each test reads only ride.sbp.
class SessionsE2E : public ::testing::Test {
protected:
    // One download for the whole suite: three rides of 2000 records.
    static void SetUpTestSuite()
    {
        // This heap string is the directory every run() call gets through --dir, so it must exist
        // before the first test and be deleted only after the last.
        folder_ = new std::string(make_temp_dir());
        // 6000 points in 3 sessions give the three 2000-record rides. TheSessionsOfADownload
        // checks that the Records column adds up to this 6000.
        Simulator sim({"--sessions", "3", "--points", "6000"});
        // download-log is the one action here that talks to the simulator; it leaves ride.sbp in
        // the folder for every later test.
        const RunResult r = run_zr45({"--port", sim.port(), "--dir", *folder_, "download-log", "ride.sbp"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder_);
        delete folder_;
    }
    // For example, {"sessions", "ride.sbp"} becomes {"--dir", folder, "sessions", "ride.sbp"}, so
    // the action and its arguments follow the global option.
    static RunResult run(Lines args)
    {
        args.insert(args.begin(), {"--dir", *folder_});
        return run_zr45(args);
    }
    // The CSV rows after the headings, as cells.
    static std::vector<Lines> rows(const RunResult& r, const std::string& headings)
    {
        const Lines out = r.out_lines();
        EXPECT_FALSE(out.empty()) << r.err;
        // On empty output this returns no rows, so the caller's size assertion fails rather than
        // an index into nothing.
        if (out.empty())
            return {};
        // rfind(headings, 0) == 0 means the first line starts with headings. A caller may give
        // only the first columns, such as "\"Session\"", and still have the rest of the table
        // parsed.
        EXPECT_EQ(out.front().rfind(headings, 0), 0u) << out.front();
        std::vector<Lines> table;
        // Rows are split into cells without checking their count against the headings;
        // EveryCsvRowHasTheTablesShape does that.
        for (auto line = out.begin() + 1; line != out.end(); ++line)
            table.push_back(csv_cells(*line));
        return table;
    }
    static std::string* folder_;
};
// Null until SetUpTestSuite runs.
std::string* SessionsE2E::folder_ = nullptr;

TEST_F(SessionsE2E, TheSessionsOfADownload)
{
    const std::vector<Lines> sessions =
        rows(run({"sessions", "ride.sbp", "--csv", "--unit", "kmh"}), R"("Session","Start","End","Records")");
    ASSERT_EQ(sessions.size(), 3u);
    size_t records = 0;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(sessions[k][0], std::to_string(k + 1));
        // The start cell is exactly 19 characters, "YYYY-MM-DD HH:MM:SS".
        EXPECT_EQ(sessions[k][1].size(), 19u) << sessions[k][1];  // YYYY-MM-DD HH:MM:SS
        // Timestamps of this fixed width sort as text in time order. So start before end, and each
        // session's start after the previous end, means the sessions are in order and do not
        // overlap.
        EXPECT_LT(sessions[k][1], sessions[k][2]);
        if (k > 0) {
            EXPECT_LT(sessions[k - 1][2], sessions[k][1]);
        }
        // std::stoul throws on a cell that is not a number, which fails the test.
        records += std::stoul(sessions[k][3]);
        // Column 6 is the best 10 s in km/h here. It must beat 5 knots, that is 5 × 1.852 = 9.26
        // km/h.
        EXPECT_GT(std::stod(sessions[k][6]), 5 * 1.852) << "10 s";
    }
    EXPECT_EQ(records, 6000u);

    // As text: a line each, the headings first.
    const RunResult text = run({"sessions", "ride.sbp"});
    ASSERT_EQ(text.status, 0) << text.err;
    // Four lines: the headings and one line per session.
    EXPECT_EQ(text.out_lines().size(), 4u) << text.out;
}

TEST_F(SessionsE2E, ResultsOfEachSessionInTurnOrOneAlone)
{
    const std::vector<Lines> sessions = rows(run({"sessions", "ride.sbp", "--csv"}), R"("Session")");
    ASSERT_EQ(sessions.size(), 3u);
    const RunResult all = run({"results", "ride.sbp", "--csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    // Rows grouped by their Session cell; the std::map keys are strings such as "1".
    std::map<std::string, std::vector<Lines>> by_session;
    for (const Lines& row : rows(all, R"("Session","Result","Value")"))
        by_session[row.at(0)].push_back(row);
    ASSERT_EQ(by_session.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        // operator[] creates an empty list for a missing number, and the find_if below then fails
        // the ASSERT.
        const std::vector<Lines>& mine = by_session[n];
        // Each session's best 10 s is the one its line in the list of sessions gives.
        const auto ten = std::find_if(mine.begin(), mine.end(), [](const Lines& c) { return c[1] == "10 s"; });
        ASSERT_NE(ten, mine.end());
        // Neither call passes --unit, so both tables use the same default unit and the cells must
        // match as text.
        EXPECT_EQ((*ten)[2], sessions[k][6]) << "session " << n;
        // Asked for alone, the same rows.
        EXPECT_EQ(rows(run({"results", "ride.sbp", "--csv", "--session", n}), R"("Session","Result")"), mine);
    }
}

TEST_F(SessionsE2E, TurnsAndRunsBySession)
{
    const std::vector<Lines> sessions = rows(run({"sessions", "ride.sbp", "--csv"}), R"("Session")");
    ASSERT_EQ(sessions.size(), 3u);
    const RunResult turns = run({"turns", "ride.sbp"});
    ASSERT_EQ(turns.status, 0) << turns.err;
    // Only the session lines, one before each session's block of turns.
    Lines named;
    for (const std::string& line : turns.out_lines())
        if (line.rfind("Session ", 0) == 0)
            named.push_back(line);
    ASSERT_EQ(named.size(), 3u) << turns.out;
    for (size_t k = 0; k < 3; ++k)
        EXPECT_EQ(named[k], "Session " + std::to_string(k + 1) + " of 3: " + sessions[k][1] + " to " + sessions[k][2] +
                                " UTC");

    const RunResult runs = run({"runs", "ride.sbp", "--csv", "--session", "3", "--unit", "kts"});
    ASSERT_EQ(runs.status, 0) << runs.err;
    const std::vector<Lines> table = rows(runs, R"("Session","UTC","Duration","Distance","Max 2 s","Average")");
    ASSERT_FALSE(table.empty());
    for (const Lines& c : table) {
        EXPECT_EQ(c[0], "3");
        // Column 2 is Duration, 4 is Max 2 s and 5 is Average, in knots. Each run lasts at least
        // 10 s, averages at least 5 kts, and peaks no lower than its average.
        EXPECT_GE(std::stod(c[2]), 10.0) << c[1];
        EXPECT_GE(std::stod(c[5]), 5.0) << c[1];
        EXPECT_GE(std::stod(c[4]), std::stod(c[5])) << c[1];
        // substr(11) drops "YYYY-MM-DD " and leaves "HH:MM:SS". The run's UTC cell is compared as
        // text against that start time.
        EXPECT_GE(c[1], sessions[2][1].substr(11)) << "its first record's time";
    }
}

// The headings of a text table: the cells of its line, two blanks or more apart.
Lines text_headings(const std::string& line)
{
    const std::regex apart("  +");
    // Token index -1 keeps the text between matches. "UTC  Entry (kts)" gives "UTC" and "Entry
    // (kts)", while single blanks inside a heading stay.
    return Lines(std::sregex_token_iterator(line.begin(), line.end(), apart, -1), {});
}

TEST_F(SessionsE2E, TextHeadingsNameTheirUnitsCsvKeepsTheBareNames)
{
    struct Case {
        Lines args;
        Lines text, csv;
    };
    // Text headings carry the unit in parentheses. CSV headings keep the bare names and add a
    // Session and a Unit column, except where the unit is part of the name, as in "Distance (km)".
    const Case cases[] = {
        {{"turns", "--unit", "kts"},
         {"UTC", "Entry (kts)", "Minimum (kts)", "Exit (kts)", "Kept (%)", "Alpha 500 (kts)", "Row"},
         {"Session", "UTC", "Entry", "Minimum", "Exit", "Kept", "Alpha 500", "Unit", "Row"}},
        {{"turns", "--unit", "kmh"},
         {"UTC", "Entry (km/h)", "Minimum (km/h)", "Exit (km/h)", "Kept (%)", "Alpha 500 (km/h)", "Row"},
         {"Session", "UTC", "Entry", "Minimum", "Exit", "Kept", "Alpha 500", "Unit", "Row"}},
        {{"runs", "--unit", "mph"},
         {"UTC", "Duration (s)", "Distance (m)", "Max 2 s (mph)", "Average (mph)", "Row"},
         {"Session", "UTC", "Duration", "Distance", "Max 2 s", "Average", "Unit", "Row"}},
        {{"sessions", "--unit", "kmh"},
         {"Session", "Start (UTC)", "End (UTC)", "Records", "Duration", "Distance (km)", "10 s", "Unit"},
         {"Session", "Start", "End", "Records", "Duration", "Distance (km)", "10 s", "Unit"}},
    };
    for (const Case& c : cases) {
        Lines args{c.args.front(), "ride.sbp"};
        // {"turns", "--unit", "kts"} becomes {"turns", "ride.sbp", "--unit", "kts"}.
        args.insert(args.end(), c.args.begin() + 1, c.args.end());
        // sessions refuses --session with status 2, as ASessionNumberPastTheLastOrNotANumber
        // shows, so only the other actions are narrowed to session 2.
        if (c.args.front() != "sessions")
            args.insert(args.end(), {"--session", "2"});
        const RunResult text = run(args);
        ASSERT_EQ(text.status, 0) << text.err;
        Lines out = text.out_lines();
        // The session's own line first, where the file has several.
        if (!out.empty() && out.front().rfind("Session 2 of 3: ", 0) == 0)
            out.erase(out.begin());
        ASSERT_FALSE(out.empty());
        EXPECT_EQ(text_headings(out.front()), c.text) << c.args.front() << " " << c.args.back();
        // The same arguments plus --csv, so both forms describe the same session and unit.
        args.push_back("--csv");
        const RunResult csv = run(args);
        ASSERT_EQ(csv.status, 0) << csv.err;
        EXPECT_EQ(csv_cells(csv.out_lines().at(0)), c.csv) << c.args.front() << " " << c.args.back();
    }
}

TEST_F(SessionsE2E, EveryCsvRowHasTheTablesShape)
{
    for (const Lines& args : {Lines{"turns", "ride.sbp", "--csv"}, Lines{"runs", "ride.sbp", "--csv"},
                              Lines{"results", "ride.sbp", "--csv"}, Lines{"results", "ride.sbp", "--csv", "--top", "3"}}) {
        const RunResult r = run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const Lines out = r.out_lines();
        // At least the heading and one row from each of the three sessions.
        ASSERT_GE(out.size(), 4u) << r.out;
        const Lines head = csv_cells(out.front());
        std::set<std::string> sessions;
        for (size_t k = 1; k < out.size(); ++k) {
            const Lines cells = csv_cells(out[k]);
            EXPECT_EQ(cells.size(), head.size()) << args.front() << ": " << out[k];
            sessions.insert(cells.at(0));
        }
        // Column 0 across all rows covers exactly sessions 1 to 3, also with --top 3.
        EXPECT_EQ(sessions, (std::set<std::string>{"1", "2", "3"})) << args.front();
    }
    // The turns' left-out counts: the reason under UTC, the count beside it,
    // "records" under Unit; a row per reason for each session.
    const RunResult turns = run({"turns", "ride.sbp", "--csv", "--session", "1"});
    const Lines head = csv_cells(turns.out_lines().at(0));
    // If there is no Unit column, this equals head.size(), and c.at(unit) below throws.
    const size_t unit = static_cast<size_t>(std::find(head.begin(), head.end(), "Unit") - head.begin());
    size_t reasons = 0;
    for (const std::string& line : turns.out_lines()) {
        const Lines c = csv_cells(line);
        // Rows for left-out records carry "Left out: " plus a reason in column 1 (UTC). All other
        // rows are skipped.
        if (c.at(1).rfind("Left out: ", 0) != 0)
            continue;
        ++reasons;
        // Column 2 holds the count, digits only.
        EXPECT_EQ(c.at(2).find_first_not_of("0123456789"), std::string::npos) << line;
        EXPECT_EQ(c.at(unit), "records") << line;
    }
    // Session 1 has one row for each of the six reasons.
    EXPECT_EQ(reasons, 6u) << turns.out;
}

TEST_F(SessionsE2E, TextBlocksOfSessionsStandApart)
{
    for (const char* action : {"results", "turns", "runs"}) {
        const Lines out = run({action, "ride.sbp"}).out_lines();
        ASSERT_FALSE(out.empty()) << action;
        EXPECT_EQ(out.front().rfind("Session 1 of 3: ", 0), 0u) << action;
        // An empty line before each later session's line, and nowhere else.
        Lines after_empty;
        for (size_t k = 0; k < out.size(); ++k)
            if (out[k].empty())
                after_empty.push_back(k + 1 < out.size() ? out[k + 1].substr(0, 16) : "(end)");
        EXPECT_EQ(after_empty, (Lines{"Session 2 of 3: ", "Session 3 of 3: "})) << action;
        // One session alone: its line, and no empty line.
        const Lines alone = run({action, "ride.sbp", "--session", "2"}).out_lines();
        // std::count returns a signed count, compared with 0.
        EXPECT_EQ(std::count(alone.begin(), alone.end(), ""), 0) << action;
        EXPECT_EQ(alone.front().rfind("Session 2 of 3: ", 0), 0u) << action;
    }
}

TEST_F(SessionsE2E, ASessionNumberPastTheLastOrNotANumber)
{
    const RunResult past = run({"runs", "ride.sbp", "--session", "4"});
    // A number past the last session is only known after reading the file, whose count the message
    // gives. That case gets status 1, while the malformed arguments below get usage status 2.
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.err, "ride.sbp has 3 sessions: there is no session 4\n");
    EXPECT_EQ(past.out, "");
    // The cases are session 0, a word, a missing value, a fraction, --session or --top on
    // sessions, and actions with no file.
    for (const Lines& args : {Lines{"results", "ride.sbp", "--session", "0"}, Lines{"turns", "ride.sbp", "--session", "two"},
                              Lines{"runs", "ride.sbp", "--session"}, Lines{"runs", "ride.sbp", "--session", "1.5"},
                              Lines{"sessions", "ride.sbp", "--session", "1"}, Lines{"sessions"}, Lines{"runs"},
                              Lines{"sessions", "ride.sbp", "--top", "3"}}) {
        const RunResult r = run(args);
        EXPECT_EQ(r.status, 2) << args.front() << " " << args.back();
        EXPECT_EQ(r.out, "") << args.front() << " " << args.back();
    }
}

}  // namespace
}  // namespace zr45::e2e
