// The device pulled out in the middle of each long operation: zr45 says the
// device is gone, ends the operation with its failure, drops the connection,
// names what it kept, runs nothing more and waits out no time-out. (The
// "Device gone" line is written by the wait that notices the hang-up; that
// such a wait ends at once, and every wait after it, is timed in the
// channel's unit tests on their fake clock.)
#include "harness.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

struct UnplugCase {
    const char* legend;
    Lines sim_args;       // where the cable is pulled
    Lines zr45_args;      // the operation; a "log-info" after it must not run
    std::string failure;  // the operation's failure line, after the device-gone line
    std::string err;      // its boxes and questions, then that nothing more runs
    std::string kept;     // the line naming the partial file, if one is kept
    std::string file;     // that file, and its size
    size_t file_size = 0;
};
void PrintTo(const UnplugCase& c, std::ostream* os) { *os << c.legend; }

std::string not_run(const std::string& action)
{
    return "zr45: the device is gone; the actions after " + action + " are not run\n";
}

class Unplugged : public InTempDir<::testing::TestWithParam<UnplugCase>> {};

TEST_P(Unplugged, EndsTheOperationDropsTheConnectionAndRunsNothingMore)
{
    const UnplugCase& c = GetParam();
    // The upload's image, for the case that needs one.
    std::ofstream(path("ZR45_TRK_64KB_X.BIN"), std::ios::binary) << std::string(65536, '\x5A');
    Simulator sim(c.sim_args);
    Lines args = {"--port", sim.port(), "--dir", dir};
    args.insert(args.end(), c.zr45_args.begin(), c.zr45_args.end());
    args.push_back("log-info");
    const RunResult r = run_zr45(args);

    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const Lines out = r.out_lines();
    const auto gone = std::find(out.begin(), out.end(), "Device gone: port " + sim.port() + " hung up (unplugged?)");
    ASSERT_NE(gone, out.end()) << r.out;
    EXPECT_NE(std::find(gone, out.end(), c.failure), out.end()) << r.out;
    // A device that is gone is not asked again, so nothing times out.
    EXPECT_TRUE(std::none_of(gone, out.end(), [](const std::string& l) { return l.rfind("Timeout:", 0) == 0; }))
        << r.out;
    if (!c.kept.empty()) {
        EXPECT_NE(std::find(gone, out.end(), c.kept), out.end()) << r.out;
        EXPECT_EQ(read_bytes(path(c.file)).size(), c.file_size);
    }
    EXPECT_EQ(out.back(), "Device disconnected.");
    EXPECT_EQ(std::count(out.begin(), out.end(), "Device disconnected."), 1);
    EXPECT_EQ(r.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, Unplugged,
    ::testing::Values(
        UnplugCase{"connection", {"--unplug-at", "01"}, {"connect"}, "Device sync failed!",
                   "Device not detected, check COM port and try again!\n" + not_run("connect"), "", "", 0},
        UnplugCase{"log_download", {"--unplug-at", "04@2"}, {"download-log", "u.sbp"}, "Failed to download log data!",
                   "Download failed!\n" + not_run("download-log"), "Incomplete log file kept: u.sbp (8256 bytes)", "u.sbp", 64 + 8192},
        UnplugCase{"log_clear", {"--unplug-at", "05:0B+500", "--clear-ms", "3000"}, {"--yes", "clear-log"},
                   "Time out, Failed to clear data", " Clear log data? -> Yes\n" + not_run("clear-log"), "", "", 0},
        UnplugCase{"track_download", {"--unplug-at", "04@5"}, {"tracks-download"}, "Failed to download TRK data!",
                   "ZR45 TRK Download failed!\n" + not_run("tracks-download"), "Incomplete TRK file kept: ZR45_TRK_64KB.bin (16384 bytes)",
                   "ZR45_TRK_64KB.bin", 16384},
        UnplugCase{"track_upload", {"--unplug-at", "1D@3"}, {"tracks-upload"}, "Failed to upload TRK data!",
                   "ZR45 TRK Upload  failed!\n" + not_run("tracks-upload"), "", "", 0},
        UnplugCase{"self_test", {"--unplug-at", "13+300", "--test-result-ms", "3000"}, {"selftest", "RTC"},
                   "Auto test: no result", "BIT timeout abort!\n" + not_run("selftest"), "", "", 0}),
    [](const ::testing::TestParamInfo<UnplugCase>& info) { return std::string(info.param.legend); });

}  // namespace
}  // namespace zr45::e2e
