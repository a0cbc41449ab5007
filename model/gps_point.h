#pragma once
// One point of a track as a logger recorded it, whatever file it came from:
// the device's own log, GPX, NMEA or FIT. What a file lacks stays unknown.
#include "model/sbp_file.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace zr45 {

struct GpsPoint {
    int64_t ms = 0;           // milliseconds after 2000-01-01 00:00:00 UTC
    bool valid_time = false;  // ms holds the point's time
    bool fix = false;         // lat and lon hold a position
    int8_t satellites = -1;   // satellites used; -1: unknown
    int32_t lat = 0;          // 1e-7 degree, north positive
    int32_t lon = 0;          // 1e-7 degree, east positive
    // NaN where unknown.
    float elevation = NAN;  // metres
    float speed = NAN;      // m/s, as the logger recorded it
    float course = NAN;     // degrees from north, clockwise
    float hdop = NAN;
    // The speed is not the logger's: it was worked out from the positions
    // (the way from the point before over the time between).
    bool speed_from_positions = false;
};

// A record of the device's log as a point: a valid date-time, a fix when a
// satellite was used and the position is not 0, 0; the HDOP of its steps of
// 0.2; the speed over ground, course and altitude.
GpsPoint gps_point_of(const SbpRecord& r);
std::vector<GpsPoint> gps_points(const SbpRecord* records, size_t n);

// Points as bytes to keep (kGpsPointBytes each, little-endian) and back;
// false for bytes that are not whole points.
constexpr size_t kGpsPointBytes = 34;
std::vector<uint8_t> encode_gps_points(const GpsPoint* points, size_t n);
bool decode_gps_points(const uint8_t* bytes, size_t length, std::vector<GpsPoint>& points);

}  // namespace zr45
