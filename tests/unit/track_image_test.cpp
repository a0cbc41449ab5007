// The track image: its points, their NMEA sentences, the names of the track
// files and the reading of an image file.
#include "fixture.h"

#include "model/track_image.h"

#include <gtest/gtest.h>

#include <fstream>

namespace zr45::testing {
namespace {

// 2016-03-05 14:25:30 at 25.0865 N 121.5 E, 100 m, course 45, 100 km/h.
TrackPoint example_point()
{
    // Altitude is stored with 1000 added, so 1100 means 100 m. Speed is in km/h, so 100 becomes
    // 100 / 1.852 ≈ 54.00 knots in the RMC sentence.
    TrackPoint p;
    p.datetime = 0x30CAE65E;
    p.latitude = 250865000;
    p.longitude = 1215000000;
    p.altitude = 1100;
    p.course = 45;
    p.speed = 100;
    return p;
}

// Copies the example point and applies one change, so each case differs from the example only in
// the fields it sets.
template <typename Change>
TrackPoint with(Change change)
{
    TrackPoint p = example_point();
    change(p);
    return p;
}

// One sentence case: the legend, which is also the test name, the point, and the exact GGA and RMC
// sentences expected without their CR LF.
struct SentenceCase {
    const char* legend;
    TrackPoint point;
    const char* gga;
    const char* rmc;
};

class TrackSentences : public ::testing::TestWithParam<SentenceCase> {};

// The output is the GGA sentence then the RMC sentence, each followed by CR LF, with nothing in
// between.
TEST_P(TrackSentences, GgaThenRmcEachWithChecksumAndCrLf)
{
    const SentenceCase& c = GetParam();
    EXPECT_EQ(track_point_sentences(c.point), std::string(c.gga) + "\r\n" + c.rmc + "\r\n");
}

// Latitude 250865000 is 25 degrees plus 0.0865 × 60 = 5.19 minutes, printed "2505.1900". Longitude
// 121.5 degrees is "12130.0000".
INSTANTIATE_TEST_SUITE_P(
    Points, TrackSentences,
    ::testing::Values(
        SentenceCase{"the_devices_example", example_point(),
                     "$GPGGA,142530,2505.1900,N,12130.0000,E,1,04,,100.0,M,,,,*30",
                     "$GPRMC,142530.000,A,2505.1900,N,12130.0000,E,54.00,45.00,050316,,*08"},
        SentenceCase{"south_and_west_under_one_degree", with([](TrackPoint& p) {
                         // -5000000 is 0.5 degrees, which is 30 minutes: "0030.0000",S. -1000000
                         // is 0.1 degrees, which is 6 minutes: "00006.0000",W. Degrees are padded
                         // to two and three digits.
                         p.latitude = -5000000;
                         p.longitude = -1000000;
                     }),
                     "$GPGGA,142530,0030.0000,S,00006.0000,W,1,04,,100.0,M,,,,*31",
                     "$GPRMC,142530.000,A,0030.0000,S,00006.0000,W,54.00,45.00,050316,,*09"},
        SentenceCase{"minutes_that_round_up_print_60", with([](TrackPoint& p) {
                         // 25.9999999 degrees is 59.999994 minutes, which rounds to "60.0000" at
                         // four decimals without carrying into the degrees.
                         p.latitude = 259999999;
                         p.longitude = 1219999999;
                     }),
                     "$GPGGA,142530,2560.0000,N,12160.0000,E,1,04,,100.0,M,,,,*3E",
                     "$GPRMC,142530.000,A,2560.0000,N,12160.0000,E,54.00,45.00,050316,,*06"},
        SentenceCase{"altitude_below_1000_is_negative", with([](TrackPoint& p) { p.altitude = 900; }),
                     "$GPGGA,142530,2505.1900,N,12130.0000,E,1,04,,-100.0,M,,,,*1D",
                     "$GPRMC,142530.000,A,2505.1900,N,12130.0000,E,54.00,45.00,050316,,*08"},
        SentenceCase{"altitude_0_is_minus_1000", with([](TrackPoint& p) { p.altitude = 0; }),
                     "$GPGGA,142530,2505.1900,N,12130.0000,E,1,04,,-1000.0,M,,,,*2D",
                     "$GPRMC,142530.000,A,2505.1900,N,12130.0000,E,54.00,45.00,050316,,*08"},
        SentenceCase{"speed_1_is_0_54_knots", with([](TrackPoint& p) { p.speed = 1; }),
                     "$GPGGA,142530,2505.1900,N,12130.0000,E,1,04,,100.0,M,,,,*30",
                     "$GPRMC,142530.000,A,2505.1900,N,12130.0000,E,0.54,45.00,050316,,*38"},
        SentenceCase{"speed_255_is_137_69_knots", with([](TrackPoint& p) { p.speed = 255; }),
                     "$GPGGA,142530,2505.1900,N,12130.0000,E,1,04,,100.0,M,,,,*30",
                     "$GPRMC,142530.000,A,2505.1900,N,12130.0000,E,137.69,45.00,050316,,*33"},
        SentenceCase{"speed_and_course_0", with([](TrackPoint& p) { p.speed = p.course = 0; }),
                     "$GPGGA,142530,2505.1900,N,12130.0000,E,1,04,,100.0,M,,,,*30",
                     "$GPRMC,142530.000,A,2505.1900,N,12130.0000,E,0.00,0.00,050316,,*08"},
        SentenceCase{"a_time_out_of_range_is_still_written", with([](TrackPoint& p) { p.datetime = 1; }),
                     "$GPGGA,000001,2505.1900,N,12130.0000,E,1,04,,100.0,M,,,,*30",
                     "$GPRMC,000001.000,A,2505.1900,N,12130.0000,E,54.00,45.00,001255,,*0A"}),
    [](const ::testing::TestParamInfo<SentenceCase>& info) { return std::string(info.param.legend); });

// An image of erased memory with `n` points of the example in track t, their
// latitudes counting up so that each point can be told apart.
std::unique_ptr<TrackImage> image_with(int track, int n)
{
    // Filling with 0xFF gives erased memory. Point i of track t is written at t × kTrackAreaSize +
    // i × kTrackPointSize, and its latitude is raised by i so each point can be told apart.
    auto image = std::make_unique<TrackImage>();
    image->fill(0xFF);
    for (int i = 0; i < n; ++i) {
        TrackPoint p = example_point();
        p.latitude += i;
        encode_track_point(p, image->data() + track * kTrackAreaSize + static_cast<size_t>(i) * kTrackPointSize);
    }
    return image;
}

TEST(TrackPoints, PointsAreDecodedFieldByFieldLittleEndian)
{
    // The fields below are what decoding must produce. Encoding them again must give back the same
    // 16 bytes.
    const uint8_t bytes[16] = {0x5E, 0xE6, 0xCA, 0x30, 0x68, 0xE5, 0xF3, 0x0E,
                               0x40, 0x92, 0x94, 0xB7, 0x4C, 0x04, 0x2D, 0x64};
    const TrackPoint p = decode_track_point(bytes);
    EXPECT_EQ(p.datetime, 0x30CAE65Eu);
    EXPECT_EQ(p.latitude, 250865000);
    EXPECT_EQ(p.longitude, -1215000000);  // west
    EXPECT_EQ(p.altitude, 1100);
    EXPECT_EQ(p.course, 45);
    EXPECT_EQ(p.speed, 100);
    uint8_t again[16];
    encode_track_point(p, again);
    EXPECT_EQ(std::vector<uint8_t>(again, again + 16), std::vector<uint8_t>(bytes, bytes + 16));
}

TEST(TrackPoints, ATrackEndsAtTheFirstZeroOrErasedTime)
{
    // Overwriting the first four bytes of point 3, which hold its time as the decode test shows,
    // with either end mark stops the track after three points. Tracks 1 and 3 stay erased and read
    // as empty.
    for (const uint32_t end_mark : {0u, 0xFFFFFFFFu}) {
        auto image = image_with(2, 5);
        put_u32le(image->data() + 2 * kTrackAreaSize + 3 * kTrackPointSize, end_mark);
        const std::vector<TrackPoint> points = track_points(*image, 2);
        ASSERT_EQ(points.size(), 3u) << end_mark;
        EXPECT_EQ(points[2].latitude, 250865002);
        EXPECT_TRUE(track_points(*image, 1).empty());
        EXPECT_TRUE(track_points(*image, 3).empty());
    }
}

TEST(TrackPoints, AtMost1000PointsAreRead)
{
    // 1024 points fill the whole area; the 1001st on is never read.
    auto image = image_with(3, 1024);
    const std::vector<TrackPoint> points = track_points(*image, 3);
    ASSERT_EQ(points.size(), 1000u);
    EXPECT_EQ(points.back().latitude, 250865000 + 999);
    // track_nmea writes two sentences per point, so 1000 points give 2000 CR LF line ends.
    const std::string nmea = track_nmea(points);
    EXPECT_EQ(nmea.rfind("$GPGGA,142530,2505.1900,N,", 0), 0u);
    size_t lines = 0;
    for (size_t at = nmea.find("\r\n"); at != std::string::npos; at = nmea.find("\r\n", at + 2))
        ++lines;
    EXPECT_EQ(lines, 2000u);
}

TEST(TrackNames, FileAndDisplayNames)
{
    // The serial number is zero-padded to nine digits, and the display name of track 3 adds
    // "_TRK_3" to the device name.
    DeviceIdentity id;
    id.user_name = "rider";
    id.serial_number = 12345;
    EXPECT_EQ(track_nmea_name(0, "142530"), "TRK0_142530.NMEA");
    EXPECT_EQ(device_display_name(id), "rider_000012345");
    EXPECT_EQ(track_display_name(id, 3), "rider_000012345_TRK_3");
}

TEST(TrackFiles, OnlyAFileOfExactly65536BytesIsAnImage)
{
    const ScratchDir dir("zr45_trkfile_");
    const auto path = [&](const char* name) { return (dir.path / name).string(); };
    // Sizes one byte short of 65536, one byte over it and well past it are all reported as
    // WrongSize. An empty file and a missing one are Unreadable instead.
    for (const size_t size : {size_t{1}, size_t{65535}, size_t{65537}, size_t{200000}}) {
        std::ofstream(path("f.bin"), std::ios::binary) << std::string(size, 'x');
        EXPECT_EQ(read_track_file(path("f.bin")).status, TrackFile::Status::WrongSize) << size;
    }
    std::ofstream(path("empty.bin"), std::ios::binary).flush();
    EXPECT_EQ(read_track_file(path("empty.bin")).status, TrackFile::Status::Unreadable);
    EXPECT_EQ(read_track_file(path("missing.bin")).status, TrackFile::Status::Unreadable);

    std::string bytes(65536, '\0');
    // Filling with i × 7 varies the bytes, so any byte moved or changed while reading would show
    // in the comparison.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 7);
    std::ofstream(path("image.bin"), std::ios::binary) << bytes;
    const TrackFile file = read_track_file(path("image.bin"));
    ASSERT_EQ(file.status, TrackFile::Status::Read);
    EXPECT_EQ(std::string(file.image->begin(), file.image->end()), bytes);
}

}  // namespace
}  // namespace zr45::testing
