// A device whose log memory is full: more records were logged than the
// circular area has room for, the oldest gave way, and the area has gone
// round. The download brings home the newest records, all of them, in the
// order they were logged.
#include "harness.h"

#include "model/sbp_file.h"
#include "sim/log_memory.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

struct FullLog {
    int32_t points;     // logged
    const char* area;   // the log information line the device answers
    Lines reads;        // the reads around the area's end, and the last one
};

class FullLogE2E : public InTempDir<::testing::TestWithParam<FullLog>> {};

TEST_P(FullLogE2E, DownloadHoldsTheNewestRecordsInOrder)
{
    const FullLog c = GetParam();
    Simulator sim({"--points", std::to_string(c.points), "--trace", path("trace")});
    // 4 MiB take about a minute at the device's pace, far longer in the
    // sanitizer build on a busy machine: a bound that only a hang reaches.
    const RunResult r = run_program(ZR45_BIN,
                                    {"--port", sim.port(), "--dir", dir, "show-identity", "download-log",
                                     "--no-header", "full.sbp"},
                                    {}, 900);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.err, "");
    const Lines out = r.out_lines();
    // 4 MiB hold 131072 records less the one the first free byte stands in.
    const size_t kept = 131071;
    EXPECT_NE(std::find(out.begin(), out.end(), "LOG_POINTS=131071"), out.end());
    EXPECT_NE(std::find(out.begin(), out.end(), c.area), out.end()) << r.out;

    const std::vector<uint8_t> ride = sim::generate_ride(c.points);
    const std::string newest(ride.end() - static_cast<long>(kept * kSbpRecordSize), ride.end());
    const std::string file = read_bytes(path("full.sbp"));
    ASSERT_EQ(file.size(), newest.size());
    EXPECT_TRUE(file == newest) << "the downloaded records are not the newest ones logged";
    // The file was taken as a log: all of its records hold positions.
    EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](const std::string& line) {
        return line.starts_with("Total SBP file size=4194272, points=131071,cks=");
    })) << r.out;

    // The reads: from the oldest record to the area's end, then on from its start.
    const Lines reads = trace_lines(path("trace"), "04");
    ASSERT_GE(reads.size(), c.reads.size());
    for (const std::string& want : c.reads)
        EXPECT_NE(std::find(reads.begin(), reads.end(), want), reads.end()) << want;
    EXPECT_EQ(reads.back(), c.reads.back());
}

INSTANTIATE_TEST_SUITE_P(
    Points, FullLogE2E,
    ::testing::Values(
        // Exactly the area's room: the first record gave way to the last; the
        // log starts a record in and ends at the area's end.
        FullLog{131072,
                "DLG addr=00010000h,size=00400000h,cyc_start=00010020h,cyc_blank=00010000h",
                {"04 20 00 01 00 00 20", "04 20 E0 40 00 E0 1F"}},
        // 8928 records more than it had room for: the newest 131071, from
        // 0x55C20 to the area's end and on from its start to 0x55C00.
        FullLog{140000,
                "DLG addr=00010000h,size=00400000h,cyc_start=00055c20h,cyc_blank=00055c00h",
                {"04 20 5C 05 00 00 20", "04 20 FC 40 00 E0 03", "04 00 00 01 00 00 20", "04 00 40 05 00 00 1C"}}),
    [](const auto& info) { return "Logged" + std::to_string(info.param.points); });

}  // namespace
}  // namespace zr45::e2e
