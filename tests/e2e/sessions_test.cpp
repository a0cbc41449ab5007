// zr45 sessions, and results, turns and runs by session, on a download of
// three rides two hours apart.
#include "harness.h"

#include <algorithm>
#include <map>
#include <set>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

class SessionsE2E : public ::testing::Test {
protected:
    // One download for the whole suite: three rides of 2000 records.
    static void SetUpTestSuite()
    {
        folder_ = new std::string(make_temp_dir());
        Simulator sim({"--sessions", "3", "--points", "6000"});
        const RunResult r = run_zr45({"--port", sim.port(), "--dir", *folder_, "download-log", "ride.sbp"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }
    static void TearDownTestSuite()
    {
        std::filesystem::remove_all(*folder_);
        delete folder_;
    }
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
        if (out.empty())
            return {};
        EXPECT_EQ(out.front().rfind(headings, 0), 0u) << out.front();
        std::vector<Lines> table;
        for (auto line = out.begin() + 1; line != out.end(); ++line)
            table.push_back(csv_cells(*line));
        return table;
    }
    static std::string* folder_;
};
std::string* SessionsE2E::folder_ = nullptr;

TEST_F(SessionsE2E, TheSessionsOfADownload)
{
    const std::vector<Lines> sessions =
        rows(run({"sessions", "ride.sbp", "--csv", "--unit", "kmh"}), R"("Session","Start","End","Records")");
    ASSERT_EQ(sessions.size(), 3u);
    size_t records = 0;
    for (size_t k = 0; k < 3; ++k) {
        EXPECT_EQ(sessions[k][0], std::to_string(k + 1));
        EXPECT_EQ(sessions[k][1].size(), 19u) << sessions[k][1];  // YYYY-MM-DD HH:MM:SS
        EXPECT_LT(sessions[k][1], sessions[k][2]);
        if (k > 0) {
            EXPECT_LT(sessions[k - 1][2], sessions[k][1]);
        }
        records += std::stoul(sessions[k][3]);
        EXPECT_GT(std::stod(sessions[k][6]), 5 * 1.852) << "10 s";
    }
    EXPECT_EQ(records, 6000u);

    // As text: a line each, the headings first.
    const RunResult text = run({"sessions", "ride.sbp"});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(text.out_lines().size(), 4u) << text.out;
}

TEST_F(SessionsE2E, ResultsOfEachSessionInTurnOrOneAlone)
{
    const std::vector<Lines> sessions = rows(run({"sessions", "ride.sbp", "--csv"}), R"("Session")");
    ASSERT_EQ(sessions.size(), 3u);
    const RunResult all = run({"results", "ride.sbp", "--csv"});
    ASSERT_EQ(all.status, 0) << all.err;
    std::map<std::string, std::vector<Lines>> by_session;
    for (const Lines& row : rows(all, R"("Session","Result","Value")"))
        by_session[row.at(0)].push_back(row);
    ASSERT_EQ(by_session.size(), 3u);
    for (size_t k = 0; k < 3; ++k) {
        const std::string n = std::to_string(k + 1);
        const std::vector<Lines>& mine = by_session[n];
        // Each session's best 10 s is the one its line in the list of sessions gives.
        const auto ten = std::find_if(mine.begin(), mine.end(), [](const Lines& c) { return c[1] == "10 s"; });
        ASSERT_NE(ten, mine.end());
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
        EXPECT_GE(std::stod(c[2]), 10.0) << c[1];
        EXPECT_GE(std::stod(c[5]), 5.0) << c[1];
        EXPECT_GE(std::stod(c[4]), std::stod(c[5])) << c[1];
        EXPECT_GE(c[1], sessions[2][1].substr(11)) << "its first record's time";
    }
}

TEST_F(SessionsE2E, ASessionNumberPastTheLastOrNotANumber)
{
    const RunResult past = run({"runs", "ride.sbp", "--session", "4"});
    EXPECT_EQ(past.status, 1);
    EXPECT_EQ(past.err, "ride.sbp has 3 sessions: there is no session 4\n");
    EXPECT_EQ(past.out, "");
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
