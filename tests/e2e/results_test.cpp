// zr45 results: a downloaded log's speed results in the device's unit, a
// log file's results offline as CSV, and the usage and file errors.
#include "harness.h"
#include "log_records.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <sstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

class ResultsE2E : public InTempDir<::testing::Test> {};

TEST_F(ResultsE2E, DownloadedLogInTheDevicesUnit)
{
    // S2 = 1: the device shows miles per hour.
    Simulator sim({"--settings", "00000110050a00", "--points", "1500"});
    const RunResult r = run_zr45({"--port", sim.port(), "--dir", dir, "connect", "settings", "download-log",
                                  "ride.sbp", "results", "ride.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines out = r.out_lines();
    const auto head =
        std::find_if(out.begin(), out.end(), [](const std::string& l) { return l.rfind("Result ", 0) == 0; });
    ASSERT_NE(head, out.end()) << r.out;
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
        if (k == 6) {
            EXPECT_EQ(w, (Lines{"1", "hour", "-", "mph"}));
            continue;
        }
        EXPECT_EQ(w[w.size() - 3], "mph") << head[k];
        EXPECT_EQ(w[w.size() - 2].rfind("06:", 0), 0u) << head[k];
    }
    const Lines distance = words(head[8]);
    EXPECT_EQ(distance.front(), "Distance");
    EXPECT_EQ(distance.back(), "mi");
    EXPECT_EQ(words(head[9]), (Lines{"Duration", "0:24:59", "h:mm:ss", "06:30:00", "1"}));
    EXPECT_EQ(head[11], "1 of 1500 records left out: 1 speed spike");
    EXPECT_EQ(head[12], "Device disconnected.");
    EXPECT_EQ(r.err, "");
}

TEST_F(ResultsE2E, OfflineCsvInTheUnitAskedFor)
{
    // Two minutes at 2.5 m/s along a straight line from 10:00:00.
    testing::write_log(path("walk.sbp"), testing::ride(121));
    const RunResult r = run_zr45({"--dir", dir, "results", "walk.sbp", "--csv", "--unit", "kts"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(), (Lines{
                                 R"("Result","Value","Unit","UTC","Row")",
                                 R"("2 s","4.86","kts","10:00:00","1")",
                                 R"("10 s","4.86","kts","10:00:00","1")",
                                 R"("5 x 10 s","4.86","kts","10:00:00","1")",
                                 R"("500 m","-","kts","","")",
                                 R"("Nautical mile","-","kts","","")",
                                 R"("1 hour","-","kts","","")",
                                 R"("Alpha 500","-","kts","","")",
                                 R"("Distance","0.16","nm","","")",
                                 R"("Duration","0:02:00","h:mm:ss","10:00:00","1")",
                                 R"("Left out","0 of 121","records","","")",
                             }));
    // Without a device read, knots.
    EXPECT_EQ(run_zr45({"--dir", dir, "results", "walk.sbp"}).out_lines().at(1),
              "2 s                4.86  kts      10:00:00    1");
}

TEST_F(ResultsE2E, UsageAndFileErrors)
{
    for (const Lines& args : {Lines{"results"}, Lines{"results", "a.sbp", "b.sbp"},
                              Lines{"results", "a.sbp", "--unit", "knots"}, Lines{"results", "a.sbp", "--unit"},
                              Lines{"results", "a.sbp", "--kml"}}) {
        const RunResult r = run_zr45(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
    }
    testing::write_file(path("empty.sbp"), {});
    const RunResult empty = run_zr45({"--dir", dir, "results", "empty.sbp"});
    EXPECT_EQ(empty.status, 1);
    EXPECT_EQ(empty.err, "empty.sbp: not a log file: it is empty\n");
    const RunResult missing = run_zr45({"--dir", dir, "results", "missing.sbp", "results", "empty.sbp"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "missing.sbp: it cannot be opened (No such file or directory)\n");  // the second action is skipped
    EXPECT_EQ(missing.out, "");
}

}  // namespace
}  // namespace zr45::e2e
