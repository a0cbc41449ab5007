/*
 * Decodes the 16-byte little-endian points of a 64 KB track image, turns each point into a GGA and
 * an RMC sentence, and builds the names of track files. track_points walks one 0x4000-byte area
 * until an end mark, track_nmea joins the sentences of those points, and read_track_file loads an
 * image, refusing any file not exactly kTrackImageSize bytes.
 */
#include "model/track_image.h"

#include "host/path.h"
#include "link/frame.h"
#include "model/nmea.h"
#include "model/sbp_file.h"
#include "model/text.h"

#include <cstdio>

namespace zr45 {

namespace {

// km/h to knots: the speed in metres per hour times this.
constexpr long double kKnotsPerMetrePerHour = 0.0005399670663286904L;

}  // namespace

TrackPoint decode_track_point(const uint8_t* b)
{
    TrackPoint p;
    p.datetime = get_u32le(b);
    // The unsigned word is reinterpreted as signed 1e-7 degrees, so southern and western
    // coordinates come out negative.
    p.latitude = static_cast<int32_t>(get_u32le(b + 4));
    p.longitude = static_cast<int32_t>(get_u32le(b + 8));
    p.altitude = get_u16le(b + 12);
    p.course = b[14];
    p.speed = b[15];
    return p;
}

void encode_track_point(const TrackPoint& p, uint8_t* b)
{
    put_u32le(b, p.datetime);
    put_u32le(b + 4, static_cast<uint32_t>(p.latitude));
    put_u32le(b + 8, static_cast<uint32_t>(p.longitude));
    put_u16le(b + 12, p.altitude);
    b[14] = p.course;
    b[15] = p.speed;
}

std::vector<TrackPoint> track_points(const TrackImage& image, int track)
{
    std::vector<TrackPoint> points;
    // The caller keeps track in 0..3; track t starts at t * 0x4000, e.g. track 2 at byte 32768.
    const uint8_t* area = image.data() + static_cast<size_t>(track) * kTrackAreaSize;
    for (int i = 0; i < kTrackPointsMax; ++i) {
        const TrackPoint p = decode_track_point(area + static_cast<size_t>(i) * kTrackPointSize);
        if (p.datetime == 0 || p.datetime == 0xFFFFFFFFu)
            break;
        points.push_back(p);
    }
    return points;
}

std::string track_point_sentences(const TrackPoint& p)
{
    // Every point before the end mark is written, whatever its time's status.
    const SbpTime t = decode_sbp_time(p.datetime).time;
    const NmeaCoordinate lat = nmea_coordinate(p.latitude);
    const NmeaCoordinate lon = nmea_coordinate(p.longitude);
    const char ns = lat.positive ? 'N' : 'S';
    const char ew = lon.positive ? 'E' : 'W';
    // Altitude is stored as metres plus 1000: a stored 1250 prints "250.0", a stored 900 prints
    // "-100.0".
    const std::string altitude = format("%d.0", static_cast<int>(p.altitude) - 1000);
    // km/h times 1000 gives metres per hour, then knots: 100 km/h gives 100000 * 0.00053997,
    // printed "54.00".
    const std::string speed = format("%.2Lf", static_cast<long double>(p.speed * 1000) * kKnotsPerMetrePerHour);
    const std::string course = format("%d.00", p.course);
    // The year is years after 2000, so % 100 gives the two digits of the DDMMYY field.
    const std::string date = format("%02d%02d%02d", t.day, t.month, t.year % 100);

    std::string gga = format("$GPGGA,%02d%02d%02d,%02d%s,%c,%03d%s,%c,1,04,,%s,M,,,,", t.hour, t.minute, t.second,
                             lat.whole, lat.minutes, ns, lon.whole, lon.minutes, ew, altitude.c_str());
    std::string rmc = format("$GPRMC,%02d%02d%02d.000,%c,%02d%s,%c,%03d%s,%c,%s,%s,%s,,", t.hour, t.minute,
                             t.second, 'A', lat.whole, lat.minutes, ns, lon.whole, lon.minutes, ew, speed.c_str(),
                             course.c_str(), date.c_str());
    // The checksum covers the characters after the '$'.
    std::string out;
    for (std::string* sentence : {&gga, &rmc}) {
        std::string body = sentence->substr(1);
        append_nmea_checksum(body);
        out += '$';
        out += body;
    }
    return out;
}

std::string track_nmea(const std::vector<TrackPoint>& points)
{
    std::string text;
    // About 150 characters per point is only a reservation; the string still grows when needed.
    text.reserve(points.size() * 150);
    for (const TrackPoint& p : points)
        text += track_point_sentences(p);
    return text;
}

std::string track_nmea_name(int track, const std::string& time) { return format("TRK%d_%s.NMEA", track, time.c_str()); }

std::string device_display_name(const DeviceIdentity& identity)
{
    return format("%s_%09d", identity.user_name.c_str(), identity.serial_number);
}

std::string track_display_name(const DeviceIdentity& identity, int track)
{
    return format("%s_TRK_%d", device_display_name(identity).c_str(), track);
}

TrackFile read_track_file(const std::string& path)
{
    TrackFile file;
    std::FILE* f = open_file(path, "rb");
    if (!f)
        return file;
    auto image = std::make_unique<TrackImage>();
    // One byte is read past the image, so a longer file gives n above kTrackImageSize and is
    // marked WrongSize.
    size_t n = std::fread(image->data(), 1, image->size(), f);
    uint8_t beyond = 0;
    n += std::fread(&beyond, 1, 1, f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // A read error or an empty file leaves the status Unreadable and no image.
    if (failed || n == 0)
        return file;
    if (n != kTrackImageSize) {
        file.status = TrackFile::Status::WrongSize;
        return file;
    }
    file.status = TrackFile::Status::Read;
    file.image = std::move(image);
    return file;
}

}  // namespace zr45
