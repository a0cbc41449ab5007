// zr45 -q: the message log is not printed; what the printing actions print,
// the boxes and the questions are.
#include "harness.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

struct QuietCase {
    const char* name;
    Lines sim;      // the simulator's options
    Lines actions;  // after --port and the global options
    Lines printed;  // standard output with -q: the printing actions' lines alone
    std::string err;
};

class Quiet : public InTempDir<::testing::TestWithParam<QuietCase>> {};

// The same run with and without -q: standard error alike, standard output
// without the message log's lines, which the loud run has.
TEST_P(Quiet, LeavesOutTheMessageLogOnly)
{
    const QuietCase& c = GetParam();
    RunResult runs[2];
    for (int quiet = 0; quiet < 2; ++quiet) {
        Simulator sim(c.sim);
        Lines args = {"--port", sim.port(), "--dir", dir, "-n"};
        if (quiet)
            args.push_back("-q");
        args.insert(args.end(), c.actions.begin(), c.actions.end());
        runs[quiet] = run_zr45(args);
    }
    const RunResult &loud = runs[0], &quiet = runs[1];
    EXPECT_EQ(quiet.status, loud.status);
    EXPECT_EQ(quiet.out_lines(), c.printed);
    EXPECT_EQ(quiet.err, c.err);
    EXPECT_EQ(loud.err, c.err);
    // The loud run printed the same lines among the message log's.
    const Lines all = loud.out_lines();
    Lines kept;
    std::copy_if(all.begin(), all.end(), std::back_inserter(kept),
                 [&](const std::string& line) { return std::count(c.printed.begin(), c.printed.end(), line) > 0; });
    EXPECT_EQ(kept, c.printed);
    EXPECT_EQ(all.back(), "Device disconnected.");
}

INSTANTIATE_TEST_SUITE_P(
    Actions, Quiet,
    ::testing::Values(
        QuietCase{"Settings",
                  {"--settings", "00020113000A00"},
                  {"show-settings"},
                  {"LOGGING=1HZ", "MIN_SPEED=3", "UNIT=MI", "GMT=+01:00", "SPEED_AVG=10S", "SPD_GENIE=0",
                   "ACTION_SPD=SPEED", "SPD_FONT=SMALL", "SPD_HISTORY=OFF", "SCROLL_SEC=1SEC", "BUZZER=OFF"},
                  ""},
        QuietCase{"Identity",
                  {"--serial", "90210", "--points", "777"},
                  {"show-identity"},
                  {"FIRMWARE=V2.0G", "GPS_VERSION=GSU-7 V1.0", "SERIAL_NUMBER=90210", "USER_NAME=RIDER",
                   "LOG_POINTS=777", "MAX_POINTS=131072"},
                  ""},
        QuietCase{"Question", {}, {"clear-log"}, {}, " Clear log data? -> No\n"},
        QuietCase{"Box", {"--points", "0"}, {"download-log", "e.sbp"}, {}, "No log data!\n"},
        QuietCase{"Failure", {"--no-answer", "0C"}, {"settings-update", "UNIT=NM"}, {}, "Settings updated failed!\n"}),
    [](const auto& info) { return info.param.name; });

// The printing actions on files print as they did: the results, and the
// logbook's list after an add whose lines are the message log's.
TEST(QuietFiles, ResultsAndTheLogbookListArePrinted)
{
    const std::string dir = make_temp_dir();
    Simulator sim({"--dump-log", dir + "/ride.sbp"});
    sim.stop();
    const RunResult results = run_zr45({"results", "--csv", dir + "/ride.sbp"});
    const RunResult quiet_results = run_zr45({"-q", "results", "--csv", dir + "/ride.sbp"});
    ASSERT_EQ(quiet_results.status, 0) << quiet_results.err;
    EXPECT_TRUE(results.out.starts_with("\"Session\",\"Result\",")) << results.out;
    EXPECT_EQ(quiet_results.out, results.out);

    const RunResult added = run_zr45({"-q", "--logbook", dir + "/book", "logbook-add", dir + "/ride.sbp", "logbook",
                                      "--csv"});
    ASSERT_EQ(added.status, 0) << added.err;
    const RunResult listed = run_zr45({"--logbook", dir + "/book", "logbook", "--csv"});
    EXPECT_TRUE(listed.out.starts_with("\"ID\",\"Start\",")) << listed.out;
    EXPECT_EQ(listed.out_lines().size(), 2u);
    EXPECT_EQ(added.out, listed.out);
    EXPECT_EQ(added.err, "");
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace zr45::e2e
