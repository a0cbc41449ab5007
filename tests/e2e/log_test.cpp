// zr45 log-info, download-log, clear-log, sbp-header-request, load and csv
// against zr45sim on a pseudo-terminal.
#include "harness.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// Lines from the first one that equals from, up to (not including) the
// program's last line "Device disconnected.".
Lines between(const RunResult& r, const std::string& from)
{
    // Finds the first line equal to from; when none matches, b is the end and the result is empty.
    // The closing "Device disconnected." is dropped only when the range is not empty and the last
    // line is that text. For example, {"x", "Done", "Device disconnected."} with from "Done" gives
    // {"Done"}.
    const Lines all = r.out_lines();
    auto b = std::find(all.begin(), all.end(), from);
    auto e = all.end();
    if (e != b && all.back() == "Device disconnected.")
        --e;
    return Lines(b, e);
}

// A temporary working directory and a simulator whose log is dumped there.
class LogE2E : public InTempDir<::testing::Test> {
protected:
    // Every simulator gets the caller's arguments first, then these. It dumps its log to
    // device.bin and traces requests to trace.txt in the test folder, so tests can compare a
    // download with the dump and count requests with trace_of.
    std::unique_ptr<Simulator> start(std::vector<std::string> args)
    {
        args.insert(args.end(), {"--dump-log", path("device.bin"), "--trace", path("trace.txt"), "--clear-ms", "300"});
        return std::make_unique<Simulator>(args);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    // --port and --dir go in front, so the caller's arguments can chain several commands in one
    // run against this simulator, with files in the test folder.
    RunResult zr45(const std::string& port, std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--port", port, "--dir", dir});
        return run_zr45(args);
    }
    // The request lines of the trace that start with the given hex id.
    Lines trace_of(const std::string& id) { return trace_lines(path("trace.txt"), id); }
};

// The size check expects 64 header bytes before 1200 records of 32 bytes: 64 + 38400 = 38464
// bytes. Everything after byte 64 must equal the dump.
TEST_F(LogE2E, DownloadWithHeaderIsByteForByteTheDeviceLog)
{
    auto sim = start({"--firmware", "V1.2"});
    const RunResult r = zr45(sim->port(), {"download-log", "a.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const std::string bytes = read_bytes(path("a.sbp"));
    ASSERT_EQ(bytes.size(), 64u + 1200 * 32);
    EXPECT_EQ(bytes.substr(64), read_bytes(path("device.bin")));
    // The frame of "RIDER,000004711,1,V1.2": 22 text bytes.
    EXPECT_EQ(bytes.substr(0, 7), std::string("\x1F\x00\xA0\xA2\x00\x17\xFD", 7));
    // The text fills offsets 7 to 28. Offsets 29 and 30 are not checked, and the two bytes at
    // offset 31 are compared as given.
    EXPECT_EQ(bytes.substr(7, 22), "RIDER,000004711,1,V1.2");
    EXPECT_EQ(bytes.substr(31, 2), "\xB0\xB3");
    EXPECT_EQ(between(r, ".........").front(), ".........");
    // After the download, zr45 loads the file it wrote. The last line is compared with itself
    // because its checksum varies; the next check tests only its start. 38400 is 1200 × 32, the
    // records without the 64-byte header.
    EXPECT_EQ(between(r, "SBP Log downloaded"),
              (Lines{"SBP Log downloaded", "Loading SBP file a.sbp ...", "Parsing SBP records...", "SBP file loaded",
                     between(r, "SBP Log downloaded").back()}));
    EXPECT_EQ(between(r, "SBP Log downloaded").back().rfind("Total SBP file size=38400, points=1200,cks=", 0), 0u);
    EXPECT_EQ(r.err, "");
}

// With --no-header the file is exactly the dump: 300 × 32 = 9600 bytes.
TEST_F(LogE2E, DownloadWithoutHeaderHoldsOnlyTheRecords)
{
    auto sim = start({"--points", "300"});
    const RunResult r = zr45(sim->port(), {"download-log", "--no-header", "b.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(read_bytes(path("b.sbp")), read_bytes(path("device.bin")));
    EXPECT_EQ(read_bytes(path("b.sbp")).size(), 300u * 32);
}

TEST_F(LogE2E, WrappedLogIsFetchedUpToTheEndThenFromTheStart)
{
    // 5000 bytes before the end of the area, 164 records and 8 bytes of one
    // being written: 5256 bytes logged.
    auto sim = start({"--log-start", "0x40EC78", "--points", "164", "--log-tail", "8"});
    const RunResult r = zr45(sim->port(), {"download-log", "--no-header", "w.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Counts the DLG line and the lines after it up to "Device disconnected.".
    EXPECT_EQ(between(r, "DLG addr=00010000h,size=00400000h,cyc_start=0040ec78h,cyc_blank=00010100h").size(), 8u);
    // Two read requests: first the part from the wrap point to the area's end, then the rest from
    // the area's start.
    EXPECT_EQ(trace_of("04"), (Lines{"04 78 EC 40 00 88 13", "04 00 00 01 00 F8 00"}));
    EXPECT_EQ(read_bytes(path("w.sbp")), read_bytes(path("device.bin")));
    // 164 × 32 = 5248 bytes, which is the 5256 bytes logged minus the 8 bytes of the record still
    // being written.
    EXPECT_EQ(read_bytes(path("w.sbp")).size(), 164u * 32);
}

// An empty log is reported on standard error, yet the exit status is 0. No file is made and no 04
// request is sent.
TEST_F(LogE2E, EmptyLogCreatesNoFile)
{
    auto sim = start({"--points", "0"});
    const RunResult r = zr45(sim->port(), {"download-log", "e.sbp"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "No log data!\n");
    EXPECT_FALSE(std::filesystem::exists(path("e.sbp")));
    EXPECT_TRUE(trace_of("04").empty());
}

// Without --yes the overwrite question is answered No. The run exits 1 before any 04 request, and
// the existing file keeps its bytes.
TEST_F(LogE2E, OverwriteAnsweredNoKeepsTheFile)
{
    auto sim = start({});
    std::ofstream(path("o.sbp")) << "mine";
    const RunResult r = zr45(sim->port(), {"download-log", "o.sbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("o.sbp kept: not overwritten\n"), std::string::npos) << r.out;
    EXPECT_EQ(r.err, "o.sbp exists!\r\nOverwrite? -> No\n");
    EXPECT_EQ(read_bytes(path("o.sbp")), "mine");
    EXPECT_TRUE(trace_of("04").empty());
}

// The third read goes unanswered. There is one retry line, and the request asked again is counted
// among the six traced 04 requests. The file still equals the dump.
TEST_F(LogE2E, ALostAnswerIsRecoveredAndTheFileIsExact)
{
    auto sim = start({"--lose-read", "3"});
    const RunResult r = zr45(sim->port(), {"download-log", "--no-header", "l.sbp"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    const Lines out = r.out_lines();
    EXPECT_EQ(std::count(out.begin(), out.end(), "Timeout:No ack,retry..0"), 1);
    EXPECT_EQ(read_bytes(path("l.sbp")), read_bytes(path("device.bin")));
    EXPECT_EQ(trace_of("04").size(), 6u);
}

// Four lost answers in a row end the download with exit 1. The file kept holds the 64-byte header
// plus the 8192 record bytes received before the losses. Since the download failed, --auto-clear
// sends no 05 04.
TEST_F(LogE2E, FourLostAnswersFailAndNoAutoClearFollows)
{
    auto sim = start({"--lose-read", "2:4"});
    const RunResult r = zr45(sim->port(), {"download-log", "--auto-clear", "f.sbp"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(between(r, "Timeout:No ack,retry..0"),
              (Lines{"Timeout:No ack,retry..0", "Timeout:No ack,retry..0", "Timeout:No ack,retry..0",
                     "Timeout:No ack,retry..0", "Failed to download log data!",
                     "Incomplete log file kept: f.sbp (8256 bytes)"}));
    EXPECT_EQ(r.err, "Download failed!\n");
    EXPECT_EQ(read_bytes(path("f.sbp")).size(), 64u + 8192);
    EXPECT_TRUE(trace_of("05 04").empty());
}

// Status 1 rather than -1 shows that run_program's time-out did not fire, so the unplug did not
// leave zr45 hanging.
TEST_F(LogE2E, UnpluggingMidwayEndsInAClearFailure)
{
    auto sim = start({"--unplug-at-read", "2"});
    const RunResult r = zr45(sim->port(), {"download-log", "--auto-clear", "u.sbp"});
    EXPECT_EQ(r.status, 1) << "a hang shows as -1";
    const Lines out = r.out_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), "Failed to download log data!"), out.end()) << r.out;
    EXPECT_EQ(r.err, "Download failed!\n");
    EXPECT_EQ(read_bytes(path("u.sbp")).size(), 64u + 8192);
}

// After the clear, log-info shows cyc_start equal to cyc_blank, so no bytes lie between them.
// Exactly one 05 04 request is traced.
TEST_F(LogE2E, AutoClearFollowsASuccessfulDownload)
{
    auto sim = start({"--points", "10"});
    const RunResult r = zr45(sim->port(), {"download-log", "--auto-clear", "c.sbp", "log-info"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(between(r, "Clearing log data..."),
              (Lines{"Clearing log data...", "Log data cleared successfully",
                     "DLG addr=00010000h,size=00400000h,cyc_start=00010140h,cyc_blank=00010140h"}));
    EXPECT_EQ(trace_of("05 04"), Lines{"05 04"});
}

// Without --yes the clear is declined and no 05 0B goes out. With --yes the clear runs, and the
// download-log after it finds no data. Both stderr lines then appear in order.
TEST_F(LogE2E, ClearAsksAndReports)
{
    auto sim = start({});
    const RunResult no = zr45(sim->port(), {"clear-log"});
    EXPECT_EQ(no.status, 0);
    EXPECT_EQ(no.err, " Clear log data? -> No\n");
    EXPECT_TRUE(trace_of("05 0B").empty());

    const RunResult yes = zr45(sim->port(), {"--yes", "clear-log", "download-log", "x.sbp"});
    EXPECT_EQ(yes.status, 0) << yes.out;
    EXPECT_EQ(yes.err, " Clear log data? -> Yes\nNo log data!\n");
    EXPECT_EQ(between(yes, "Clearing log data...").front(), "Clearing log data...");
    EXPECT_EQ(between(yes, "Clearing log data...")[1], "Log data cleared successfully");
    EXPECT_EQ(trace_of("05 0B"), Lines{"05 0B"});
}

// The clear request gets no answer, so the run ends with exit 1 after "Timeout:No ack!".
TEST_F(LogE2E, ClearWithoutAcknowledgementFails)
{
    auto sim = start({"--no-answer", "05:0B"});
    const RunResult r = zr45(sim->port(), {"--yes", "clear-log"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(between(r, "Clearing log data..."), (Lines{"Clearing log data...", "Timeout:No ack!"}));
}

TEST_F(LogE2E, LogInfoAndHeaderRequest)
{
    auto sim = start({"--log-area", "0x20000:0x100000", "--points", "2"});
    const RunResult r = zr45(sim->port(), {"log-info", "sbp-header-request"});
    EXPECT_EQ(r.status, 0);
    // cyc_blank - cyc_start = 0x20040 - 0x20000 = 0x40 = 64 bytes, which is the 2 records of 32
    // bytes.
    EXPECT_EQ(between(r, "DLG addr=00020000h,size=00100000h,cyc_start=00020000h,cyc_blank=00020040h").size(), 1u);
    EXPECT_EQ(r.err, "SBP 64 bytes header received!\n");

    // With both requests unanswered, log-info fails with exit 1.
    auto silent = start({"--no-answer", "4C", "--no-answer", "4B"});
    const RunResult f = zr45(silent->port(), {"log-info"});
    EXPECT_EQ(f.status, 1);
    EXPECT_EQ(between(f, "Read Log Info failed !").size(), 1u);
}

// load and csv are given no --port, so no device is opened and there is no "Device disconnected."
// line. The fourth output line varies and is compared with itself.
TEST_F(LogE2E, LoadAndCsvWithoutADevice)
{
    auto sim = start({"--points", "3"});
    ASSERT_EQ(zr45(sim->port(), {"download-log", "--no-header", "d.sbp"}).status, 0);
    const RunResult r = run_zr45({"--dir", dir, "load", "d.sbp", "csv", "d.csv"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out_lines(), (Lines{"Loading SBP file d.sbp ...", "Parsing SBP records...", "SBP file loaded",
                                    r.out_lines()[3], "d.csv", " CSV file created."}));
    const std::string csv = read_bytes(path("d.csv"));
    // Four newlines are the heading plus 3 rows. The third row starts with its number after a
    // CRLF.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 4);
    EXPECT_EQ(csv.rfind("\"SBP-W2\",\"HDOP\"", 0), 0u);
    EXPECT_NE(csv.find("\r\n\"3\",\""), std::string::npos);

    // When the input is missing, load fails, and the csv after it writes nothing.
    const RunResult missing = run_zr45({"--dir", dir, "load", "none.sbp", "csv", "n.csv"});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "Load SBP failed!\n");
    EXPECT_FALSE(std::filesystem::exists(path("n.csv")));
}

// Each of these argument lists is refused with exit 2. No --port is given, so none of them reaches
// a device.
TEST_F(LogE2E, UsageErrorsSendNothing)
{
    for (const Lines& args : {Lines{"download-log", "a", "b"}, Lines{"download-log", "--bogus"}, Lines{"load"},
                              Lines{"csv", "a", "b"}, Lines{"log-info", "x"}}) {
        const RunResult r = run_zr45(args);
        EXPECT_EQ(r.status, 2) << args[0];
    }
}

}  // namespace
}  // namespace zr45::e2e
