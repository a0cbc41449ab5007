// zr45 -q: the message log is held back; what the printing actions print,
// the lines an action is run for, the boxes and the questions are not. A run
// that fails prints its whole message log on standard error.
#include "harness.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <regex>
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
    // A run that fails shows its message log after all.
    EXPECT_EQ(quiet.err, quiet.status == 1 ? c.err + loud.out : c.err);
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

// The same actions run loud and quiet, each in a folder of its own that
// holds the simulator's log as ride.sbp, a folder "adir" and a file "afile".
class QuietRuns : public InTempDir<::testing::Test> {
protected:
    RunResult run(bool quiet, const Lines& sim_args, const Lines& actions)
    {
        const std::string folder = path(quiet ? "quiet" : "loud");
        std::filesystem::create_directories(folder + "/adir");
        std::ofstream(folder + "/afile") << "a file";
        std::optional<Simulator> sim;
        sim.emplace(with_log_dump(sim_args, folder + "/ride.sbp"));
        Lines args = {"--port", sim->port(), "--dir", folder, "-y"};
        if (quiet)
            args.push_back("-q");
        args.insert(args.end(), actions.begin(), actions.end());
        return run_zr45(args);
    }

private:
    static Lines with_log_dump(Lines args, const std::string& file)
    {
        args.insert(args.end(), {"--dump-log", file});
        return args;
    }
};

struct FailureCase {
    const char* name;
    Lines sim;
    Lines actions;
};

class QuietFailure : public QuietRuns, public ::testing::WithParamInterface<FailureCase> {};

// Nothing on standard output, and on standard error the boxes, then the
// whole message log of the same run made loud.
TEST_P(QuietFailure, PrintsTheWholeMessageLogOnStandardError)
{
    const FailureCase& c = GetParam();
    const RunResult loud = run(false, c.sim, c.actions);
    const RunResult quiet = run(true, c.sim, c.actions);
    ASSERT_EQ(loud.status, 1) << loud.out << loud.err;
    EXPECT_EQ(quiet.status, 1);
    EXPECT_NE(loud.out, "");
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, loud.err + loud.out);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, QuietFailure,
    ::testing::Values(FailureCase{"CsvIntoAFolder", {}, {"load", "ride.sbp", "csv", "adir"}},
                      FailureCase{"DownloadIntoAFolder", {}, {"download-log", "adir"}},
                      FailureCase{"ExportUnderAFile",
                                  {},
                                  {"--logbook", "book", "logbook-add", "ride.sbp", "logbook-export", "1", "afile/x.gpx"}},
                      FailureCase{"UnansweredTopSpeeds", {"--no-answer", "49"}, {"top10"}},
                      FailureCase{"NoSuchPort", {}, {"--port", "/dev/zr45-no-such-port", "show-identity"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct PrintedCase {
    const char* name;
    Lines sim;
    Lines actions;
    Lines first;  // the first lines printed under -q
    int status;
};

class QuietPrinting : public QuietRuns, public ::testing::WithParamInterface<PrintedCase> {};

// The lines an action is run for are printed under -q, as they were among
// the message log's.
TEST_P(QuietPrinting, ShowsTheLinesTheActionIsRunFor)
{
    const PrintedCase& c = GetParam();
    const RunResult loud = run(false, c.sim, c.actions);
    const RunResult quiet = run(true, c.sim, c.actions);
    EXPECT_EQ(loud.status, c.status) << loud.out << loud.err;
    EXPECT_EQ(quiet.status, c.status);
    const Lines shown = quiet.out_lines();
    ASSERT_GE(shown.size(), c.first.size()) << quiet.out;
    EXPECT_EQ(Lines(shown.begin(), shown.begin() + static_cast<long>(c.first.size())), c.first);
    // In the loud run's order, among its other lines (a track file's name
    // holds the time it was made).
    const auto timeless = [](const std::string& line) {
        return std::regex_replace(line, std::regex(R"(TRK(\d)_\d{6}\.)"), "TRK$1_HHMMSS.");
    };
    Lines all = loud.out_lines();
    std::transform(all.begin(), all.end(), all.begin(), timeless);
    auto at = all.begin();
    for (const std::string& line : shown) {
        at = std::find(at, all.end(), timeless(line));
        ASSERT_NE(at, all.end()) << line << " is not in\n" << loud.out;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Actions, QuietPrinting,
    ::testing::Values(
        PrintedCase{"TopSpeeds", {}, {"top10"}, {"===TOP 10 MAX SPEED==="}, 0},
        PrintedCase{"PointsOfInterest",
                    {"--poi", "1=10000000,20000000", "--poi", "2=0,0", "--poi", "3=0,1", "--poi", "4=1,0"},
                    {"poi-download", "1", "3"},
                    {"POI#1(1.0000000,2.0000000).", "POI#3(0.0000000,0.0000001)."},
                    0},
        PrintedCase{"LogInfo",
                    {"--points", "2"},
                    {"log-info"},
                    {"DLG addr=00010000h,size=00400000h,cyc_start=00010000h,cyc_blank=00010040h"},
                    0},
        PrintedCase{"SelfTest", {}, {"selftest", "RTC", "Battery"}, {"RTC: passed", "Battery: passed", "Auto test: passed"}, 0},
        PrintedCase{"TracksDownload", {}, {"tracks-download"}, {"TRK data downloaded to ZR45_TRK_64KB.bin"}, 0},
        PrintedCase{"Convert", {}, {"convert", "ride.sbp", "--plt", "--csv"}, {"ride.csv", "ride.*files generated"}, 0},
        PrintedCase{"NoDeviceDrive", {}, {"detect-drive"}, {"No device drive holds a log file (GPSLOG.SBP)"}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zr45::e2e
