// zr45 tracks-download, tracks-erase, tracks-upload, tracks-invalidate and
// tracks-convert against zr45sim on a pseudo-terminal, with real GPSBabel.
#include "harness.h"

#include "model/sbp_file.h"
#include "model/track_image.h"

#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>

namespace zr45::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Bytes of every value in an order no generated track has.
std::string pattern(size_t size)
{
    // A fixed seed of 7 makes every call return the same bytes, so an uploaded file can be
    // compared with a later pattern(65536). Each byte is bits 16 to 23 of the next 32-bit step,
    // since the char cast keeps only the low eight bits of x >> 16.
    std::string bytes(size, '\0');
    uint32_t x = 7;
    for (char& c : bytes) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 16);
    }
    return bytes;
}

// What an XML parser finds in a GPX or KML file.
struct XmlFile {
    bool well_formed = false;
    int trkpt = 0;               // GPX track points
    QStringList feature_names;   // names of KML Documents and Placemarks, in order
};

// A file that cannot be opened returns the default, with well_formed false. So a path left empty
// by one_file fails the well_formed checks.
XmlFile parse_xml(const fs::path& path)
{
    XmlFile x;
    QFile f(QString::fromStdString(path.string()));
    if (!f.open(QIODevice::ReadOnly))
        return x;
    QXmlStreamReader xml(&f);
    // The names of elements still open, innermost last, so a name element can be tied to its
    // parent.
    QStringList open;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Each end tag pops the element its start tag pushed.
            open.removeLast();
            continue;
        }
        if (token != QXmlStreamReader::StartElement)
            continue;
        const QString name = xml.name().toString();
        if (name == "trkpt")
            ++x.trkpt;
        if (name == "name" && !open.isEmpty() && (open.last() == "Document" || open.last() == "Placemark")) {
            x.feature_names << xml.readElementText();
            // The name element is never pushed, so skipping its end tag keeps open balanced.
            continue;  // readElementText consumed the end tag
        }
        open << name;
    }
    // Reading stops at the end or at the first error. Any error, including truncation, leaves
    // well_formed false.
    x.well_formed = !xml.hasError();
    return x;
}

// Each test gets its own temporary directory. Every simulator started through start() dumps its
// area and traces its requests there, and zr45() points the program at it.
class TracksE2E : public ::testing::Test {
protected:
    void SetUp() override { dir = make_temp_dir(); }
    void TearDown() override { fs::remove_all(dir); }
    std::unique_ptr<Simulator> start(std::vector<std::string> args)
    {
        // device.bin receives the device's 64 KiB area and trace.txt receives each request as hex
        // bytes.
        args.insert(args.end(), {"--dump-tracks", path("device.bin"), "--trace", path("trace.txt")});
        return std::make_unique<Simulator>(args);
    }
    std::string path(const std::string& name) const { return dir + "/" + name; }
    RunResult zr45(const std::string& port, std::vector<std::string> args, int timeout_s = 60)
    {
        args.insert(args.begin(), {"--port", port, "--dir", dir});
        // Each run gets 60 s by default. The upload tests pass 840 s.
        return run_program(ZR45_BIN, args, {}, timeout_s);
    }
    Lines trace_of(const std::string& id) { return trace_lines(path("trace.txt"), id); }
    // The one file whose name starts with prefix and ends with suffix.
    std::string one_file(const std::string& prefix, const std::string& suffix)
    {
        std::vector<std::string> found;
        for (const auto& e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename().string();
            // The length check comes first. It keeps n.size() - suffix.size() from wrapping and
            // compare from starting past the end.
            if (n.size() >= prefix.size() + suffix.size() && n.compare(0, prefix.size(), prefix) == 0 &&
                n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                found.push_back(e.path().string());
        }
        // An empty result means none or several matches; callers check with empty().
        return found.size() == 1 ? found.front() : std::string();
    }
    // The device's area as the simulator wrote it when it ended.
    std::string device_area_at_end(Simulator& sim)
    {
        // The simulator is stopped first; the test reads device.bin only after the simulator has
        // ended.
        sim.stop();
        return read_bytes(path("device.bin"));
    }
    std::string dir;
};

Lines every_read()
{
    Lines v;
    char line[32];
    for (int block = 0; block < 16; ++block) {
        // The third byte steps by 0x10, from "04 00 00 ..." to "04 00 F0 ...". The failed-download
        // test bears out 4096 bytes per read: two answered reads keep 8192 bytes.
        std::snprintf(line, sizeof line, "04 00 %02X 00 00 00 10", block * 0x10);
        v.push_back(line);
    }
    return v;
}

TEST_F(TracksE2E, DownloadIs16ReadsIntoAFileEqualToTheDevicesArea)
{
    auto sim = start({});
    const RunResult r = zr45(sim->port(), {"tracks-download"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(trace_of("04"), every_read());
    const std::string image = read_bytes(path("ZR45_TRK_64KB.bin"));
    EXPECT_EQ(image.size(), 65536u);
    // The downloaded image must equal the simulator's area byte for byte.
    EXPECT_EQ(image, read_bytes(path("device.bin")));
    const Lines out = r.out_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), "TRK data downloaded to ZR45_TRK_64KB.bin"), out.end()) << r.out;
    // The second-to-last line is checked because the last is "Device disconnected.", as the
    // failed-download test shows.
    EXPECT_EQ(out[out.size() - 2], "TRK To RMC/GPX/KML conversion completed.");
    EXPECT_EQ(r.err, "");
}

TEST_F(TracksE2E, ErasingTrack3SendsItsSectorsThenDownloadsAgain)
{
    auto sim = start({});
    const std::string before = read_bytes(path("device.bin"));
    const RunResult r = zr45(sim->port(), {"tracks-erase", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Track 3 is 0x8000 to 0xBFFF. Four erase requests cover it, with the third byte stepping
    // 0x80, 0x90, 0xA0 and 0xB0.
    EXPECT_EQ(trace_of("1E"), (Lines{"1E 00 80 00 00", "1E 00 90 00 00", "1E 00 A0 00 00", "1E 00 B0 00 00"}));
    EXPECT_EQ(trace_of("04"), every_read());
    const std::string after = device_area_at_end(*sim);
    // The erased 0x4000 bytes read as 0xFF. Tracks 1 and 2 below keep their bytes, and the
    // download that follows matches the whole area.
    EXPECT_EQ(after.substr(0x8000, 0x4000), std::string(0x4000, '\xFF'));
    EXPECT_EQ(after.substr(0, 0x8000), before.substr(0, 0x8000));
    EXPECT_EQ(read_bytes(path("ZR45_TRK_64KB.bin")), after);
    const Lines out = r.out_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), "Track 3 deleted."), out.end());
}

struct UploadCase {
    const char* legend;
    std::vector<std::string> sim_args;
    const char* buffer_line;
    // The distinct write requests expected for a 65536-byte upload.
    size_t writes;
};

class TracksUpload : public TracksE2E, public ::testing::WithParamInterface<UploadCase> {};

// 48-byte blocks take about two and a half minutes: every one of the 1366
// writes waits its 100 ms opening read. A busy machine may take much longer.
TEST_P(TracksUpload, LeavesTheDevicesAreaEqualToTheFile)
{
    const UploadCase& c = GetParam();
    auto sim = start(c.sim_args);
    // ZR45_TRK_64KB_X.BIN is the name tracks-upload reads.
    std::ofstream(path("ZR45_TRK_64KB_X.BIN"), std::ios::binary) << pattern(65536);
    const RunResult r = zr45(sim->port(), {"tracks-upload"}, 840);
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // A block sent again after an acknowledgement that came late (a busy
    // machine) is the same request: count the different ones.
    const auto different = [](const Lines& lines) { return std::set<std::string>(lines.begin(), lines.end()).size(); };
    // The whole area is erased first, in 16 distinct erase requests.
    EXPECT_EQ(different(trace_of("1E")), 16u);
    // Extended blocks take 65536 / 240 = 273.07, so 274 writes; plain ones take 65536 / 48 =
    // 1365.33, so 1366 writes.
    EXPECT_EQ(different(trace_of("1D")), c.writes);
    const Lines out = r.out_lines();
    EXPECT_NE(std::find(out.begin(), out.end(), c.buffer_line), out.end());
    EXPECT_EQ(out[out.size() - 2], "(65536/65536)");
    // EXPECT_TRUE on == keeps a failure from printing both 64 KiB strings.
    EXPECT_TRUE(device_area_at_end(*sim) == pattern(65536));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, TracksUpload,
    ::testing::Values(UploadCase{"of_240_bytes", {}, "Device extend buffer cmd supported. ", 274},
                      UploadCase{"of_48_bytes", {"--no-extended-buffer"}, "Device extend buffer cmd not supported!", 1366}),
    [](const ::testing::TestParamInfo<UploadCase>& info) { return std::string(info.param.legend); });

TEST_F(TracksE2E, AnUploadFileOfAnotherSizeIsRefusedAndNothingIsErased)
{
    auto sim = start({});
    const std::string before = read_bytes(path("device.bin"));
    // One byte short and one byte over are both refused with status 1.
    for (const size_t size : {size_t{65535}, size_t{65537}}) {
        std::ofstream(path("ZR45_TRK_64KB_X.BIN"), std::ios::binary) << pattern(size);
        const RunResult r = zr45(sim->port(), {"tracks-upload"});
        EXPECT_EQ(r.status, 1) << size;
        EXPECT_EQ(r.err, "Load trk file(64K bin) file size error!\n");
    }
    // The size is checked before anything is sent: no erase, no write, and the area is unchanged.
    EXPECT_TRUE(trace_of("1E").empty());
    EXPECT_TRUE(trace_of("1D").empty());
    EXPECT_TRUE(device_area_at_end(*sim) == before);
}

TEST_F(TracksE2E, TheFourthTagInvalidationDoesNothing)
{
    auto sim = start({});
    const RunResult r = zr45(sim->port(), {"tracks-invalidate", "2", "4", "tracks-invalidate", "2", "4",
                                           "tracks-invalidate", "2", "4", "tracks-invalidate", "2", "4"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Each of the first three rounds sends 37 01 for track 2 and 37 03 for track 4. The fourth
    // round sends neither.
    EXPECT_EQ(trace_of("37"), (Lines{"37 01", "37 03", "37 01", "37 03", "37 01", "37 03"}));
    const Lines out = r.out_lines();
    // The expected counts are three delete notices, one per round that acted, and six per-track
    // confirmations.
    EXPECT_EQ(std::count(out.begin(), out.end(), "Delete track..."), 3);
    EXPECT_EQ(std::count(out.begin(), out.end(), "Inavlid trk tag OK. "), 6);
}

TEST_F(TracksE2E, FourLostAnswersEndTheDownloadAndNameThePartialFile)
{
    // By the trace count of 6 reads, the first two reads are answered and the third is tried four
    // times. This leaves 2 × 4096 = 8192 bytes.
    auto sim = start({"--lose-read", "3:4"});
    const RunResult r = zr45(sim->port(), {"tracks-download"});
    EXPECT_EQ(r.status, 1);
    const Lines out = r.out_lines();
    ASSERT_GE(out.size(), 4u);
    EXPECT_EQ(Lines(out.end() - 4, out.end()),
              (Lines{"Start downloading(65536 bytes)...", "Failed to download TRK data!",
                     "Incomplete TRK file kept: ZR45_TRK_64KB.bin (8192 bytes)", "Device disconnected."}));
    EXPECT_EQ(r.err, "ZR45 TRK Download failed!\n");
    // The partial file holds exactly the first 8192 bytes of the area.
    EXPECT_EQ(read_bytes(path("ZR45_TRK_64KB.bin")), read_bytes(path("device.bin")).substr(0, 8192));
    EXPECT_EQ(trace_of("04").size(), 6u);
}

// An image made here: 3 points in track 1, 1024 in track 2 (of which 1000
// count), none in track 3, 50 in track 4.
std::string generated_image()
{
    // Bytes between and after the points stay 0xFF.
    std::string image(kTrackImageSize, '\xFF');
    const int counts[kTrackCount] = {3, 1024, 0, 50};
    for (int t = 0; t < kTrackCount; ++t) {
        for (int i = 0; i < counts[t]; ++i) {
            TrackPoint p;
            // Track t is dated with day 10 + t, and minute and second follow i. For example, i =
            // 75 gives minute 1, second 15.
            p.datetime = encode_sbp_time({24, 5, static_cast<uint8_t>(10 + t), 8, static_cast<uint8_t>(i / 60 % 60),
                                          static_cast<uint8_t>(i % 60)});
            // The latitude steps by 2000 and the longitude by 3000 per point, so no two points in
            // a track share a position.
            p.latitude = 470000000 + 2000 * i;
            p.longitude = 80000000 + 3000 * i;
            p.altitude = static_cast<uint16_t>(1400 + i % 7);
            p.course = 56;
            p.speed = 25;
            uint8_t bytes[kTrackPointSize];
            encode_track_point(p, bytes);
            // Point i of track t goes to t × kTrackAreaSize + i × kTrackPointSize.
            image.replace(t * kTrackAreaSize + static_cast<size_t>(i) * kTrackPointSize, kTrackPointSize,
                          reinterpret_cast<const char*>(bytes), kTrackPointSize);
        }
    }
    return image;
}

TEST_F(TracksE2E, ConvertWithoutADeviceWritesNmeaGpxAndNamedKml)
{
    std::ofstream(path("ZR45_TRK_64KB.bin"), std::ios::binary) << generated_image();
    // -C sets the directory, and there is no --port: tracks-convert works from the file alone.
    const RunResult r = run_zr45({"-C", dir, "tracks-convert"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    // Track 2's 1024 written points yield 1000 in the files.
    const int points[kTrackCount] = {3, 1000, 0, 50};
    for (int t = 0; t < kTrackCount; ++t) {
        const std::string prefix = "TRK" + std::to_string(t) + "_";
        const std::string nmea = one_file(prefix, ".NMEA");
        ASSERT_FALSE(nmea.empty()) << t;
        const std::string text = read_bytes(nmea);
        // Two NMEA lines per point: track 1's 1000 points give 2000 newlines.
        EXPECT_EQ(static_cast<int>(std::count(text.begin(), text.end(), '\n')), 2 * points[t]) << t;
        // An empty track still has an NMEA file with no lines, but no GPX file.
        if (points[t] == 0) {
            EXPECT_TRUE(one_file(prefix, ".gpx").empty());
            continue;
        }
        const XmlFile gpx = parse_xml(one_file(prefix, ".NMEA.gpx"));
        EXPECT_TRUE(gpx.well_formed) << t;
        EXPECT_EQ(gpx.trkpt, points[t]) << t;
        const XmlFile kml = parse_xml(one_file(prefix, ".NMEA.kml"));
        EXPECT_TRUE(kml.well_formed) << t;
        // Without a connection the identity is the one the program starts with.
        const QString name = QString::fromStdString("username_000000000_TRK_" + std::to_string(t));
        // Both the Document and its Placemark carry the name.
        EXPECT_EQ(kml.feature_names, (QStringList{name, name})) << t;
    }
    EXPECT_EQ(r.out_lines().back(), "TRK To RMC/GPX/KML conversion completed.");
}

TEST_F(TracksE2E, AUserNameWithMarkupCharactersLeavesAWellFormedKml)
{
    // The user name holds <, & and ". After parsing, the KML names must read back as exactly those
    // characters, so the program must have escaped them.
    auto sim = start({"--user", "<&\"", "--track-points", "20,30,0,0"});
    const RunResult r = zr45(sim->port(), {"tracks-download"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;
    for (int t = 0; t < 2; ++t) {
        const XmlFile kml = parse_xml(one_file("TRK" + std::to_string(t) + "_", ".kml"));
        EXPECT_TRUE(kml.well_formed) << t;
        // The name is the user name, the nine-digit serial and TRK_ with the track index.
        const QString name = QString::fromStdString("<&\"_000004711_TRK_" + std::to_string(t));
        EXPECT_EQ(kml.feature_names, (QStringList{name, name})) << t;
    }
    // Track 2 has no points, so it gets no KML.
    EXPECT_TRUE(one_file("TRK2_", ".kml").empty());
}

TEST_F(TracksE2E, UsageErrorsSendNothing)
{
    for (const Lines& args : {Lines{"tracks-erase", "5"}, Lines{"tracks-erase", "1", "x"},
                              Lines{"tracks-invalidate", "0"}, Lines{"tracks-download", "a"},
                              Lines{"tracks-upload", "a"}, Lines{"tracks-convert", "a"}}) {
        // The arguments are refused with usage status 2: track 5, an extra word, track 0, and a
        // stray argument. No port is given in any case.
        EXPECT_EQ(run_zr45(args).status, 2) << args[0] << " " << args[1];
    }
}

}  // namespace
}  // namespace zr45::e2e
