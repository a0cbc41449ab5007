/*
 * Turns device log records into track points, and stores points as fixed-size little-endian byte
 * runs and reads them back. gps_point_of scales a record's raw units, and gps_points applies it
 * across an array. encode_gps_points and decode_gps_points use put and take in the same field
 * order. That order must stay in step between the two functions and with kGpsPointBytes.
 */
#include "model/gps_point.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace zr45 {

namespace {
constexpr bool kLittleEndian = std::endian::native == std::endian::little;
}  // namespace

GpsPoint gps_point_of(const SbpRecord& r)
{
    GpsPoint p;
    const DecodedSbpTime t = decode_sbp_time(r.utc);
    p.valid_time = t.status == 0;
    // Without a valid date-time, ms stays 0 rather than being computed from out-of-range fields.
    p.ms = p.valid_time ? milliseconds_since_2000(t.time, r.msec) : 0;
    // A record with satellites but with lat and lon both 0 counts as no fix.
    p.fix = r.svid_count != 0 && (r.lat != 0 || r.lon != 0);
    // The count is clamped to 127 so the int8_t never turns negative: 200 becomes 127.
    p.satellites = static_cast<int8_t>(std::min<int>(r.svid_count, 127));
    p.lat = r.lat;
    p.lon = r.lon;
    // alt in cm, sog in cm/s and cog in hundredths of a degree become metres, m/s and degrees: alt
    // 12345 gives 123.45 m.
    p.elevation = float(r.alt) / 100.0f;
    p.speed = float(r.sog) / 100.0f;
    p.course = float(r.cog) / 100.0f;
    // hdop is recorded in steps of 0.2, so a raw 7 gives 1.4.
    p.hdop = float(r.hdop) / 5.0f;
    return p;
}

std::vector<GpsPoint> gps_points(const SbpRecord* records, size_t n)
{
    std::vector<GpsPoint> points(n);
    for (size_t i = 0; i < n; ++i)
        points[i] = gps_point_of(records[i]);
    return points;
}

namespace {

template <typename T>
void put(uint8_t*& at, T value)
{
    // Copying the value's bytes and reversing them on a big-endian host gives the same stream on
    // every machine, floats included.
    uint8_t bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    for (size_t k = 0; k < sizeof(T); ++k)  // little-endian whatever the machine
        *at++ = bytes[kLittleEndian ? k : sizeof(T) - 1 - k];
}

template <typename T>
T take(const uint8_t*& at)
{
    uint8_t bytes[sizeof(T)];
    for (size_t k = 0; k < sizeof(T); ++k)
        bytes[kLittleEndian ? k : sizeof(T) - 1 - k] = *at++;
    T value;
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

}  // namespace

std::vector<uint8_t> encode_gps_points(const GpsPoint* points, size_t n)
{
    // Each point takes exactly 34 bytes: 8 for ms, 1 for flags, 1 for satellites, and 4 each for
    // lat, lon and the four floats.
    std::vector<uint8_t> bytes(n * kGpsPointBytes);
    uint8_t* at = bytes.data();
    for (size_t i = 0; i < n; ++i) {
        const GpsPoint& p = points[i];
        put(at, p.ms);
        // The two booleans share one flags byte: bit 0 is valid_time and bit 1 is fix.
        put(at, static_cast<uint8_t>((p.valid_time ? 1 : 0) | (p.fix ? 2 : 0)));
        put(at, p.satellites);
        put(at, p.lat);
        put(at, p.lon);
        put(at, p.elevation);
        put(at, p.speed);
        put(at, p.course);
        put(at, p.hdop);
    }
    return bytes;
}

bool decode_gps_points(const uint8_t* bytes, size_t length, std::vector<GpsPoint>& points)
{
    // A partial trailing point fails the whole run and leaves points untouched.
    if (length % kGpsPointBytes != 0)
        return false;
    points.resize(length / kGpsPointBytes);
    const uint8_t* at = bytes;
    for (GpsPoint& p : points) {
        p.ms = take<int64_t>(at);
        const auto flags = take<uint8_t>(at);
        p.valid_time = flags & 1;
        p.fix = flags & 2;
        p.satellites = take<int8_t>(at);
        p.lat = take<int32_t>(at);
        p.lon = take<int32_t>(at);
        p.elevation = take<float>(at);
        p.speed = take<float>(at);
        p.course = take<float>(at);
        p.hdop = take<float>(at);
    }
    return true;
}

}  // namespace zr45
