// zr45 selftest against zr45sim on a pseudo-terminal: the lines and exit
// status of a passing run, a failed item, a missing acknowledgement and a
// missing result, the request bytes and the GPS signal's 15 seconds.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// Lines after "Device connected ", up to the closing "Device disconnected.".
Lines run_lines(const RunResult& r)
{
    Lines all = r.out_lines();
    // The connection line is matched whole, trailing space included. If it never appears, nothing
    // is returned.
    const auto it = std::find(all.begin(), all.end(), "Device connected ");
    if (it == all.end())
        return {};
    Lines v(it + 1, all.end());
    // The closing disconnection is dropped so that the cases list the self-test lines alone.
    if (!v.empty() && v.back() == "Device disconnected.")
        v.pop_back();
    return v;
}

struct TracedRequest {
    // The time that --trace-times writes before the bytes.
    long long ms;
    std::string bytes;  // "13 20 00 00 84"
};

// A simulated device that answers the result after 100 ms and traces each
// request with its time, in a temporary folder.
class SelfTestRig {
public:
    explicit SelfTestRig(std::vector<std::string> sim_args = {}) : dir(make_temp_dir())
    {
        // Every rig traces with times and answers results after 100 ms, on top of whatever the
        // case adds.
        sim_args.insert(sim_args.end(), {"--trace", path("trace.txt"), "--trace-times", "--test-result-ms", "100"});
        sim = std::make_unique<Simulator>(sim_args);
    }
    ~SelfTestRig()
    {
        // The simulator is stopped before its folder is removed, because it writes the trace
        // there.
        sim.reset();
        std::filesystem::remove_all(dir);
    }
    // Only one rig owns the folder it removes.
    SelfTestRig(const SelfTestRig&) = delete;
    SelfTestRig& operator=(const SelfTestRig&) = delete;

    std::string path(const std::string& name) const { return dir + "/" + name; }
    RunResult zr45(std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"--port", sim->port(), "--dir", dir});
        return run_zr45(args);
    }
    // The traced requests after the connection's (from the first self-test request on).
    std::vector<TracedRequest> test_requests() const
    {
        std::vector<TracedRequest> v;
        std::ifstream f(path("trace.txt"));
        for (std::string line; std::getline(f, line);) {
            std::istringstream in(line);
            TracedRequest t;
            in >> t.ms;
            std::getline(in >> std::ws, t.bytes);
            const std::string id = t.bytes.substr(0, 2);
            // Once a 42 or a 13 request is seen, every later line is kept. The connection's lines
            // before it are dropped.
            if (!v.empty() || id == "42" || id == "13")
                v.push_back(t);
        }
        if (!v.empty() && v.back().bytes == "0E")
            v.pop_back();  // the closing disconnection
        return v;
    }

    const std::string dir;
    std::unique_ptr<Simulator> sim;
};

// The first two characters of each request, which are its id.
Lines ids_of(const std::vector<TracedRequest>& requests)
{
    Lines v;
    for (const TracedRequest& t : requests)
        v.push_back(t.bytes.substr(0, 2));
    return v;
}

TEST(SelfTestE2E, PassingRunWaitsFifteenSecondsForTheSignal)
{
    SelfTestRig rig({"--snr", "44:7", "--battery", "425", "--touch-version", "T12", "--gps-version", "G1.02"});
    // rtc is accepted in lower case, and the items are printed in the order they were asked for.
    const RunResult r = rig.zr45({"selftest", "GPS_SNR", "rtc", "Battery", "GPS_RMC"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    // 425 at 0.01 V is 4.25 V, and SNR 44 of satellite 7 comes from --snr 44:7. The measurements
    // come first, then each item, then the overall verdict.
    EXPECT_EQ(run_lines(r), (Lines{"Battery voltage: 425 (0.01 V)", "Max SNR: 44 (SID 7)",
                                   "GPS version: G1.02 (contains \"0\")", "TS version: T12 (contains \"1\")",
                                   "GPS SNR: passed", "RTC: passed", "Battery: passed", "GPS RMC: passed",
                                   "Auto test: passed"}));
    const std::vector<TracedRequest> sent = rig.test_requests();
    ASSERT_EQ(ids_of(sent), (Lines{"42", "13", "34", "41", "43"}));
    EXPECT_EQ(sent[1].bytes, "13 30 00 00 84");  // 0x84000030, least significant first
    // At least 15000 ms pass between the first request and the fourth, 41.
    EXPECT_GE(sent[3].ms - sent[0].ms, 15000);
}

TEST(SelfTestE2E, FailedItemFailsTheRun)
{
    SelfTestRig rig({"--test-fail", "8"});
    const RunResult r = rig.zr45({"selftest", "RTC", "SFM_ID", "--batt-std", "420", "--batt-vary", "3"});
    // One failed item makes the overall verdict "failed" and the status 1.
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(run_lines(r), (Lines{"Battery voltage: 423 (0.01 V)", "RTC: passed", "SFM ID: failed", "Auto test: failed"}));
    // For these two items, only one 13 and one 34 are traced.
    EXPECT_EQ(ids_of(rig.test_requests()), (Lines{"13", "34"}));
}

TEST(SelfTestE2E, NoAcknowledgementIsNoResult)
{
    SelfTestRig rig({"--no-answer", "13"});
    // The reboot after selftest shows that a failed self-test stops the actions that follow it.
    const RunResult r = rig.zr45({"selftest", "RTC", "BUZZER", "reboot"});
    EXPECT_EQ(r.status, 1);
    // With no acknowledgement, no item is judged, and standard error says "BIT Timeout Error".
    EXPECT_EQ(r.err, "BIT Timeout Error\n");
    EXPECT_EQ(run_lines(r), (Lines{"RTC: not judged", "BUZZER: not judged", "Auto test: no result"}));
    EXPECT_EQ(ids_of(rig.test_requests()), (Lines{"13"}));  // the reboot after it is skipped
}

TEST(SelfTestE2E, NoResultAfterTheShortestResultWait)
{
    SelfTestRig rig({"--no-test-result"});
    // --result-wait 1 is the shortest wait, and this simulator never sends a result.
    const RunResult r = rig.zr45({"selftest", "M-sensor_ID", "--result-wait", "1"});
    EXPECT_EQ(r.status, 1);
    // A missing result gives a different message from a missing acknowledgement.
    EXPECT_EQ(r.err, "BIT timeout abort!\n");
    EXPECT_EQ(run_lines(r), (Lines{"M-sensor ID: not judged", "Auto test: no result"}));
    EXPECT_EQ(ids_of(rig.test_requests()), (Lines{"13"}));
}

TEST(SelfTestE2E, UsageErrorsSendNothing)
{
    SelfTestRig rig;
    // No item, a battery standard that is not a whole number, --snr-min with no value, an unknown
    // item, and a wait with a unit suffix.
    const std::vector<Lines> cases = {
        {"selftest"},
        {"selftest", "RTC", "--batt-std", "4.23"},
        {"selftest", "RTC", "--snr-min"},
        {"selftest", "ANT_ID"},
        {"selftest", "RTC", "--result-wait", "12s"},
    };
    for (const Lines& args : cases) {
        const RunResult r = rig.zr45(args);
        EXPECT_EQ(r.status, 2) << args.back();
        EXPECT_EQ(r.out, "") << args.back();
    }
    // Nothing is traced from a 42 or a 13 onward, so no self-test request was sent.
    EXPECT_TRUE(rig.test_requests().empty());
}

TEST(SelfTestE2E, OnlyGpsSnrIsNoItem)
{
    SelfTestRig rig;
    // GPS_SNR on its own selects no check item, so the run fails with status 1 rather than the
    // usage error's 2 and sends no request.
    const RunResult r = rig.zr45({"selftest", "GPS_SNR"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "No check items selected!\n");
    EXPECT_TRUE(run_lines(r).empty());
    EXPECT_TRUE(rig.test_requests().empty());
}

}  // namespace
}  // namespace zr45::e2e
