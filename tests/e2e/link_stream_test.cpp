// A log download over a link that delivers the answers in small pieces with
// pauses, with garbage before them, or damaged: the file is the device's log
// byte for byte, or the download fails and says so.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

struct LinkCase {
    const char* legend;
    Lines sim_args;
    bool exact;   // otherwise: a loud failure, and what was kept is the log's start
    long retries;  // requests asked again after an answer went missing
};
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.legend; }

class LinkStreamE2E : public InTempDir<::testing::TestWithParam<LinkCase>> {};

TEST_P(LinkStreamE2E, DownloadIsByteExactOrFailsLoudly)
{
    const LinkCase& c = GetParam();
    Lines sim_args = c.sim_args;
    sim_args.insert(sim_args.end(), {"--points", "600", "--dump-log", path("device.bin")});
    Simulator sim(sim_args);
    const RunResult r = run_zr45({"--port", sim.port(), "--dir", dir, "download-log", "--no-header", "l.sbp"});
    const std::string device = read_bytes(path("device.bin"));
    const std::string got = read_bytes(path("l.sbp"));
    ASSERT_EQ(device.size(), 600u * 32);
    const Lines out = r.out_lines();
    EXPECT_EQ(std::count(out.begin(), out.end(), "Timeout:No ack,retry..0"), c.retries) << r.out;
    if (c.exact) {
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(got, device);
        return;
    }
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_EQ(r.err, "Download failed!\n");
    EXPECT_NE(std::find(out.begin(), out.end(), "Failed to download log data!"), out.end()) << r.out;
    EXPECT_LT(got.size(), device.size());
    EXPECT_EQ(got, device.substr(0, got.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Links, LinkStreamE2E,
    ::testing::Values(LinkCase{"pieces_of_7_bytes", {"--chunk", "7"}, true, 0},
                      LinkCase{"garbage_before_every_answer", {"--garbage", "40"}, true, 0},
                      // Pauses between the pieces: their sum is a tenth of the read's count, so
                      // that a busy machine does not make them a time-out (how close to the
                      // count they may come is timed on a fake clock in the channel's unit tests).
                      LinkCase{"slow_pieces_with_garbage", {"--chunk", "128", "--chunk-gap-ms", "1", "--garbage", "9"}, true, 0},
                      LinkCase{"one_answer_damaged_and_asked_again", {"--damage-read", "2", "--garbage", "5"}, true, 1},
                      LinkCase{"every_answer_damaged_from_the_second", {"--damage-read", "2:100"}, false, 4}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.legend); });

}  // namespace
}  // namespace zr45::e2e
