// zr45 connect, disconnect and settings against zr45sim on a pseudo-terminal.
#include "harness.h"

#include <fstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// An ifstream that failed to open yields an empty range, so a missing file reads as an empty
// string rather than throwing.
std::string read_file(const std::string& path)
{
    std::ifstream f(path);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Only connect is asked for, yet the log still ends with "Device disconnected.", so a run closes
// its connection on its own. With firmware V1.2 the settings are read once.
TEST(ConnectE2E, SuccessfulConnectionLogsEveryStepAndDisconnectsAtTheEnd)
{
    Simulator sim({"--firmware", "V1.2"});
    const RunResult r = run_zr45({"--port", sim.port(), "connect"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(), (Lines{"Device in MTN mode.", "Detecting device...", "Device sync OK.", "FW:V1.2 ",
                                    "Settings read successfully.",
                                    "Log points:1200,Max points:131072,Dev sno:4711,User:RIDER", "Device connected ",
                                    "Device disconnected."}));
    EXPECT_EQ(r.err, "");
}

// With firmware V2.0G a second "Settings read successfully." follows the status line. The explicit
// disconnect adds no second "Device disconnected." line.
TEST(ConnectE2E, CapitalGFirmwareReadsTheSettingsTwice)
{
    Simulator sim({"--firmware", "V2.0G"});
    const RunResult r = run_zr45({"-p", sim.port(), "connect", "disconnect"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(), (Lines{"Device in MTN mode.", "Detecting device...", "Device sync OK.", "FW:V2.0G ",
                                    "Settings read successfully.",
                                    "Log points:1200,Max points:131072,Dev sno:4711,User:RIDER",
                                    "Settings read successfully.", "Device connected ", "Device disconnected."}));
}

// legend labels the failure messages. lines is the expected standard output, where "$PORT" is
// replaced per run. box is the whole standard error without its final newline.
struct FailureRow {
    const char* legend;
    std::vector<std::string> sim_args;
    Lines lines;
    std::string box;
};

class ConnectFailure : public ::testing::TestWithParam<FailureRow> {};

const Lines open_error = {"Open COM port error!", "Check if the GPS device is in ZRLink mode..",
                          "Check if the proper com port is selected...", "Unplug and plug the GPS USB cable again..."};

// a is taken by value, so the caller's vector is left untouched and the result can be built from
// temporaries.
Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST_P(ConnectFailure, LogsTheRowsLinesAndShowsItsBox)
{
    const FailureRow& row = GetParam();
    Simulator sim(row.sim_args);
    const RunResult r = run_zr45({"--port", sim.port(), "connect"});
    EXPECT_EQ(r.status, 1);
    // $PORT stands for the simulator's port in a row's lines.
    Lines expected = row.lines;
    // Only the first "$PORT" in a line is replaced; 5 is the length of "$PORT".
    for (std::string& line : expected)
        if (const auto at = line.find("$PORT"); at != std::string::npos)
            line.replace(at, 5, sim.port());
    EXPECT_EQ(r.out_lines(), expected) << row.legend;
    EXPECT_EQ(r.err, row.box + "\n") << row.legend;
}

// Names come from the index, Row0 to Row3, so inserting a row renames every row after it.
// "--no-answer 05:06" silences the firmware query, and 05:05 silences the status query, which
// therefore fails after the firmware line.
INSTANTIATE_TEST_SUITE_P(
    Rows, ConnectFailure,
    ::testing::Values(
        FailureRow{"no ACK to either 0x1F",
                   {"--ignore-pc-link", "2"},
                   concat(concat({"USB-MTN Failed !"}, open_error),
                          {"Port $PORT opened, but nothing answered: is the device switched on and in ZRLink mode?"}),
                   "Open COM port error!"},
        FailureRow{"no ACK to either 0x01",
                   {"--no-answer", "01"},
                   {"Device in MTN mode.", "Detecting device...", "Device sync failed!", "Device disconnected."},
                   "Device not detected, check COM port and try again!"},
        FailureRow{"firmware query times out",
                   {"--no-answer", "05:06"},
                   {"Device in MTN mode.", "Detecting device...", "Device sync OK.", "FW Query Error:Time Out!",
                    "Device disconnected."},
                   "Failed to query configuration"},
        FailureRow{"status query times out",
                   {"--firmware", "V1.2", "--no-answer", "05:05"},
                   {"Device in MTN mode.", "Detecting device...", "Device sync OK.", "FW:V1.2 ",
                    "Settings read successfully.", "Logger Status Query Error:Time Out!", "Device disconnected."},
                   "Failed to query configuration"}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

// With the first link request ignored, the second one succeeds, and the first log line carries one
// dot more than after an immediate answer.
TEST(ConnectE2E, SecondPcLinkRequestTakenLogsTwoDots)
{
    Simulator sim({"--ignore-pc-link", "1"});
    const RunResult r = run_zr45({"--port", sim.port(), "connect"});
    EXPECT_EQ(r.status, 0);
    ASSERT_FALSE(r.out_lines().empty());
    EXPECT_EQ(r.out_lines().front(), "Device in MTN mode..");
}

TEST(ConnectE2E, NoiseBetweenFramesDoesNotDisturbTheConnection)
{
    Simulator sim({"--noise"});
    const RunResult r = run_zr45({"--port", sim.port(), "connect"});
    EXPECT_EQ(r.status, 0) << r.out;
}

// The simulator starts from the settings bytes 03000010000A00. Every box is set and "settings" is
// added as a last action, so the last three lines are the update, the read that follows it, and
// the final line.
TEST(SettingsE2E, UpdateSendsTheExactBytesAndAReadFollowsThem)
{
    const std::string dir = make_temp_dir();
    const std::string trace = dir + "/trace";
    Simulator sim({"--firmware", "V2.0G", "--settings", "03000010000A00", "--trace", trace});
    const RunResult r = run_zr45({"--port", sim.port(), "settings-update", "GMT=+08:00", "UNIT=MI", "LOGGING=5HZ",
                                  "MIN_SPEED=5", "SPD_GENIE=10", "SPEED_AVG=10S", "BUZZER=ON", "ACTION_SPD=NS AVG",
                                  "SPD_FONT=BIG", "SPD_HISTORY=#1", "SCROLL_SEC=2 SEC", "settings"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    const Lines lines = r.out_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Settings updated successfully.");
    EXPECT_EQ(lines[lines.size() - 2], "Settings read successfully.");
    // Language 3 as the device reported it; the rest from the boxes.
    EXPECT_NE(read_file(trace).find("\n0C 03 10 01 25 0A 8A 53\n"), std::string::npos) << read_file(trace);
}

// The reset's success text appears twice: as a log line on standard output and as its box on
// standard error. The settings are then read again.
TEST(SettingsE2E, FactoryResetAcknowledgedThenReadAgain)
{
    Simulator sim;
    const RunResult r = run_zr45({"--port", sim.port(), "factory-reset"});
    EXPECT_EQ(r.status, 0) << r.err;
    const Lines lines = r.out_lines();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[lines.size() - 3], "Settings reset successfully.");
    EXPECT_EQ(lines[lines.size() - 2], "Settings read successfully.");
    EXPECT_EQ(r.err, "Settings reset successfully.\n");
}

// The 0F request goes unanswered, so the run ends with status 1 and the failure box. The settings
// read still follows.
TEST(SettingsE2E, FactoryResetWithoutAnswerFailsAndStillReads)
{
    Simulator sim({"--no-answer", "0F"});
    const RunResult r = run_zr45({"--port", sim.port(), "factory-reset"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Factory reset failed,\n");
    const Lines lines = r.out_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "Settings read successfully.");
}

// The argument lists are: an unknown action, an unknown setting, a value the setting lacks, an
// extra word after connect, and no words at all. Each one ends with status 2 and nothing on
// standard output.
TEST(CliE2E, UsageErrorsSendNothing)
{
    for (const Lines& args : {Lines{"frobnicate"}, Lines{"settings-update", "NOSUCH=1"},
                              Lines{"settings-update", "LOGGING=7HZ"}, Lines{"connect", "extra"}, Lines{}}) {
        const RunResult r = run_zr45(args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
    }
}

TEST(CliE2E, ActionWithoutPortShowsItsNoPortBox)
{
    const RunResult r = run_zr45({"settings"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "Com port not open Error!\n");
}

}  // namespace
}  // namespace zr45::e2e
