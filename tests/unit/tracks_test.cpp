// The track store's operations on the in-process device: download, erase,
// upload, tag invalidation, and the conversion with a stand-in GPSBabel.
#include "fixture.h"

#include "content/tracks.h"
#include "link/memory_read.h"
#include "model/track_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

namespace zr45::testing {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Addresses = std::vector<uint32_t>;

// Reads the whole file as bytes; a missing file gives an empty string, so a check for "" cannot
// tell an empty file from an absent one.
std::string read_file(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void write_file(const std::string& path, const std::string& bytes)
{
    // The stream is a temporary, so the bytes are flushed and the file closed before the call
    // returns; if the file cannot be opened, nothing is written.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Stands in for GPSBabel: notes its arguments and writes a small GPX, or a KML
// shaped like GPSBabel's, to the file after -F.
const char kFakeGpsbabel[] = "#!/bin/sh\n"
                             "printf '%s\\n' \"$*\" >> gpsbabel.calls\n"
                             "while [ $# -gt 0 ]; do\n"
                             "  case \"$1\" in -o) format=\"$2\"; shift;; -F) out=\"$2\"; shift;; esac\n"
                             "  shift\n"
                             "done\n"
                             "case \"$format\" in\n"
                             "  kml*) printf '<kml><Document><name>GPS device</name><Folder><name>Tracks</name>"
                             "<Placemark><name>Path</name></Placemark></Folder></Document></kml>' > \"$out\";;\n"
                             "  *) printf '<gpx/>' > \"$out\";;\n"
                             "esac\n";

// Bytes of every value in an order no generated track has.
std::string upload_pattern()
{
    // A linear congruential sequence seeded with 99 sets each byte from bits 16 to 23 of the
    // state, giving a fixed, repeatable pattern exactly one image long.
    std::string bytes(kTrackImageSize, '\0');
    uint32_t x = 99;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

// Runs in a scratch folder of its own, with the stand-in GPSBabel on the PATH
// and the local time at 14:25:30.
// The lines of a text, each without its line end.
Lines split_lines(const std::string& text)
{
    Lines lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

class TracksTest : public DeviceTest {
protected:
    void SetUp() override
    {
        old_dir_ = fs::current_path();
        // The code under test reads and writes the image and the TRK files in the current folder,
        // so each test works inside its own scratch folder.
        fs::current_path(scratch.path);
        fs::create_directory("bin");
        write_file("bin/gpsbabel", kFakeGpsbabel);
        fs::permissions("bin/gpsbabel", fs::perms::owner_all);
        // Puts the scratch bin folder on the PATH until path_ is reset in TearDown.
        path_.emplace((scratch.path / "bin").string());
        // Fixes the clock so every converted file name carries the stamp 142530, e.g.
        // TRK0_142530.NMEA.
        s.local_time = [] {
            std::tm t{};
            t.tm_year = 124;
            t.tm_mon = 4;
            t.tm_mday = 10;
            t.tm_hour = 14;
            t.tm_min = 25;
            t.tm_sec = 30;
            return t;
        };
    }
    void TearDown() override
    {
        // The PATH is restored before the working folder, the reverse of the order SetUp set them
        // up.
        path_.reset();
        fs::current_path(old_dir_);
    }

    sim::SimTracks& tracks() { return model().state.tracks; }
    std::string area()
    {
        tracks().ensure();
        // The simulated device memory as a string, so it can be compared with files and substrings
        // directly.
        return std::string(tracks().memory.begin(), tracks().memory.end());
    }
    // Track numbers here start at 0; the erase test shows each area is 0x4000 bytes, so area_of(2)
    // is bytes 0x8000 to 0xBFFF.
    std::string area_of(int track) { return area().substr(static_cast<size_t>(track) * kTrackAreaSize, kTrackAreaSize); }
    // How many requests of this id the device received.
    size_t requests_of(uint8_t id)
    {
        // The first byte of each recorded request is its id.
        return static_cast<size_t>(std::count_if(model().requests.begin(), model().requests.end(),
                                                 [id](const auto& p) { return p[0] == id; }));
    }
    // The address field of every request of this id, in order.
    Addresses addresses(uint8_t id)
    {
        Addresses v;
        for (const auto& p : model().requests)
            if (p[0] == id)
                v.push_back(get_u32le(p.data() + 1));
        return v;
    }
    // The length field of every memory write.
    std::vector<uint16_t> write_lengths()
    {
        std::vector<uint16_t> v;
        for (const auto& p : model().requests)
            if (p[0] == 0x1D)
                v.push_back(get_u16le(p.data() + 5));
        return v;
    }
    Lines lines_from(const std::string& from)
    {
        // If the line never appears, find returns the end and the result is empty.
        const auto it = std::find(lines().begin(), lines().end(), from);
        return Lines(it, lines().end());
    }
    size_t count_lines(const std::string& line) { return static_cast<size_t>(std::count(lines().begin(), lines().end(), line)); }
    void check_only(std::initializer_list<int> numbers)
    {
        // All four boxes are cleared first, so only the listed tracks end up checked; any number
        // other than 1, 2 or 3 sets track 4.
        s.form.CheckBox_track1 = s.form.CheckBox_track2 = s.form.CheckBox_track3 = s.form.CheckBox_track4 = false;
        for (int n : numbers)
            (n == 1 ? s.form.CheckBox_track1 : n == 2 ? s.form.CheckBox_track2 : n == 3 ? s.form.CheckBox_track3
                                                                                         : s.form.CheckBox_track4) = true;
    }
    Addresses every_block(uint32_t from, uint32_t to, uint32_t step)
    {
        Addresses v;
        // The range is half-open: every_block(0, 0x10000, 0x1000) yields the 16 addresses 0
        // through 0xF000.
        for (uint32_t a = from; a < to; a += step)
            v.push_back(a);
        return v;
    }

    ScratchDir scratch{"zr45_trk_"};

private:
    fs::path old_dir_;
    std::optional<ScopedPath> path_;
};

// Only tracks 0 to 2 have points, so no lines appear for TRK3; the trailing space on each gpx and
// kml line is part of the expected text.
const Lines kConvertedLines = {
    "--> TRK0_142530.NMEA created.",     "--> TRK0_142530.NMEA.gpx created ", "--> TRK0_142530.NMEA.kml created ",
    "--> TRK1_142530.NMEA created.",     "--> TRK1_142530.NMEA.gpx created ", "--> TRK1_142530.NMEA.kml created ",
    "--> TRK2_142530.NMEA created.",     "--> TRK2_142530.NMEA.gpx created ", "--> TRK2_142530.NMEA.kml created ",
    "TRK To RMC/GPX/KML conversion completed."};

TEST_F(TracksTest, NoPortGivesEachOperationsBoxAndTouchesNoFile)
{
    // Without connect_ok each operation fails with 1 and shows its own box; erase_track's box text
    // differs from the others.
    EXPECT_EQ(download_tracks(s), 1);
    EXPECT_EQ(erase_tracks(s), 1);
    EXPECT_EQ(upload_tracks(s), 1);
    EXPECT_EQ(invalidate_track_tags(s), 1);
    EXPECT_EQ(erase_track(s, 0), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Com Port Error!", "Com port error!", "Com port error!", "Com port error!",
                               "COM port access error"}));
    EXPECT_FALSE(fs::exists(kTrackImageFile));
    EXPECT_EQ(s.track_tag_clicks, 0) << "clicks without a port are not counted";
}

TEST_F(TracksTest, DownloadReads16BlocksIntoTheImageAndConvertsIt)
{
    connect_ok();
    ASSERT_EQ(download_tracks(s), 0) << ::testing::PrintToString(lines());
    // 65536 bytes in reads of 4096 gives 16 reads, one per 0x1000 address.
    EXPECT_EQ(addresses(0x04), every_block(0, 0x10000, 0x1000));
    for (const auto& p : model().requests) {
        if (p[0] == 0x04) {
            EXPECT_EQ(get_u16le(p.data() + 5), 4096);
        }
    }
    // The read at 0x3000, length 0x1000, is 13th from the end because the 13 reads 0x3000 through
    // 0xF000 close the list; so the conversion sends no request after the download.
    EXPECT_EQ(model().requests[model().requests.size() - 13], (std::vector<uint8_t>{0x04, 0x00, 0x30, 0x00, 0x00, 0x00, 0x10}));
    EXPECT_EQ(read_file(kTrackImageFile), area());

    Lines expected = {".........", "Start downloading(65536 bytes)...", "TRK data downloaded to ZR45_TRK_64KB.bin"};
    expected.insert(expected.end(), kConvertedLines.begin(), kConvertedLines.end());
    EXPECT_EQ(lines_from("........."), expected);
    // The first progress step is 0 of 65536 and the next 4096, one step per block read.
    EXPECT_EQ(ui.progress.front(), (std::pair<long, long>{0, 65536}));
    EXPECT_EQ(ui.progress[1], (std::pair<long, long>{4096, 65536}));
    // The download's last step fills the bar; the conversion's GPSBabel runs move it afterwards.
    const auto last_of_download = std::find_if(ui.progress.rbegin(), ui.progress.rend(),
                                               [](const auto& p) { return p.second == 65536; });
    ASSERT_NE(last_of_download, ui.progress.rend());
    EXPECT_EQ(*last_of_download, (std::pair<long, long>{65536, 65536}));
    EXPECT_FALSE(ui.busy);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(TracksTest, ConversionWritesEachTracksSentencesAndCountsAndNamesItsKml)
{
    connect_ok();
    ASSERT_EQ(download_tracks(s), 0);
    // The image is rebuilt from the simulated memory so the expected NMEA text comes from the
    // library's own track_points and track_nmea, not from a fixed string.
    TrackImage image;
    const std::string bytes = area();
    std::copy(bytes.begin(), bytes.end(), image.begin());
    for (int t = 0; t < kTrackCount; ++t)
        EXPECT_EQ(read_file(track_nmea_name(t, "142530")), track_nmea(track_points(image, t))) << t;
    // The empty fourth track's NMEA file reads as empty; read_file would give the same for a
    // missing file.
    EXPECT_EQ(read_file("TRK3_142530.NMEA"), "");
    // Each form field shows its track's point count as text; the fourth track has none.
    EXPECT_EQ((Lines{s.form.Edit_trk1, s.form.Edit_trk2, s.form.Edit_trk3, s.form.Edit_trk4}),
              (Lines{"412", "268", "535", "0"}));
    EXPECT_EQ(read_file("TRK1_142530.NMEA.kml"),
              "<kml><Document><name>RIDER_000004711_TRK_1</name><Folder><name>Tracks</name>"
              "<Placemark><name>RIDER_000004711_TRK_1</name></Placemark></Folder></Document></kml>");
    // Six runs, never one for the empty track; each an argument list. A
    // track's GPX and KML runs go together, so their order is not fixed.
    // GPSBabel writes a hidden temporary beside each output: ./.NAME.zr45-PID-XXXXXX.
    Lines calls = split_lines(read_file("gpsbabel.calls"));
    for (std::string& call : calls)
        call = std::regex_replace(call, std::regex(R"(-F \./\.(\S+)\.zr45-[0-9]+-[A-Za-z0-9]{6}$)"), "-F $1");
    // Both lists are sorted because the order of a track's GPX and KML runs is not fixed.
    std::sort(calls.begin(), calls.end());
    Lines expected_calls = split_lines("-t -i nmea -f TRK0_142530.NMEA -o gpx -F TRK0_142530.NMEA.gpx\n"
              "-t -i nmea -f TRK0_142530.NMEA -o kml,lines=1,points=0,line_width=4,line_color=A000A000,floating=0 "
              "-F TRK0_142530.NMEA.kml\n"
              "-t -i nmea -f TRK1_142530.NMEA -o gpx -F TRK1_142530.NMEA.gpx\n"
              "-t -i nmea -f TRK1_142530.NMEA -o kml,lines=1,points=0,line_width=4,line_color=A000A000,floating=0 "
              "-F TRK1_142530.NMEA.kml\n"
              "-t -i nmea -f TRK2_142530.NMEA -o gpx -F TRK2_142530.NMEA.gpx\n"
              "-t -i nmea -f TRK2_142530.NMEA -o kml,lines=1,points=0,line_width=4,line_color=A000A000,floating=0 "
              "-F TRK2_142530.NMEA.kml\n");
    std::sort(expected_calls.begin(), expected_calls.end());
    EXPECT_EQ(calls, expected_calls);
    EXPECT_FALSE(fs::exists("TRK3_142530.NMEA.gpx"));
}

TEST_F(TracksTest, ALostAnswerIsAskedAgainAndTheImageIsWhole)
{
    // The third read, at 0x2000, loses one answer; it is asked again, giving 17 reads with 0x2000
    // at positions 2 and 3.
    model().state.log.faults.lose_first = 3;
    model().state.log.faults.lose_count = 1;
    connect_ok();
    ASSERT_EQ(download_tracks(s), 0);
    EXPECT_EQ(addresses(0x04).size(), 17u);
    EXPECT_EQ(addresses(0x04)[2], 0x2000u);
    EXPECT_EQ(addresses(0x04)[3], 0x2000u);
    EXPECT_EQ(read_file(kTrackImageFile), area());
}

TEST_F(TracksTest, FourLostAnswersEndTheDownloadAndKeepThePartialFile)
{
    // The third read loses four answers in a row: one try plus three repeats at 0x2000, then the
    // download gives up with the two good blocks, 8192 bytes, kept on disk.
    model().state.log.faults.lose_first = 3;
    model().state.log.faults.lose_count = 4;
    connect_ok();
    EXPECT_EQ(download_tracks(s), 1);
    EXPECT_EQ(addresses(0x04), (Addresses{0, 0x1000, 0x2000, 0x2000, 0x2000, 0x2000}));
    EXPECT_EQ(lines_from("Start downloading(65536 bytes)..."),
              (Lines{"Start downloading(65536 bytes)...", "Failed to download TRK data!",
                     "Incomplete TRK file kept: ZR45_TRK_64KB.bin (8192 bytes)"}));
    EXPECT_EQ(ui.boxes, Lines{"ZR45 TRK Download failed!"});
    EXPECT_EQ(read_file(kTrackImageFile), area().substr(0, 8192));
    EXPECT_FALSE(fs::exists("TRK0_142530.NMEA")) << "no conversion after a failed download";
    EXPECT_FALSE(ui.busy);
}

TEST_F(TracksTest, AnswersOfTheWrongLengthAreAskedAgainButNotForEver)
{
    // From the second read on, every answer has the wrong length; the first block is kept, and the
    // second is asked for kWrongLengthLimit times in all before the download stops.
    model().state.log.faults.wrong_first = 2;
    model().state.log.faults.wrong_count = 1000;
    connect_ok();
    EXPECT_EQ(download_tracks(s), 1);
    EXPECT_EQ(addresses(0x04).size(), 1u + kWrongLengthLimit);
    EXPECT_EQ(lines_from("Start downloading(65536 bytes)..."),
              (Lines{"Start downloading(65536 bytes)...", "Wrong data length from the device!",
                     "Failed to download TRK data!", "Incomplete TRK file kept: ZR45_TRK_64KB.bin (4096 bytes)"}));
    EXPECT_EQ(read_file(kTrackImageFile).size(), 4096u);
}

TEST_F(TracksTest, AnImageFileThatCannotBeCreatedStopsBeforeAnyRequest)
{
    // A folder at the image's name makes creating the file fail, and the download stops before
    // sending any read.
    fs::create_directory(kTrackImageFile);
    connect_ok();
    EXPECT_EQ(download_tracks(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"Create file ZR45_TRK_64KB.bin failed!"});
    EXPECT_EQ(s.log.lines().back(), "ZR45_TRK_64KB.bin not made: it is a folder, not a file");
    EXPECT_TRUE(addresses(0x04).empty());
}

TEST_F(TracksTest, ErasingTrack3SendsItsFourSectorsThenDownloadsAgain)
{
    check_only({3});
    const std::string before = area();
    connect_ok();
    ASSERT_EQ(erase_tracks(s), 0) << ::testing::PrintToString(lines());
    // Track 3 spans 0x8000 to 0xBFFF, erased as four 0x1000 sectors; the erased bytes read 0xFF
    // and the areas on each side are unchanged.
    EXPECT_EQ(addresses(0x1E), (Addresses{0x8000, 0x9000, 0xA000, 0xB000}));
    EXPECT_EQ(area_of(2), std::string(kTrackAreaSize, '\xFF'));
    EXPECT_EQ(area().substr(0, 0x8000), before.substr(0, 0x8000));
    EXPECT_EQ(area().substr(0xC000), before.substr(0xC000));
    // After the erase the whole image is downloaded again, 16 reads.
    EXPECT_EQ(addresses(0x04).size(), 16u);
    EXPECT_EQ(read_file(kTrackImageFile), area());
    // The line, the download's three, then two tracks converted (the third is empty now).
    EXPECT_EQ(lines_from("Track 3 deleted.").size(), 1u + 3 + 6 + 1);
    EXPECT_EQ(s.form.Edit_trk3, "0");
    EXPECT_FALSE(ui.busy);
}

TEST_F(TracksTest, WithNoTrackCheckedTheEraseSendsNothing)
{
    // With nothing checked, erase_tracks still returns 0, but sends no request and downloads
    // nothing.
    check_only({});
    connect_ok();
    const size_t sent = model().requests.size();
    EXPECT_EQ(erase_tracks(s), 0);
    EXPECT_EQ(model().requests.size(), sent);
    EXPECT_FALSE(fs::exists(kTrackImageFile));
}

TEST_F(TracksTest, AnEraseRetriesASectorThriceThenGoesOnWithTheNextTrack)
{
    check_only({1, 2});
    tracks().faults.lose_erase_first = 1;  // track 1's first sector: two lost answers, then three
    tracks().faults.lose_erase_count = 2;
    connect_ok();
    // Two lost answers at sector 0 are followed by a third try that succeeds, so sector 0 appears
    // three times before 0x1000 to 0x3000.
    EXPECT_EQ(erase_track(s, 0), 0);
    EXPECT_EQ(addresses(0x1E), (Addresses{0, 0, 0, 0x1000, 0x2000, 0x3000}));

    // Clearing the request record and the counts starts the next run fresh, so the loss again
    // falls on the first erase.
    model().requests.clear();
    model().request_count.clear();
    tracks().faults.lose_erase_count = 3;
    // Three lost answers use up the tries at sector 0; track 1 is given up, track 2's sectors
    // 0x4000 to 0x7000 are still erased, and the result is 1.
    EXPECT_EQ(erase_tracks(s), 1);
    EXPECT_EQ(ui.boxes, Lines{" Erase Track:No ack!,retry failed "});
    EXPECT_EQ(addresses(0x1E), (Addresses{0, 0, 0, 0x4000, 0x5000, 0x6000, 0x7000}));
    EXPECT_EQ(count_lines("Track 1 deleted."), 0u);
    EXPECT_EQ(count_lines("Track 2 deleted."), 1u);
    EXPECT_EQ(addresses(0x04).size(), 16u) << "the erase still downloads";
    EXPECT_EQ(lines().back(), "TRK To RMC/GPX/KML conversion completed.");
}

// One upload variant: legend names the instance, extended_buffer is set on the simulated device,
// buffer_line is the log line expected, block is the write size and full_blocks the count of full
// writes.
struct UploadCase {
    const char* legend;
    bool extended_buffer;
    const char* buffer_line;
    uint16_t block;
    size_t full_blocks;
};

class TrackUpload : public TracksTest, public ::testing::WithParamInterface<UploadCase> {};

TEST_P(TrackUpload, ErasesAllFourThenWritesTheFileInBlocks)
{
    const UploadCase& c = GetParam();
    tracks().extended_buffer = c.extended_buffer;
    write_file(kTrackUploadFile, upload_pattern());
    connect_ok();
    ASSERT_EQ(upload_tracks(s), 0) << ::testing::PrintToString(lines());
    EXPECT_EQ(area(), upload_pattern());
    EXPECT_EQ(addresses(0x1E), every_block(0, 0x10000, 0x1000));
    // Full writes are followed by one 16-byte tail: 240 × 273 = 65520 and 48 × 1365 = 65520, each
    // plus 16 making 65536.
    std::vector<uint16_t> lengths(c.full_blocks, c.block);
    lengths.push_back(16);
    EXPECT_EQ(write_lengths(), lengths);
    // Writes go out at each multiple of the block size; for 240 that is 274 addresses, 0 through
    // 65520.
    EXPECT_EQ(addresses(0x1D), every_block(0, 0x10000, c.block));
    const Lines from = lines_from("Start uploading(65536 bytes)...");
    // The start line and the buffer line, then one progress line per write: 273 + 1 for the
    // 240-byte case.
    ASSERT_EQ(from.size(), 2 + c.full_blocks + 1);
    EXPECT_EQ(from[1], c.buffer_line);
    EXPECT_EQ(from[2], "(" + std::to_string(c.block) + "/65536)");
    EXPECT_EQ(from.back(), "(65536/65536)");
    // The download's last step fills the bar; the conversion's GPSBabel runs move it afterwards.
    const auto last_of_download = std::find_if(ui.progress.rbegin(), ui.progress.rend(),
                                               [](const auto& p) { return p.second == 65536; });
    ASSERT_NE(last_of_download, ui.progress.rend());
    EXPECT_EQ(*last_of_download, (std::pair<long, long>{65536, 65536}));
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_FALSE(ui.busy);
}

INSTANTIATE_TEST_SUITE_P(
    Buffers, TrackUpload,
    ::testing::Values(UploadCase{"extended_240", true, "Device extend buffer cmd supported. ", 240, 273},
                      UploadCase{"plain_48", false, "Device extend buffer cmd not supported!", 48, 1365}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.legend); });

TEST_F(TracksTest, AnUploadFileOfAnotherSizeIsRefusedAndNothingIsErased)
{
    const std::string before = area();
    connect_ok();
    // One byte short or one byte over is refused with a size error before anything is erased.
    for (const size_t size : {size_t{65535}, size_t{65537}}) {
        write_file(kTrackUploadFile, std::string(size, '\x11'));
        EXPECT_EQ(upload_tracks(s), 1);
    }
    // An empty file and a missing file both give the plain failed box, not the size error.
    write_file(kTrackUploadFile, "");
    EXPECT_EQ(upload_tracks(s), 1);
    fs::remove(kTrackUploadFile);
    EXPECT_EQ(upload_tracks(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Load trk file(64K bin) file size error!", "Load trk file(64K bin) file size error!",
                               "Load trk file(64K bin) failed!", "Load trk file(64K bin) failed!"}));
    EXPECT_TRUE(addresses(0x1E).empty());
    EXPECT_TRUE(addresses(0x1D).empty());
    EXPECT_EQ(area(), before);
}

TEST_F(TracksTest, AWriteIsSentAgainAfterATimeOutAndFourEndTheUpload)
{
    write_file(kTrackUploadFile, upload_pattern());
    // The fifth write, at 960 with 240-byte blocks, loses one answer; it is sent again, one
    // timeout is logged, and the upload completes.
    tracks().faults.lose_write_first = 5;
    tracks().faults.lose_write_count = 1;
    connect_ok();
    ASSERT_EQ(upload_tracks(s), 0);
    EXPECT_EQ(count_lines("Timeout:No ack"), 1u);
    EXPECT_EQ(area(), upload_pattern());

    model().requests.clear();
    model().request_count.clear();
    s.log.clear();
    // Four lost answers on the same write end the upload; the last progress line is 960 of 65536,
    // after the four writes that went through.
    tracks().faults.lose_write_count = 4;
    EXPECT_EQ(upload_tracks(s), 1);
    EXPECT_EQ(lines_from("(960/65536)"), (Lines{"(960/65536)", "Timeout:No ack", "Timeout:No ack", "Timeout:No ack",
                                                "Timeout:No ack", "Failed to upload TRK data!"}));
    EXPECT_EQ(ui.boxes, Lines{"ZR45 TRK Upload  failed!"});
    EXPECT_EQ(addresses(0x1D).back(), 960u);
    // What was erased stays erased.
    EXPECT_EQ(area().substr(960), std::string(kTrackImageSize - 960, '\xFF'));
}

TEST_F(TracksTest, AnUploadStopsWhenATrackWasNotErased)
{
    write_file(kTrackUploadFile, upload_pattern());
    // The fifth erase, at 0x4000, loses all three tries, so the upload stops before any write.
    tracks().faults.lose_erase_first = 5;  // track 2's first sector
    tracks().faults.lose_erase_count = 3;
    connect_ok();
    EXPECT_EQ(upload_tracks(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{" Erase Track:No ack!,retry failed ", "ZR45 TRK Upload  failed!"}));
    EXPECT_EQ(lines().back(), "Failed to upload TRK data!");
    EXPECT_TRUE(addresses(0x1D).empty());
    EXPECT_EQ(model().request_count[0x35], 0);
}

TEST_F(TracksTest, OnlyTheFirstThreeTagClicksOfEvery256Act)
{
    check_only({2, 4});
    connect_ok();
    std::vector<int> acting;
    // Clicks 1 to 260 are counted as acting when they send any tag request.
    for (int click = 1; click <= 260; ++click) {
        const size_t before = requests_of(0x37);
        EXPECT_EQ(invalidate_track_tags(s), 0);
        if (requests_of(0x37) != before)
            acting.push_back(click);
    }
    EXPECT_EQ(acting, (std::vector<int>{1, 2, 3, 256, 257, 258, 259}));
    // Seven acting clicks, each sending a request for tracks 2 and 4, give 14 requests; the last
    // pair carries 1 then 3.
    EXPECT_EQ(requests_of(0x37), 14u);
    EXPECT_EQ(model().requests.back(), (std::vector<uint8_t>{0x37, 3}));
    EXPECT_EQ(model().requests[model().requests.size() - 2], (std::vector<uint8_t>{0x37, 1}));
    // Each acting click logs one Delete track line and one result line per checked track: 7 × 3 =
    // 21 lines.
    EXPECT_EQ(lines_from("Delete track..."), (Lines{"Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. ",
                                                   "Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. ",
                                                   "Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. ",
                                                   "Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. ",
                                                   "Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. ",
                                                   "Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. ",
                                                   "Delete track...", "Inavlid trk tag OK. ", "Inavlid trk tag OK. "}));
}

TEST_F(TracksTest, ATagThatIsNotAcknowledgedFailsAndTheOthersAreStillTried)
{
    // With no answer to tag requests, each one sent fails; four are sent, so one failure does not
    // stop the next.
    model().faults.no_answer.insert(0x37);
    connect_ok();
    EXPECT_EQ(invalidate_track_tags(s), 1);
    EXPECT_EQ(requests_of(0x37), 4u);
    EXPECT_EQ(lines_from("Delete track..."),
              (Lines{"Delete track...", "Invalid trk tag failed!", "Invalid trk tag failed!",
                     "Invalid trk tag failed!", "Invalid trk tag failed!"}));
}

TEST_F(TracksTest, InvalidatedTracksConvertAsEmpty)
{
    check_only({1});
    connect_ok();
    // Track 1's tag is invalidated before the download, so it converts with 0 points while track 2
    // keeps its 268.
    ASSERT_EQ(invalidate_track_tags(s), 0);
    ASSERT_EQ(download_tracks(s), 0);
    EXPECT_EQ((Lines{s.form.Edit_trk1, s.form.Edit_trk2}), (Lines{"0", "268"}));
}

TEST_F(TracksTest, ConversionRefusesAMissingOrWrongSizedImage)
{
    // No image on disk gives the failed box; an image one byte short gives the size error box.
    EXPECT_EQ(convert_tracks(s), 1);
    write_file(kTrackImageFile, std::string(65535, '\xFF'));
    EXPECT_EQ(convert_tracks(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Import trk file(64K bin) failed!", "Import trk file(64K bin) file size error!"}));
    EXPECT_FALSE(fs::exists("TRK0_142530.NMEA"));
    // The form field still holds its starting text, so nothing was converted.
    EXPECT_EQ(s.form.Edit_trk1, "Edit_trk1");
}

TEST_F(TracksTest, AnNmeaFileThatCannotBeMadeSkipsItsTrackAndIsReported)
{
    connect_ok();
    ASSERT_EQ(download_tracks(s), 0);
    s.log.clear();
    fs::remove("TRK1_142530.NMEA");
    // A folder at TRK1's NMEA name blocks that file, so track 1 is skipped and logged while the
    // others convert.
    fs::create_directories("TRK1_142530.NMEA/in_the_way");
    s.form.Edit_trk2 = "as it was";
    EXPECT_EQ(convert_tracks(s), 1);
    EXPECT_EQ(s.form.Edit_trk2, "as it was");
    EXPECT_EQ(lines()[3], "TRK1_142530.NMEA not made: it is a folder, not a file");
    // Track 0's three lines, the one error line for track 1, then track 2's three lines: 7 in all.
    EXPECT_EQ(lines().size(), 3u + 1 + 3);
    EXPECT_EQ(lines().back(), "--> TRK2_142530.NMEA.kml created ");
}

TEST_F(TracksTest, WithoutGpsbabelTheNmeaFilesAreMadeAndTheRestIsReported)
{
    connect_ok();
    ASSERT_EQ(download_tracks(s), 0);
    s.log.clear();
    fs::remove_all("bin");
    for (const auto& e : fs::directory_iterator("."))
        if (e.path().extension() == ".gpx" || e.path().extension() == ".kml")
            fs::remove(e.path());
    EXPECT_EQ(convert_tracks(s), 1);
    EXPECT_EQ(lines(), (Lines{"--> TRK0_142530.NMEA created.",
                              "TRK0_142530.NMEA.gpx not made: gpsbabel was not found on the PATH",
                              "TRK0_142530.NMEA.kml not made: gpsbabel was not found on the PATH",
                              "--> TRK1_142530.NMEA created.",
                              "TRK1_142530.NMEA.gpx not made: gpsbabel was not found on the PATH",
                              "TRK1_142530.NMEA.kml not made: gpsbabel was not found on the PATH",
                              "--> TRK2_142530.NMEA created.",
                              "TRK2_142530.NMEA.gpx not made: gpsbabel was not found on the PATH",
                              "TRK2_142530.NMEA.kml not made: gpsbabel was not found on the PATH"}));
    // The NMEA files are still written in full; TRK2's starts with a GGA sentence.
    EXPECT_EQ(read_file("TRK2_142530.NMEA").rfind("$GPGGA,", 0), 0u);
}

TEST_F(TracksTest, TheTestButtonNamesTrkKmlAfterTheDevice)
{
    connect_ok();
    // TRK.kml is missing here, so the call returns 1 and logs the read error.
    EXPECT_EQ(name_test_kml(s), 1);
    EXPECT_EQ(lines().back(), "TRK.kml not renamed: it cannot be read (No such file or directory)");
    write_file("TRK.kml", "<kml><Document><name>x</name></Document></kml>");
    // The document's name element is replaced with the device name; both calls show the same box
    // naming the batch command and its arguments.
    EXPECT_EQ(name_test_kml(s), 0);
    EXPECT_EQ(read_file("TRK.kml"), "<kml><Document><name>RIDER_000004711</name></Document></kml>");
    EXPECT_EQ(ui.boxes, (Lines{"sed_kml_gpsname.bat RIDER_000004711 TRK.kml",
                               "sed_kml_gpsname.bat RIDER_000004711 TRK.kml"}));
}

}  // namespace
}  // namespace zr45::testing
