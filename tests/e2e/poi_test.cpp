// zr45 poi-download, poi-upload and poi-delete against zr45sim on a
// pseudo-terminal.
#include "harness.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// The POI lines of a run: those that start with "POI#".
Lines poi_lines(const RunResult& r)
{
    // Keeps only lines that begin with "POI#" (rfind at position 0 tests the prefix), in the order
    // printed, so the message log's other lines stay out of the comparisons.
    Lines v;
    for (const std::string& line : r.out_lines())
        if (line.rfind("POI#", 0) == 0)
            v.push_back(line);
    return v;
}

class PoiE2E : public InTempDir<::testing::Test> {
protected:
    // Each simulator traces the requests it receives into trace.txt in the test's folder, which
    // poi_requests reads afterwards.
    std::unique_ptr<Simulator> start(std::vector<std::string> args = {})
    {
        args.insert(args.end(), {"--trace", dir + "/trace.txt"});
        return std::make_unique<Simulator>(args);
    }
    RunResult zr45(const std::string& port, std::vector<std::string> args)
    {
        // The port and the folder go first, so the caller's arguments are the actions and their
        // operands.
        args.insert(args.begin(), {"--port", port, "--dir", dir});
        return run_zr45(args);
    }
    // The POI requests (ids 0x30..0x32) the device received, in hex.
    Lines poi_requests()
    {
        Lines v;
        std::ifstream f(dir + "/trace.txt");
        // Only the POI ids are kept, so the connection's own requests are dropped. The byte after
        // the id is the slot less one: slots 1 and 3 go out as 00 and 02.
        for (std::string line; std::getline(f, line);)
            if (line.rfind("30 ", 0) == 0 || line.rfind("31 ", 0) == 0 || line.rfind("32 ", 0) == 0)
                v.push_back(line);
        return v;
    }
};

TEST_F(PoiE2E, UploadThenDownloadGivesTheSameCoordinates)
{
    auto sim = start();
    // Slot 3's -0.5,180 is printed back with seven decimals, as -0.5000000,180.0000000.
    const RunResult up = zr45(sim->port(), {"poi-upload", "1=12.3456789,-98.7654321", "3=-0.5,180"});
    ASSERT_EQ(up.status, 0) << up.out << up.err;
    EXPECT_EQ(poi_lines(up), (Lines{"POI#1(12.3456789,-98.7654321) uploaded successfully.",
                                    "POI#3(-0.5000000,180.0000000) uploaded successfully."}));
    const RunResult down = zr45(sim->port(), {"poi-download", "3", "1"});
    ASSERT_EQ(down.status, 0) << down.out << down.err;
    // Asked for 3 and then 1, the download still prints in slot order, and the trace shows 30 00
    // before 30 02.
    EXPECT_EQ(poi_lines(down), (Lines{"POI#1(12.3456789,-98.7654321).", "POI#3(-0.5000000,180.0000000)."}));
    EXPECT_EQ(poi_requests(), (Lines{"31 00 15 CD 5B 07 4F 97 21 C5", "31 02 C0 B4 B3 FF 00 D2 49 6B", "30 00", "30 02"}));
    EXPECT_EQ(down.err, "");
}

TEST_F(PoiE2E, AMalformedEditIsAUsageErrorAndNothingIsSent)
{
    auto sim = start();
    // Slot 3 comes before the bad slot 2, yet it is not sent either: every edit is checked before
    // the port is used.
    const RunResult r = zr45(sim->port(), {"poi-upload", "3=3,4", "2=abc", "1=1,2"});
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.err.starts_with("zr45: poi-upload: slot 2: abc is not LAT,LON")) << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(poi_requests(), Lines{});
}

TEST_F(PoiE2E, ASlotThatDoesNotAnswerFailsWhileTheOthersAreRead)
{
    // The simulator holds coordinates in ten-millionths of a degree, so 10000000 prints as
    // 1.0000000. Slot 3 is left empty.
    auto sim = start({"--poi", "1=10000000,20000000", "--poi", "2=-10000000,-20000000", "--poi", "4=0,1"});
    const RunResult r = zr45(sim->port(), {"poi-download"});
    // The unanswered slot 3 gives status 1, yet slot 4 is still requested and printed.
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(poi_lines(r), (Lines{"POI#1(1.0000000,2.0000000).", "POI#2(-1.0000000,-2.0000000).",
                                   "POI#3 download or null failed.", "POI#4(0.0000000,0.0000001)."}));
    EXPECT_EQ(poi_requests(), (Lines{"30 00", "30 01", "30 02", "30 03"}));
}

TEST_F(PoiE2E, DeletedSlotNoLongerAnswers)
{
    auto sim = start({"--poi", "2=5,5", "--poi", "4=6,6"});
    // A single run deletes slot 4 and then reads it. Slot 2's 5,5 reads back as 0.0000005.
    const RunResult r = zr45(sim->port(), {"poi-delete", "4", "poi-download", "2", "4"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(poi_lines(r), (Lines{"POI#4 deleted successfully.", "POI#2(0.0000005,0.0000005).",
                                   "POI#4 download or null failed."}));
}

TEST_F(PoiE2E, UploadWithNoSlotNamedWritesAllFourAsTheWindowStarts)
{
    auto sim = start({"--poi", "2=10,20"});
    // poi-upload with no operands writes zeros into slots 1 to 4, so slot 2's 10,20 reads back as
    // zeros.
    const RunResult r = zr45(sim->port(), {"poi-upload", "poi-download"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    Lines expected;
    for (int n = 1; n <= 4; ++n)
        expected.push_back("POI#" + std::to_string(n) + "(0.0000000,0.0000000) uploaded successfully.");
    for (int n = 1; n <= 4; ++n)
        expected.push_back("POI#" + std::to_string(n) + "(0.0000000,0.0000000).");
    EXPECT_EQ(poi_lines(r), expected);
}

TEST_F(PoiE2E, UsageErrorsSendNothing)
{
    auto sim = start();
    // Slots 5 and 0 are out of range, x is not a number, an edit needs SLOT= before it, and a slot
    // may be named only once.
    for (const Lines& args : {Lines{"poi-download", "5"}, Lines{"poi-delete", "1", "0"}, Lines{"poi-delete", "x"},
                              Lines{"poi-upload", "12.5,3"}, Lines{"poi-upload", "5=1,1"},
                              Lines{"poi-upload", "1=1,1", "1=2,2"}, Lines{"poi-upload", "=1,1"}}) {
        const RunResult r = zr45(sim->port(), args);
        EXPECT_EQ(r.status, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "") << ::testing::PrintToString(args);
    }
    // An empty trace shows that no request reached the simulator, not even the connection's.
    EXPECT_EQ(std::filesystem::file_size(dir + "/trace.txt"), 0u);
}

}  // namespace
}  // namespace zr45::e2e
