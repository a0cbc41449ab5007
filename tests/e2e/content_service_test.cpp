// zr45 top10, top10-clear, the service commands, username and set-serial
// against zr45sim on a pseudo-terminal.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// Lines after "Device connected " (the first connection's last line).
Lines after_connection(const RunResult& r)
{
    // Returns the lines after the first "Device connected ". A run that never connected yields an
    // empty list, which fails any comparison with expected lines.
    const Lines all = r.out_lines();
    const auto it = std::find(all.begin(), all.end(), "Device connected ");
    return it == all.end() ? Lines{} : Lines(it + 1, all.end());
}

// A simulated device in a temporary working directory, tracing its requests
// there, and zr45 run on its port in that directory.
class Rig {
public:
    // dir is declared before sim, so the folder exists before the simulator's trace path is built
    // from it. The trace path and "--clear-ms 300" are added after the caller's arguments.
    explicit Rig(std::vector<std::string> sim_args = {}) : dir(make_temp_dir())
    {
        sim_args.insert(sim_args.end(), {"--trace", path("trace.txt"), "--clear-ms", "300"});
        sim = std::make_unique<Simulator>(sim_args);
    }
    // The simulator is destroyed first, so it has stopped before the folder that holds its trace
    // is removed.
    ~Rig()
    {
        sim.reset();
        std::filesystem::remove_all(dir);
    }
    // Each Rig removes its folder when destroyed, so a copy would remove the same folder twice.
    // With copying deleted, no move is generated either, and Rigs are held through unique_ptr.
    Rig(const Rig&) = delete;
    Rig& operator=(const Rig&) = delete;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    // Prepends this rig's port and folder, so zr45 talks to this rig's device and writes its files
    // next to the trace.
    RunResult zr45(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--port", sim->port(), "--dir", dir});
        return run_zr45(args);
    }
    // The request lines of the trace that start with the given hex id.
    Lines trace_of(const std::string& id) const { return trace_lines(path("trace.txt"), id); }

    const std::string dir;
    std::unique_ptr<Simulator> sim;
};

// The settings select knots and a 10 s average window. The table shows the conversion: 2778 gives
// 54.00 KTS, 65535 gives 1273.89, and 1 gives 0.01, about 0.0194 knot per raw unit, printed with
// two decimals.
TEST(TopSpeedsE2E, FileHoldsTheTwentyTwoLinesWithCrLf)
{
    // Unit 2 (knots) and a 10 s average window, read with extended firmware.
    Rig rig({"--firmware", "V2.0G", "--settings", "00000210000A00", "--top-speeds",
                      "2778,65535,1000,1,500,250,100,10,0,0,1000,900,800,700,600,500,400,300,200,100"});
    const RunResult r = rig.zr45({"top10"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines table = {"===TOP 10 MAX SPEED===",
                         "1   54.00KTS",
                         "2  1273.89KTS",
                         "3   19.43KTS",
                         "4    0.01KTS",
                         "5    9.71KTS",
                         "6    4.85KTS",
                         "7    1.94KTS",
                         "8    0.19KTS",
                         "9    0.00KTS",
                         "10   0.00KTS",
                         "===TOP 10 MAX AVG SPEED===",
                         "1   19.43KTS-10S",
                         "2   17.49KTS-10S",
                         "3   15.55KTS-10S",
                         "4   13.60KTS-10S",
                         "5   11.66KTS-10S",
                         "6    9.71KTS-10S",
                         "7    7.77KTS-10S",
                         "8    5.83KTS-10S",
                         "9    3.88KTS-10S",
                         "10   1.94KTS-10S"};
    // Every line, including the last, ends in CR LF. read_bytes compares raw bytes, so a missing
    // final CR LF or a bare LF would fail.
    std::string file;
    for (const std::string& line : table)
        file += line + "\r\n";
    EXPECT_EQ(read_bytes(rig.path("ZR45.SPD")), file);
    Lines log = table;
    log.insert(log.end(), {"History Speed saved to ZR45.SPD", "Device disconnected."});
    EXPECT_EQ(after_connection(r), log);
    // The 49 request carries no bytes after its id, and it is sent exactly once.
    EXPECT_EQ(rig.trace_of("49"), Lines{"49"});
    EXPECT_EQ(r.err, "");
}

// The top speeds request 49 goes unanswered. The existing ZR45.SPD keeps its bytes, and gps-on
// (request 17) is never sent, because the failed read stops the actions after it.
TEST(TopSpeedsE2E, ReadTimeOutLeavesTheFileAndSkipsTheRest)
{
    Rig rig({"--no-answer", "49"});
    std::ofstream(rig.path("ZR45.SPD")) << "last season";
    const RunResult r = rig.zr45({"top10", "gps-on"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_connection(r),
              (Lines{"Top 10 speeds read failed: the device did not answer.", "Device disconnected."}));
    EXPECT_EQ(read_bytes(rig.path("ZR45.SPD")), "last season");
    EXPECT_TRUE(rig.trace_of("17").empty());
}

// Without --yes the question is answered No and no 4A request goes out. With --yes the clear is
// sent once, and the top10 that follows reads all zeros: 22 table lines, the saved-file line and
// the disconnect line make 24.
TEST(TopSpeedsE2E, ClearAnsweredNoSendsNothingYesClears)
{
    Rig rig({"--firmware", "V1.2"});
    const RunResult no = rig.zr45({"top10-clear"});
    EXPECT_EQ(no.status, 0);
    EXPECT_EQ(no.err, " Clear top 10 speeds? -> No\n");
    EXPECT_TRUE(rig.trace_of("4A").empty());

    const RunResult yes = rig.zr45({"--yes", "top10-clear", "top10"});
    EXPECT_EQ(yes.status, 0) << yes.out << yes.err;
    EXPECT_EQ(yes.err, " Clear top 10 speeds? -> Yes\nTop 10 Speeds cleared successfully.\n");
    EXPECT_EQ(rig.trace_of("4A"), Lines{"4A"});
    const Lines lines = after_connection(yes);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[1], "1    0.00KMH");
    EXPECT_EQ(lines[21], "10   0.00KMH-0S");
}

const Lines kOff = {"Poweroff device...", "Device off OK.", "Device disconnected.", "Remove USB Cable now."};
const Lines kCleared = {"Clearing log data...", "Log data cleared successfully", "Log cleared."};

Lines concat(Lines a, const Lines& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

struct ServiceRow {
    const char* action;
    const char* id;          // the request a silent device leaves unanswered
    Lines acknowledged;      // after "Device connected "
    Lines not_acknowledged;
};

// power-off and power-off-clear share request 40. In the clear row, only 40 is silenced, so the
// clearing lines still come first in both outcomes. cold-start sends the GPS2VCOM request before
// its own 19.
const ServiceRow kServiceRows[] = {
    {"nmea-on", "15", {"GPS2VCOM ON...", "Device disconnected."}, {"GPS2VCOM on set failed!", "Device disconnected."}},
    {"nmea-off", "16", {"GPS2VCOM OFF...", "Device disconnected."},
     {"GPS2VCOM off set failed!", "Device disconnected."}},
    {"gps-on", "17", {"GPS PWR On...", "Device disconnected."}, {"GPS PWR on failed!", "Device disconnected."}},
    {"gps-off", "18", {"GPS PWR Off...", "Device disconnected."}, {"GPS PWR off failed!", "Device disconnected."}},
    {"debug-on", "1B", {"ZRLink debug flag on ...", "Device disconnected."},
     {"ZRLink Debug flag failed!", "Device disconnected."}},
    {"reboot", "14", {"Reboot device...", "Device reboot OK...", "Disconnect device...", "Device disconnected."},
     {"Reboot device...", "Device reboot failed!", "Device disconnected."}},
    {"cold-start", "19",
     {"GPS2VCOM ON...", "GPS Cold Start...", "GPS/NMEA enabled,closing COM port...", "Device disconnected."},
     {"GPS2VCOM ON...", "GPS Cold Start failed!", "Device disconnected."}},
    {"power-off", "40", kOff, {"Poweroff device...", "Device off failed!", "Device disconnected."}},
    {"power-off-clear", "40", concat(kCleared, kOff),
     concat(kCleared, {"Poweroff device...", "Device off failed!", "Device disconnected."})},
};

// Each row's action through zr45 against a device of its own, all rows at
// once: every run spends its time waiting on its device, not on the processor.
std::vector<RunResult> run_rows(bool silent_device)
{
    // Every rig, with its own folder and simulator, exists before any run starts, so the rows
    // cannot share a port or trace.
    std::vector<std::unique_ptr<Rig>> rigs;
    for (const ServiceRow& row : kServiceRows)
        rigs.push_back(std::make_unique<Rig>(silent_device ? Lines{"--no-answer", row.id} : Lines{}));
    std::vector<std::future<RunResult>> runs;
    // The lambda captures rigs by reference and i by value. rigs lives until every future has been
    // waited on below, and std::launch::async gives each run its own thread.
    for (size_t i = 0; i < rigs.size(); ++i)
        runs.push_back(std::async(std::launch::async, [&rigs, i] { return rigs[i]->zr45({kServiceRows[i].action}); }));
    std::vector<RunResult> results;
    // Results are collected in row order, so results[i] belongs to kServiceRows[i] whatever order
    // the runs finish in.
    for (auto& run : runs)
        results.push_back(run.get());
    return results;
}

TEST(ServiceE2E, EachCommandAcknowledged)
{
    const std::vector<RunResult> results = run_rows(false);
    for (size_t i = 0; i < results.size(); ++i) {
        const ServiceRow& row = kServiceRows[i];
        EXPECT_EQ(results[i].status, 0) << row.action << "\n" << results[i].out << results[i].err;
        EXPECT_EQ(after_connection(results[i]), row.acknowledged) << row.action;
        EXPECT_EQ(results[i].err, "") << row.action;
    }
}

TEST(ServiceE2E, EachCommandNotAcknowledged)
{
    const std::vector<RunResult> results = run_rows(true);
    for (size_t i = 0; i < results.size(); ++i) {
        const ServiceRow& row = kServiceRows[i];
        EXPECT_EQ(results[i].status, 1) << row.action << "\n" << results[i].out << results[i].err;
        EXPECT_EQ(after_connection(results[i]), row.not_acknowledged) << row.action;
    }
}

// Even with the GPS2VCOM request 15 unanswered, cold-start still sends 19 once and the run ends
// with status 0.
TEST(ServiceE2E, ColdStartSendsItsRequestWhenNmeaIsNotAcknowledged)
{
    Rig rig({"--no-answer", "15"});
    const RunResult r = rig.zr45({"cold-start"});
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(after_connection(r), (Lines{"GPS2VCOM on set failed!", "GPS Cold Start...",
                                          "GPS/NMEA enabled,closing COM port...", "Device disconnected."}));
    EXPECT_EQ(rig.trace_of("19"), Lines{"19"});
}

// Without a port, reboot refuses with a line naming the action, while power-off shows its own box.
// Both runs end with status 1.
TEST(ServiceNoPortE2E, NothingSentAndTheScriptToldWhy)
{
    const RunResult silent = run_zr45({"reboot"});
    EXPECT_EQ(silent.status, 1);
    EXPECT_EQ(silent.out, "");
    EXPECT_EQ(silent.err, "zr45: reboot: no port open, nothing sent\n");
    const RunResult off = run_zr45({"power-off"});
    EXPECT_EQ(off.status, 1);
    EXPECT_EQ(off.err, "Com port error!\n");
}

// The name " Rider 1 " is sent without its blanks as Rider1 and zero-filled to 16 bytes. Serial
// 12345 is 0x3039, sent low byte first as 39 30 00 00. Reconnecting shows both values.
TEST(IdentityWriteE2E, NameWithoutBlanksAndSerialNumberShownOnReconnecting)
{
    Rig rig;
    const RunResult r = rig.zr45({"username", " Rider 1 ", "set-serial", "12345", "disconnect", "connect"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(rig.trace_of("05 03"), Lines{"05 03 52 69 64 65 72 31 00 00 00 00 00 00 00 00 00 00"});
    EXPECT_EQ(rig.trace_of("05 02"), Lines{"05 02 39 30 00 00"});
    const Lines lines = after_connection(r);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Username updated successfully.");
    EXPECT_EQ(lines[1], "Device disconnected.");
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Log points:1200,Max points:131072,Dev sno:12345,User:Rider1"),
              lines.end())
        << r.out;
}

TEST(IdentityWriteE2E, RefusedNameSendsNothing)
{
    Rig rig;
    const RunResult r = rig.zr45({"username", "ABCDEFGH IJKLMNOP"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("zr45: username: NAME must have 1 to 15 characters")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(rig.trace_of("05 03").empty());
}

// The simulator echoes the name write 05 03 wrongly, which is reported as a failed update with
// status 1.
TEST(IdentityWriteE2E, WrongEchoIsReported)
{
    Rig rig({"--wrong-echo", "05:03"});
    const RunResult r = rig.zr45({"username", "Rider1", "connect"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_connection(r), (Lines{"Username updated unsuccessfully!", "Device disconnected."}));
}

// Unlike the top10 failure, the set-serial time-out does not stop the flags after it. Log clearing
// (05 0B) and power-off (40) are each still sent once, though the run ends with status 1.
TEST(IdentityWriteE2E, SerialTimeOutStillClearsAndSwitchesOff)
{
    Rig rig({"--no-answer", "05:02"});
    const RunResult r = rig.zr45({"--yes", "set-serial", "12345", "--clear-log", "--power-off"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(after_connection(r), concat({"Timeout Error", "Clearing log data...", "Log data cleared successfully"},
                                          kOff));
    EXPECT_EQ(r.err, " Clear log data? -> Yes\n");
    EXPECT_EQ(rig.trace_of("05 0B"), Lines{"05 0B"});
    EXPECT_EQ(rig.trace_of("40"), Lines{"40"});
}

// Each run is refused with status 2: a serial with letters, a ten-digit serial, a flag where the
// number belongs, a serial followed by --reboot, a username without a name, and top10 with an
// extra word.
TEST(IdentityWriteArgsE2E, RefusalsAndUsageErrors)
{
    const RunResult text = run_zr45({"set-serial", "12a"});
    EXPECT_EQ(text.status, 2);
    EXPECT_TRUE(text.err.starts_with("zr45: set-serial: N must be a whole number from 0 to 999999999, not 12a"))
        << text.err;
    EXPECT_EQ(run_zr45({"set-serial", "1234567890"}).status, 2);
    EXPECT_EQ(run_zr45({"set-serial", "--clear-log"}).status, 2);
    EXPECT_EQ(run_zr45({"set-serial", "1", "--reboot"}).status, 2);
    EXPECT_EQ(run_zr45({"username"}).status, 2);
    EXPECT_EQ(run_zr45({"top10", "now"}).status, 2);
}

}  // namespace
}  // namespace zr45::e2e
