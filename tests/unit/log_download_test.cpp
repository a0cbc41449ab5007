// The log information, the download, the clears and the header request on
// the in-process device.
#include "connection/connection.h"
#include "fixture.h"
#include "link/memory_read.h"
#include "log/download.h"
#include "model/browser.h"
#include "model/sbp_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;
using sim::request_key;

// Reads a whole file as bytes; a missing file gives "".
std::string file_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Tests on the in-process device from DeviceTest, which is reached through model(). Each test's
// log file lives in its own scratch directory.
class LogDownloadTest : public DeviceTest {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so the device and session exist before the file name is
        // chosen.
        DeviceTest::SetUp();
        file = (dir / "log.sbp").string();
    }
    sim::SimLog& sim_log() { return model().state.log; }
    // The device's logged bytes, oldest first, whole records only.
    std::string device_records()
    {
        // ensure is called with the model's point count before the records are taken, so the
        // comparison uses the count the device was given.
        sim_log().ensure(model().state.log_points);
        const std::vector<uint8_t> v = sim_log().logged_records();
        return std::string(v.begin(), v.end());
    }
    // (address, length) of every memory read the device received.
    std::vector<std::pair<uint32_t, uint32_t>> reads()
    {
        std::vector<std::pair<uint32_t, uint32_t>> v;
        // A recorded request whose first byte is 0x04 is a memory read. Its 32-bit little-endian
        // address sits at offset 1 and its 16-bit little-endian length at offset 5.
        for (const auto& p : model().requests)
            if (p[0] == 0x04)
                v.push_back({get_u32le(p.data() + 1), get_u16le(p.data() + 5)});
        return v;
    }
    // Lines from the first one that equals from.
    Lines lines_from(const std::string& from)
    {
        // If from never appears, find returns end and the result is empty, so a following
        // EXPECT_EQ shows the whole mismatch.
        const auto it = std::find(lines().begin(), lines().end(), from);
        return Lines(it, lines().end());
    }
    // Connects (which proposes a file name of its own), then names the file.
    void connect()
    {
        // Connecting sets Edit_Filename to a proposed name, so the scratch path must be written
        // after it.
        connect_ok();
        s.form.Edit_Filename = file;
    }
    // Keys are either a single command byte or request_key of two bytes.
    int count_of(int key) { return model().request_count[key]; }

    // scratch is declared before dir because dir binds to scratch.path, which must already exist.
    testing::ScratchDir scratch{"zr45_dl_"};
    const std::filesystem::path& dir = scratch.path;
    std::string file;
};

TEST_F(LogDownloadTest, LogInfoReplacesAndShowsTheArea)
{
    connect();
    // Zero means success. The DLG line shows the area in hex, and cyc_blank is stored in the
    // session.
    EXPECT_EQ(read_log_info(s), 0);
    EXPECT_EQ(lines().back(), "DLG addr=00010000h,size=00400000h,cyc_start=00010000h,cyc_blank=00019600h");
    EXPECT_EQ(s.device.log_area.cyc_blank, 0x19600u);
}

TEST_F(LogDownloadTest, LogInfoWithoutAnswerKeepsTheArea)
{
    // With 0x4B unanswered, read_log_info returns 5 and the stored area keeps its earlier value.
    model().faults.no_answer.insert(0x4B);
    connect();
    s.device.log_area.cyc_blank = 0x12345;
    EXPECT_EQ(read_log_info(s), 5);
    EXPECT_EQ(lines().back(), "Read Log Info failed !");
    EXPECT_EQ(s.device.log_area.cyc_blank, 0x12345u);
}

TEST_F(LogDownloadTest, NoPortGivesTheBoxes)
{
    // Without a connection every command returns 1 and shows its own box. ask_and_clear_log fails
    // before it asks anything.
    EXPECT_EQ(read_log_info(s), 1);
    EXPECT_EQ(download_log(s), 1);
    EXPECT_EQ(ask_and_clear_log(s), 1);
    EXPECT_EQ(clear_log(s, ClearMode::Quick), 1);
    EXPECT_EQ(request_sbp_header(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Com port not open Error!", "Com port error!", "Com port error!",
                               "COM port access error", "Com port not open Error!"}));
    EXPECT_TRUE(ui.questions.empty());
}

TEST_F(LogDownloadTest, DownloadWithHeaderIsTheHeaderThenTheDeviceRecords)
{
    connect();
    bool pumped_while_disabled = false;
    // The pump hook records whether it ever ran while the form was disabled, which shows the
    // window is locked during the transfer and still kept responsive.
    s.device.channel.message_pump = [&] { pumped_while_disabled |= !s.form.window_enabled; };
    ASSERT_EQ(download_log(s), 0) << ::testing::PrintToString(lines());
    EXPECT_TRUE(pumped_while_disabled);
    const std::string bytes = file_bytes(file);
    // 64 header bytes plus 1200 records of 32 bytes each.
    ASSERT_EQ(bytes.size(), 64u + 1200 * 32);
    const SbpHeader h = build_sbp_header(s.device.identity, s.device.settings);
    EXPECT_EQ(bytes.substr(0, 64), std::string(h.bytes.begin(), h.bytes.end()));
    EXPECT_EQ(bytes.substr(64), device_records());
    // The header carries the identity text at bytes 7 to 23.
    EXPECT_EQ(bytes.substr(7, 17), "RIDER,000004711,1");
    // The logged span is cyc_blank - cyc_start = 0x19600 - 0x10000 = 0x9600 = 38400 bytes, which
    // is 1200 points.
    EXPECT_EQ(lines_from("DLG addr=00010000h,size=00400000h,cyc_start=00010000h,cyc_blank=00019600h"),
              (Lines{"DLG addr=00010000h,size=00400000h,cyc_start=00010000h,cyc_blank=00019600h", ".........",
                     "Downloadng SBP log to file " + file + " ...", "SBP Log downloaded",
                     "Loading SBP file " + file + " ...", "Parsing SBP records...", "SBP file loaded",
                     "Total SBP file size=38400, points=1200,cks=" +
                         std::to_string(s.browser.byte_sum())}));
    // 38400 bytes in 8192-byte chunks from 0x10000: four full reads stepping by 0x2000 (32768
    // bytes), then 38400 - 32768 = 5632.
    EXPECT_EQ(reads(), (std::vector<std::pair<uint32_t, uint32_t>>{
                           {0x10000, 8192}, {0x12000, 8192}, {0x14000, 8192}, {0x16000, 8192}, {0x18000, 5632}}));
    // The point count comes from the downloaded bytes: 38400 / 32 = 1200.
    EXPECT_EQ(s.device.status.log_points, 1200);
    // One row more than the 1200 points.
    EXPECT_EQ(s.browser.rows(), 1201u);
    EXPECT_EQ(s.browser.cell(1, 4), "2024-06-15 06:30:00");
    EXPECT_EQ(s.form.Edit_StringGrid, file);
    EXPECT_TRUE(s.form.window_enabled);
    EXPECT_FALSE(ui.busy);
    // Progress starts at zero and after each chunk shows the running byte total against 38400.
    EXPECT_EQ(ui.progress, (std::vector<std::pair<long, long>>{
                               {0, 38400}, {8192, 38400}, {16384, 38400}, {24576, 38400}, {32768, 38400},
                               {38400, 38400}}));
    EXPECT_TRUE(ui.boxes.empty());
    // Auto clear is off, so no clear request follows.
    EXPECT_EQ(count_of(request_key(0x05, 0x04)), 0);
}

TEST_F(LogDownloadTest, DownloadWithoutHeaderHoldsOnlyRecords)
{
    // Without the header box the file is exactly the device records.
    s.form.CheckBox_sbp_header = false;
    connect();
    ASSERT_EQ(download_log(s), 0);
    EXPECT_EQ(file_bytes(file), device_records());
}

// One log-area layout with the reads it must cause. tail is fed to the device's tail_bytes.
struct AreaCase {
    const char* legend;
    uint32_t dlg_addr, size, first_record;
    int32_t points;
    uint32_t tail;
    std::vector<std::pair<uint32_t, uint32_t>> reads;
};

class DownloadArea : public LogDownloadTest, public ::testing::WithParamInterface<AreaCase> {};

TEST_P(DownloadArea, ReadsInChunksCutAtTheAreaEnd)
{
    const AreaCase& c = GetParam();
    // The simulated device gets the area before connecting, so the log info read at download time
    // reports it.
    sim_log().dlg_addr = c.dlg_addr;
    sim_log().size = c.size;
    sim_log().first_record = c.first_record;
    sim_log().tail_bytes = c.tail;
    model().state.log_points = c.points;
    s.form.CheckBox_sbp_header = false;
    connect();
    ASSERT_EQ(download_log(s), 0) << c.legend << ::testing::PrintToString(lines());
    EXPECT_EQ(reads(), c.reads) << c.legend;
    EXPECT_EQ(file_bytes(file), device_records()) << c.legend;
    EXPECT_EQ(s.device.status.log_points, c.points) << c.legend;
}

// In the wrapped case 164 points × 32 = 5248 bytes: 5000 to the end at 0x410000, then 248 from the
// area start. For the chunk-exact case, 300 × 32 = 9600 = 8192 + 1408, with no empty read at the
// end. In the last case the area ends at 0x220000, and 10 × 32 = 320 = 64 + 256 wraps to 0x200000.
INSTANTIATE_TEST_SUITE_P(
    Cases, DownloadArea,
    ::testing::Values(
        AreaCase{"one point", 0x10000, 0x400000, 0x10000, 1, 0, {{0x10000, 32}}},
        AreaCase{"wrapped: 5000 bytes to the end, then 248 at the start",
                 0x10000, 0x400000, 0x410000 - 5000, 164, 8, {{0x410000 - 5000, 5000}, {0x10000, 248}}},
        AreaCase{"a chunk ending exactly at the end", 0x10000, 0x400000, 0x410000 - 8192, 300, 0,
                 {{0x410000 - 8192, 8192}, {0x10000, 1408}}},
        AreaCase{"an area elsewhere wraps to its own start", 0x200000, 0x20000, 0x220000 - 64, 10, 0,
                 {{0x220000 - 64, 64}, {0x200000, 256}}}));

TEST_F(LogDownloadTest, NoLogDataCreatesNoFile)
{
    // With no points logged, the download shows a box and returns 0. It creates no file and sends
    // no memory reads.
    model().state.log_points = 0;
    connect();
    EXPECT_EQ(download_log(s), 0);
    EXPECT_EQ(ui.boxes, Lines{"No log data!"});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(count_of(0x04), 0);
}

TEST_F(LogDownloadTest, OverwriteAnsweredNoLeavesTheFileAndAsksNothingOfTheDevice)
{
    // An existing file; no answers are queued, so the overwrite question is answered no.
    std::ofstream(file) << "old";
    connect();
    EXPECT_EQ(download_log(s), 1);  // what follows must not take the old file for the log
    EXPECT_EQ(ui.questions, Lines{file + " exists!\r\nOverwrite?"});
    // The refusal is logged and no memory read is sent.
    EXPECT_EQ(lines().back(), file + " kept: not overwritten");
    EXPECT_EQ(file_bytes(file), "old");
    EXPECT_EQ(count_of(0x04), 0);
}

TEST_F(LogDownloadTest, OverwriteAnsweredYesReplacesTheFile)
{
    std::ofstream(file) << "old";
    // The queued yes answers the overwrite question.
    ui.answers = {true};
    s.form.CheckBox_sbp_header = false;
    connect();
    EXPECT_EQ(download_log(s), 0);
    EXPECT_EQ(file_bytes(file), device_records());
}

TEST_F(LogDownloadTest, ALostAnswerIsRecoveredByARetry)
{
    // The answer to the second read is lost once.
    sim_log().faults.lose_first = 2;
    sim_log().faults.lose_count = 1;
    s.form.CheckBox_sbp_header = false;
    connect();
    ASSERT_EQ(download_log(s), 0);
    // One retry line is logged, and the download still completes with the exact records.
    EXPECT_EQ(std::count(lines().begin(), lines().end(), "Timeout:No ack,retry..0"), 1);
    EXPECT_EQ(file_bytes(file), device_records());
    // Five chunk reads plus the one repeat, and the repeat asks for the same chunk again (reads[1]
    // equals reads[2]).
    EXPECT_EQ(reads().size(), 6u);
    EXPECT_EQ(reads()[1], reads()[2]);
}

TEST_F(LogDownloadTest, FourLostAnswersFailKeepThePartialFileAndSkipTheAutoClear)
{
    // Four lost answers in a row exhaust the retries on the second chunk.
    sim_log().faults.lose_first = 2;
    sim_log().faults.lose_count = 4;
    s.form.CheckBox_sbp_header = false;
    s.form.CheckBox_auto_log_clear_after_download = true;
    // Three records with a marked latitude are loaded into the browser first, so the test can tell
    // whether any of them remain after the failed download.
    SbpRecord old;
    old.lat = 99;
    std::vector<uint8_t> old_bytes(32 * 3);
    for (int i = 0; i < 3; ++i)
        encode_sbp_record(old, old_bytes.data() + 32 * i);
    s.browser.reset(3);
    s.browser.fill(old_bytes.data(), 3);
    connect();
    EXPECT_EQ(download_log(s), 1);
    // Four retry lines, then the failure. Only the first chunk of 8192 bytes is kept in the file.
    EXPECT_EQ(lines_from("Timeout:No ack,retry..0"),
              (Lines{"Timeout:No ack,retry..0", "Timeout:No ack,retry..0", "Timeout:No ack,retry..0",
                     "Timeout:No ack,retry..0", "Failed to download log data!",
                     "Incomplete log file kept: " + file + " (8192 bytes)"}));
    EXPECT_EQ(ui.boxes, Lines{"Download failed!"});
    EXPECT_EQ(file_bytes(file), device_records().substr(0, 8192));
    // A failed download skips the auto clear even though it is enabled.
    EXPECT_EQ(count_of(request_key(0x05, 0x04)), 0);
    EXPECT_TRUE(s.form.window_enabled);
    // The browser is reset for the expected points, and the earlier load's
    // records do not show through.
    EXPECT_EQ(s.browser.rows(), 1201u);
    EXPECT_EQ(s.browser.cell(1, kLatColumn), "");
    EXPECT_EQ(s.form.Edit_StringGrid, "");
}

TEST_F(LogDownloadTest, AWrongLengthAnswerIsAskedAgainWithoutUsingAttempts)
{
    // Five answers of wrong length, starting with the first read.
    sim_log().faults.wrong_first = 1;
    sim_log().faults.wrong_count = 5;
    s.form.CheckBox_sbp_header = false;
    connect();
    ASSERT_EQ(download_log(s), 0);
    // A wrong-length answer is asked again without a retry line, so it does not use up a retry
    // attempt.
    EXPECT_EQ(std::count(lines().begin(), lines().end(), "Timeout:No ack,retry..0"), 0);
    EXPECT_EQ(file_bytes(file), device_records());
    // Five chunks plus five re-asks.
    EXPECT_EQ(reads().size(), 5u + 5u);
}

TEST_F(LogDownloadTest, WrongLengthAnswersWithoutEndStopTheDownload)
{
    sim_log().faults.wrong_first = 2;
    // From the second read on, every answer has the wrong length.
    sim_log().faults.wrong_count = 1000;
    s.form.CheckBox_sbp_header = false;
    connect();
    EXPECT_EQ(download_log(s), 1);
    // The first chunk is read, then the second is asked kWrongLengthLimit times before the
    // download stops.
    EXPECT_EQ(reads().size(), 1u + kWrongLengthLimit);
    EXPECT_EQ(lines_from("Wrong data length from the device!"),
              (Lines{"Wrong data length from the device!", "Failed to download log data!",
                     "Incomplete log file kept: " + file + " (8192 bytes)"}));
    EXPECT_EQ(ui.boxes, Lines{"Download failed!"});
    EXPECT_EQ(file_bytes(file).size(), 8192u);
}

TEST_F(LogDownloadTest, UnpluggingMidwayFailsCleanly)
{
    // The device unplugs on its third memory read.
    model().faults.unplug_key = 0x04;
    model().faults.unplug_at = 3;
    s.form.CheckBox_sbp_header = false;
    connect();
    const int64_t start_ms = now_ms();
    EXPECT_EQ(download_log(s), 1);
    // A device that is gone is not asked again: no retries, no time-outs.
    EXPECT_EQ(lines_from("Device gone: port /dev/sim hung up (unplugged?)"),
              (Lines{"Device gone: port /dev/sim hung up (unplugged?)", "Failed to download log data!",
                     "Incomplete log file kept: " + file + " (16384 bytes)"}));
    EXPECT_EQ(ui.boxes, Lines{"Download failed!"});
    // The two answered chunks, 2 × 8192 = 16384 bytes, are kept.
    EXPECT_EQ(file_bytes(file), device_records().substr(0, 2 * 8192));
    // After the download, drop_lost_connection notices the lost port, logs the disconnect and
    // resets the connect button.
    EXPECT_TRUE(drop_lost_connection(s));
    EXPECT_EQ(lines().back(), "Device disconnected.");
    EXPECT_FALSE(s.device.connected);
    EXPECT_FALSE(channel_is_open(s.device.channel));
    EXPECT_EQ(s.form.BitBtn_connect, "Connect");
    // Two reads answered, then no time-out waited out (one is over 2 s).
    EXPECT_LT(now_ms() - start_ms, 1000);
}

TEST_F(LogDownloadTest, UnpluggingMidwayOverAnOldFileLeavesItAsItWasAndKeepsNoPart)
{
    // An old file is overwritten with yes, and the download then fails midway.
    std::ofstream(file) << "old";
    ui.answers = {true};
    model().faults.unplug_key = 0x04;
    model().faults.unplug_at = 3;
    s.form.CheckBox_sbp_header = false;
    connect();
    EXPECT_EQ(download_log(s), 1);
    EXPECT_EQ(lines_from("Failed to download log data!"),
              (Lines{"Failed to download log data!", "Incomplete log file not kept: " + file + " is as it was"}));
    // The old content is still there, so the failed download left the file itself untouched, and
    // no part is kept.
    EXPECT_EQ(file_bytes(file), "old");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);  // no temporary left
}

TEST_F(LogDownloadTest, FailedLogInfoStopsTheDownloadInsteadOfUsingOldAddresses)
{
    // Log info goes unanswered while an earlier area is still stored; the download must stop and
    // not read from that stale area.
    model().faults.no_answer.insert(0x4B);
    connect();
    s.device.log_area = LogArea{0x10000, 0x400000, 0x10000, 0x10400};  // an earlier answer
    EXPECT_EQ(download_log(s), 1);
    EXPECT_EQ(lines().back(), "Read Log Info failed !");
    EXPECT_EQ(ui.boxes, Lines{"Read Log Info failed, download stopped!"});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(count_of(0x04), 0);
}

struct InsaneArea {
    const char* legend;
    LogArea area;
};

class InvalidLogArea : public LogDownloadTest, public ::testing::WithParamInterface<InsaneArea> {};

TEST_P(InvalidLogArea, IsRefused)
{
    const LogArea a = GetParam().area;
    // ensure runs before the area is overwritten with the bad values below.
    sim_log().ensure(model().state.log_points);
    sim_log().dlg_addr = a.dlg_addr;
    sim_log().size = a.size;
    sim_log().cyc_start = a.cyc_start;
    sim_log().cyc_blank = a.cyc_blank;
    connect();
    // An unusable area is refused before any file is created or any memory is read.
    EXPECT_EQ(download_log(s), 1) << GetParam().legend;
    EXPECT_EQ(lines().back(), "Log area out of range!");
    EXPECT_EQ(ui.boxes, Lines{"The device reported an invalid log area, download stopped!"});
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(count_of(0x04), 0);
}

// Cases: cyc_start at dlg_addr + size (0x11000); cyc_blank below the area (0x8000 < 0x10000); size
// 0; and 0xFFFF0000 + 0x20000, which is past the 32-bit range.
INSTANTIATE_TEST_SUITE_P(Cases, InvalidLogArea,
                         ::testing::Values(InsaneArea{"start beyond the end", {0x10000, 0x1000, 0x11000, 0x10000}},
                                           InsaneArea{"blank before the area", {0x10000, 0x1000, 0x10000, 0x8000}},
                                           InsaneArea{"empty area", {0x10000, 0, 0x10000, 0x10000}},
                                           InsaneArea{"area past 4 GiB", {0xFFFF0000, 0x20000, 0xFFFF0000,
                                                                          0xFFFF0100}}));

TEST(LogArea, LoggedBytesAcrossTheEnd)
{
    // The wrapped case is (0x410000 - (0x410000 - 5000)) + 256 = 5256. Equal start and blank means
    // nothing is logged.
    EXPECT_EQ(logged_bytes({0x10000, 0x400000, 0x410000 - 5000, 0x10000 + 256}), 5256u);
    EXPECT_EQ(logged_bytes({0x10000, 0x400000, 0x10000, 0x10020}), 32u);
    EXPECT_EQ(logged_bytes({0x10000, 0x400000, 0x12345, 0x12345}), 0u);
    // A default-constructed area is accepted, and so is a blank that sits exactly at the area end.
    EXPECT_TRUE(log_area_sane(LogArea{}));
    EXPECT_TRUE(log_area_sane({0x10000, 0x400000, 0x40FFE0, 0x410000}));
}

TEST_F(LogDownloadTest, AutoClearFollowsASuccessfulDownload)
{
    s.form.CheckBox_auto_log_clear_after_download = true;
    // Clearing takes half a second on the device.
    sim_log().clear_us = 500'000;
    connect();
    EXPECT_EQ(download_log(s), 0);
    // Auto clear sends request_key(0x05, 0x04) once, then zeroes the point count and the points
    // field.
    EXPECT_EQ(count_of(request_key(0x05, 0x04)), 1);
    EXPECT_EQ(lines_from("Clearing log data..."), (Lines{"Clearing log data...", "Log data cleared successfully"}));
    EXPECT_EQ(s.device.status.log_points, 0);
    EXPECT_EQ(s.form.Edit_pointslogged, "0(0%)");
    EXPECT_EQ(sim_log().logged_bytes(), 0u);
}

TEST_F(LogDownloadTest, FullClearAsksFirst)
{
    connect();
    const size_t before = model().requests.size();
    // With no queued answer the question is declined; no request is sent and the records stay.
    EXPECT_EQ(ask_and_clear_log(s), 0);
    EXPECT_EQ(ui.questions, Lines{" Clear log data?"});
    EXPECT_EQ(model().requests.size(), before);
    EXPECT_EQ(device_records().size(), 1200u * 32);

    ui.answers = {true};
    EXPECT_EQ(ask_and_clear_log(s), 0);
    EXPECT_EQ(lines_from("Clearing log data..."), (Lines{"Clearing log data...", "Log data cleared successfully"}));
    // After a yes, the clear goes out as request_key(0x05, 0x0B), and progress ends at 100 of 100.
    EXPECT_EQ(count_of(request_key(0x05, 0x0B)), 1);
    EXPECT_EQ(sim_log().logged_bytes(), 0u);
    EXPECT_EQ(s.device.status.log_points, 0);
    EXPECT_TRUE(s.form.Button_clearlog_enabled);
    EXPECT_EQ(ui.progress.back(), (std::pair<long, long>{100, 100}));
}

TEST_F(LogDownloadTest, ClearCompletingAtTheTenthPollShowsNineThenTheMaximum)
{
    // Each poll waits 100 ms and then 1000 empty 1 ms polls; the clear starts
    // with a 1000 ms pause after the acknowledgement.
    sim_log().clear_us = (1000 + 9 * 1100 + 550) * 1000;
    // 1000 + 9 × 1100 + 550 = 11450 ms, which ends the clear partway through the tenth poll.
    connect();
    ui.progress.clear();
    EXPECT_EQ(clear_log(s, ClearMode::Full), 0);
    ASSERT_GE(ui.progress.size(), 3u);
    // Progress starts at zero, and nine polls have passed before the final jump to 100.
    EXPECT_EQ(ui.progress.front(), (std::pair<long, long>{0, 100}));
    EXPECT_EQ(ui.progress[ui.progress.size() - 2], (std::pair<long, long>{9, 100}));
    EXPECT_EQ(ui.progress.back(), (std::pair<long, long>{100, 100}));
}

TEST_F(LogDownloadTest, ClearWithoutAcknowledgement)
{
    // Without an acknowledgement the clear returns 3 and leaves the point count alone.
    model().faults.no_answer.insert(request_key(0x05, 0x0B));
    connect();
    s.device.status.log_points = 77;
    EXPECT_EQ(clear_log(s, ClearMode::Full), 3);
    EXPECT_EQ(lines_from("Clearing log data..."), (Lines{"Clearing log data...", "Timeout:No ack!"}));
    EXPECT_EQ(s.device.status.log_points, 77);
    EXPECT_FALSE(ui.busy);
}

TEST_F(LogDownloadTest, ClearThatNeverCompletes)
{
    // The clear takes 1000 s on the device, far longer than the polling lasts.
    sim_log().clear_us = 1000LL * 1000 * 1000;
    connect();
    s.device.status.log_points = 77;
    // After polling gives up, the clear returns 4. The last progress is 98, then progress resets
    // to 0 and the point count is unchanged.
    EXPECT_EQ(clear_log(s, ClearMode::Quick), 4);
    EXPECT_EQ(lines_from("Clearing log data..."), (Lines{"Clearing log data...", "Time out, Failed to clear data"}));
    EXPECT_EQ(ui.progress[ui.progress.size() - 2], (std::pair<long, long>{98, 100}));
    EXPECT_EQ(ui.progress.back(), (std::pair<long, long>{0, 100}));
    EXPECT_EQ(s.device.status.log_points, 77);
    EXPECT_FALSE(ui.busy);
}

TEST_F(LogDownloadTest, HeaderRequest)
{
    connect();
    // The header request returns 0 when answered. With 0x4C unanswered it returns 5, and the last
    // request sent is the single byte 0x4C.
    EXPECT_EQ(request_sbp_header(s), 0);
    model().faults.no_answer.insert(0x4C);
    EXPECT_EQ(request_sbp_header(s), 5);
    EXPECT_EQ(ui.boxes, (Lines{"SBP 64 bytes header received!", "configuration request failed!"}));
    EXPECT_EQ(model().requests.back(), std::vector<uint8_t>{0x4C});
}

}  // namespace
}  // namespace zr45::testing
