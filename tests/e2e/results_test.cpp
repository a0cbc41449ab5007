// zr45 results: a downloaded log's speed results in the device's unit, a
// log file's results offline as CSV, and the usage and file errors.
#include "harness.h"
#include "log_records.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <map>
#include <sstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// Each test gets a temporary folder of its own, dir, and path() names files inside it.
class ResultsE2E : public InTempDir<::testing::Test> {};

TEST_F(ResultsE2E, DownloadedLogInTheDevicesUnit)
{
    // S2 = 1: the device shows miles per hour.
    Simulator sim({"--settings", "00000110050a00", "--points", "1500"});
    // The settings are read before results, so the results come out in the device's unit, miles
    // per hour here.
    const RunResult r = run_zr45({"--port", sim.port(), "--dir", dir, "connect", "settings", "download-log",
                                  "ride.sbp", "results", "ride.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines out = r.out_lines();
    // The table starts at the first line that begins with "Result "; the message log's lines come
    // before it.
    const auto head =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("Result ", 0) == 0; });
    ASSERT_NE(head, out.end()) << r.out;
    // The header, seven speed results, Distance, Duration and the lines up to "Device
    // disconnected." make at least 13 lines.
    ASSERT_GE(out.end() - head, 13);
    // The columns' widths follow the values: the rows are compared word by word.
    auto words = [](const std::string& line) {
        std::istringstream in(line);
        return Lines(std::istream_iterator<std::string>(in), {});
    };
    // Every speed result of the generated session but the hour (25 minutes).
    for (int k = 1; k <= 7; ++k) {
        const Lines w = words(head[k]);
        ASSERT_GE(w.size(), 3u) << head[k];
        // The session lasts 0:24:59, less than an hour, so 1 hour has no value, no time and no
        // row.
        if (k == 6) {
            EXPECT_EQ(w, (Lines{"1", "hour", "-", "mph"}));
            continue;
        }
        // A full row ends with unit, UTC and row. The UTC starts with 06: because the session
        // starts at 06:30:00.
        EXPECT_EQ(w[w.size() - 3], "mph") << head[k];
        EXPECT_EQ(w[w.size() - 2].rfind("06:", 0), 0u) << head[k];
    }
    const Lines distance = words(head[8]);
    EXPECT_EQ(distance.front(), "Distance");
    EXPECT_EQ(distance.back(), "mi");
    EXPECT_EQ(words(head[9]), (Lines{"Duration", "0:24:59", "h:mm:ss", "06:30:00", "1"}));
    // Of the 1500 generated records, one is left out as a speed spike.
    EXPECT_EQ(head[11], "1 of 1500 records left out: 1 speed spike");
    // Results is the last action, so the disconnection line follows the table directly.
    EXPECT_EQ(head[12], "Device disconnected.");
    EXPECT_EQ(r.err, "");
}

TEST_F(ResultsE2E, OfflineCsvInTheUnitAskedFor)
{
    // Two minutes at 2.5 m/s along a straight line from 10:00:00.
    testing::write_log(path("walk.sbp"), testing::ride(121));
    // --unit kts sets the unit when no device has been read.
    const RunResult r = run_zr45({"--dir", dir, "results", "walk.sbp", "--csv", "--unit", "kts"});
    ASSERT_EQ(r.status, 0) << r.err;
    // 2.5 m/s is 2.5 × 3600 / 1852 = 4.86 kts for each speed result. 120 s × 2.5 m/s = 300 m,
    // which is 0.16 nm and too short for 500 m, the nautical mile, the hour and Alpha 500, so
    // those show -.
    EXPECT_EQ(r.out_lines(), (Lines{
                                 R"("Session","Result","Value","Unit","UTC","Row")",
                                 R"("1","2 s","4.86","kts","10:00:00","1")",
                                 R"("1","10 s","4.86","kts","10:00:00","1")",
                                 R"("1","5 x 10 s","4.86","kts","10:00:00","1")",
                                 R"("1","500 m","-","kts","","")",
                                 R"("1","Nautical mile","-","kts","","")",
                                 R"("1","1 hour","-","kts","","")",
                                 R"("1","Alpha 500","-","kts","","")",
                                 R"("1","Distance","0.16","nm","","")",
                                 R"("1","Duration","0:02:00","h:mm:ss","10:00:00","1")",
                                 R"("1","Left out","0 of 121","records","","")",
                                 R"("1","Left out: invalid date-time","0","records","","")",
                                 R"("1","Left out: no fix","0","records","","")",
                                 R"("1","Left out: time not going forward","0","records","","")",
                                 R"("1","Left out: HDOP above 5","0","records","","")",
                                 R"("1","Left out: fewer than 5 satellites","0","records","","")",
                                 R"("1","Left out: speed spike","0","records","","")",
                             }));
    // Without a device read, knots.
    EXPECT_EQ(run_zr45({"--dir", dir, "results", "walk.sbp"}).out_lines().at(1),
              "2 s                4.86  kts      10:00:00    1");
}

TEST_F(ResultsE2E, TopFivesAndTurnsOfADownloadedLog)
{
    Simulator sim({"--points", "3000"});
    // --top 5 makes results rank five values for each result, and --unit kmh applies to turns.
    const RunResult r = run_zr45({"--port", sim.port(), "--dir", dir, "download-log", "ride.sbp", "disconnect",
                                  "results", "ride.sbp", "--top", "5", "--csv", "turns", "ride.sbp", "--csv", "--unit",
                                  "kmh"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines out = r.out_lines();
    // The ranked table has a Rank column right after Result.
    const auto head = std::find(out.begin(), out.end(), R"("Session","Result","Rank","Value","Unit","UTC","Row")");
    ASSERT_NE(head, out.end()) << r.out;
    std::map<std::string, std::vector<double>> ranked;
    auto row = head + 1;
    // A file of one session: each row opens with its number, 1.
    for (; row != out.end() && row->rfind("\"Session\"", 0) != 0; ++row) {
        Lines c = csv_cells(*row);
        ASSERT_EQ(c.size(), 7u) << *row;
        EXPECT_EQ(c[0], "1") << *row;
        // Once the session cell is dropped, the cells are result, rank, value, unit, UTC and row.
        c.erase(c.begin());
        // Rows with no rank, such as Distance and the left-out counts, are not ranked results.
        if (c[1].empty())
            continue;
        std::vector<double>& values = ranked[c[0]];
        // Within each result the ranks count 1, 2, and so on, and the values never rise going down
        // the ranks.
        EXPECT_EQ(c[1], std::to_string(values.size() + 1)) << *row;
        values.push_back(std::stod(c[2]));
        if (values.size() > 1) {
            EXPECT_LE(values.back(), values[values.size() - 2]) << *row;
        }
    }
    // A 50-minute session holds five of each but the mile's.
    for (const char* name : {"2 s", "10 s", "500 m", "Alpha 500"})
        EXPECT_EQ(ranked[name].size(), 5u) << name;
    // For the nautical mile only one ranked value is required.
    EXPECT_GE(ranked["Nautical mile"].size(), 1u);
    EXPECT_EQ(*(row - 1), R"("1","Left out: speed spike","","2","records","","")");  // one each 2000 records
    // The six reasons end with speed spike, so the row three above it is time not going forward.
    EXPECT_EQ(*(row - 4), R"("1","Left out: time not going forward","","0","records","","")");

    // The turns: the jibes and the falls, each with its speeds in km/h.
    ASSERT_NE(row, out.end());
    EXPECT_EQ(*row, R"("Session","UTC","Entry","Minimum","Exit","Kept","Alpha 500","Unit","Row")");
    size_t turns = 0;
    // Turn rows run up to the first left-out row of session 1, and turns counts them.
    for (++row; row != out.end() && row->rfind("\"1\",\"Left out", 0) != 0; ++row, ++turns) {
        Lines c = csv_cells(*row);
        ASSERT_EQ(c.size(), 9u) << *row;
        c.erase(c.begin());
        // UTC is HH:MM:SS: eight characters with colons at positions 2 and 5.
        EXPECT_TRUE(c[0].size() == 8 && c[0][2] == ':' && c[0][5] == ':') << *row;
        const double entry = std::stod(c[1]), minimum = std::stod(c[2]);
        // Every turn is entered above 5 knots, which is 9.26 km/h.
        EXPECT_GT(entry, 5 * 1.852) << *row;
        // Kept is the minimum as a percentage of the entry speed, within 0.6: entry 30 with
        // minimum 18 gives 60.
        EXPECT_NEAR(std::stod(c[4]), minimum / entry * 100, 0.6) << *row;
        EXPECT_EQ(c[6], "km/h") << *row;
    }
    EXPECT_GE(turns, 10u);
    // Each reason row has the turns table's nine cells, with its count under Entry and "records"
    // under Unit.
    EXPECT_EQ(out.end() - row, 6) << r.out;  // the six reasons, in the table's shape
    EXPECT_EQ(*row, R"("1","Left out: invalid date-time","0","","","","","records","")");
}

TEST_F(ResultsE2E, UsageAndFileErrors)
{
    // a.sbp does not exist, yet each run exits with 2 and prints nothing, so the arguments are
    // refused before any file is opened. Of the --top values, 0, 100 and 2.5 are refused, while 5
    // is accepted above. turns takes no --top.
    for (const Lines& args : {Lines{"results"}, Lines{"results", "a.sbp", "b.sbp"},
                              Lines{"results", "a.sbp", "--unit", "knots"}, Lines{"results", "a.sbp", "--unit"},
                              Lines{"results", "a.sbp", "--kml"}, Lines{"results", "a.sbp", "--top"},
                              Lines{"results", "a.sbp", "--top", "0"}, Lines{"results", "a.sbp", "--top", "100"},
                              Lines{"results", "a.sbp", "--top", "2.5"}, Lines{"results", "a.sbp", "--max-hdop", "x"},
                              Lines{"results", "a.sbp", "--min-sats", "0"}, Lines{"results", "a.sbp", "--max-accel", "0"},
                              Lines{"turns"}, Lines{"turns", "a.sbp", "--unit", "knots"},
                              Lines{"turns", "a.sbp", "--top", "5"}, Lines{"turns", "a.sbp", "b.sbp"}}) {
        const RunResult r = run_zr45(args);
        EXPECT_EQ(r.status, 2) << args.front() << " " << args.back();
        EXPECT_EQ(r.out, "") << args.front() << " " << args.back();
    }
    // A file of zero bytes is refused as not a log file, with status 1.
    testing::write_file(path("empty.sbp"), {});
    const RunResult empty = run_zr45({"--dir", dir, "results", "empty.sbp"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "empty.sbp: not a log file: it is empty\n");
    // The missing file makes the first action fail.
    const RunResult missing = run_zr45({"--dir", dir, "results", "missing.sbp", "results", "empty.sbp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.sbp: it cannot be opened (No such file or directory)\n");  // the second action is skipped
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace zr45::e2e
