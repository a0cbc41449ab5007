#pragma once
// The records of a log that speed results may rest on, in time order, with
// the distance run so far. Speeds come from the records' Doppler speed: the
// speed between two records is taken to change linearly from one to the
// other, and the distance is that speed integrated over time, so a 1 Hz and a
// 5 Hz log of the same motion describe the same speed curve. Positions are
// kept only to find turns and to draw the track, but for a track whose
// records hold no speed: its distance runs along its positions.
#include "model/sbp_file.h"
#include "model/gps_point.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zr45 {

// Longer than this between two records is a pause: the time passes, no
// distance is run (the device logs nothing below its minimum speed).
constexpr double kPauseSeconds = 10.0;

// Which records results may rest on. The defaults are the rules the speed
// rankings count by; the limits here are their one place.
struct RecordFilter {
    double max_hdop = 5.0;    // the record's hdop field counts steps of 0.2
    int min_satellites = 5;   // svid_count
    // A record is a speed spike when its speed lies more than max_accel times
    // the time to each usable neighbour away from both, on the same side, or
    // above max_speed. Per second squared, so a 1 Hz and a 5 Hz log of the
    // same motion are judged alike.
    double max_accel = 5.0;   // m/s^2
    double max_speed = 50.0;  // m/s
};

// Why a record was left out; None for a record that is used. A record has
// one reason, the first of these that applies.
enum class LeftOutReason : uint8_t { None, InvalidTime, NoFix, TimeBackwards, Hdop, Satellites, SpeedSpike };
// Every reason, in the order the counts are shown.
constexpr LeftOutReason kLeftOutReasons[] = {LeftOutReason::InvalidTime, LeftOutReason::NoFix,
                                             LeftOutReason::TimeBackwards, LeftOutReason::Hdop,
                                             LeftOutReason::Satellites,   LeftOutReason::SpeedSpike};

struct SpeedPoint {
    size_t record = 0;    // index of the record in the log, from 0
    double t = 0;         // seconds after the first usable record
    double speed = 0;     // m/s
    double distance = 0;  // metres run since the first usable record
    int32_t lat = 0;      // 1e-7 degree
    int32_t lon = 0;
    uint16_t cog = 0;     // course over ground, 0.01 degree
};

// How many records were left out, by reason.
struct LeftOut {
    size_t invalid_time = 0;    // the date-time does not decode as valid
    size_t no_fix = 0;          // no satellite used, or the position 0, 0
    size_t time_backwards = 0;  // not later than the record with a valid time and a fix before it
    size_t speed_spike = 0;
    size_t hdop = 0;            // HDOP above the filter's limit
    size_t satellites = 0;      // fewer satellites than the filter asks
    size_t total() const { return invalid_time + no_fix + time_backwards + speed_spike + hdop + satellites; }
    size_t count(LeftOutReason reason) const;
};

struct SpeedTrack {
    std::vector<SpeedPoint> points;
    LeftOut left_out;
    std::vector<LeftOutReason> reasons;  // one per record looked at; None for the records used
    RecordFilter filter;                 // the limits the records were judged by
    size_t records = 0;   // records looked at
    // The log's index of the first record looked at: a session's track
    // counts its records from there. SpeedPoint::record and reasons count
    // from the first record looked at.
    size_t first_record = 0;
    int64_t start_ms = 0;  // the first usable record, milliseconds after 2000-01-01 00:00:00 UTC
    // The records hold no speed of their own: the distance runs along the
    // positions, the speed is constant between two points (the way between
    // them over the time), and a point's speed is that of the way to it.
    bool speed_from_positions = false;
    bool empty() const { return points.empty(); }
    // The clock time of a point's time, in milliseconds after 2000.
    int64_t clock_ms(double t) const { return start_ms + static_cast<int64_t>(t * 1000.0 + 0.5); }
    // Whether the time from point k to k + 1 is a pause.
    bool pause_after(size_t k) const { return points[k + 1].t - points[k].t > kPauseSeconds; }
    // The record browser's row (from 1) of a point's record.
    size_t browser_row(size_t k) const { return first_record + points[k].record + 1; }
    // Why the record in a browser row (from 1) was left out; None for a row
    // this track did not look at.
    LeftOutReason reason_at_row(size_t row) const
    {
        return row > first_record && row - first_record <= reasons.size() ? reasons[row - first_record - 1]
                                                                          : LeftOutReason::None;
    }
};

// "hh:mm:ss" of a time given in milliseconds after 2000-01-01 00:00:00 (UTC).
std::string time_of_day_text(int64_t ms_since_2000);

// The usable points of n points, with why each other one was left out.
SpeedTrack speed_track(const GpsPoint* points, size_t n, const RecordFilter& filter = {});
// The same of n records of the device's log.
SpeedTrack speed_track(const SbpRecord* records, size_t n, const RecordFilter& filter = {});
// What the records table and the counts say of a reason: "HDOP above 5",
// "speed spike"; empty for None.
std::string left_out_reason_text(LeftOutReason reason, const RecordFilter& filter);

// Where a point lies, in metres east and north of the middle of the track:
// an equirectangular projection, true to scale over a session's few kilometres.
struct LocalFrame {
    int32_t lat0 = 0;
    int32_t lon0 = 0;
    double metres_per_lon_unit = 0;  // per 1e-7 degree
    double half_width = 0;           // metres from the middle to the track's east and west ends
    double half_height = 0;          // and to its north and south ends
    double x(int32_t lon) const { return double(int64_t(lon) - lon0) * metres_per_lon_unit; }
    double y(int32_t lat) const;
};
LocalFrame local_frame(const SpeedTrack& track);

// The earth's mean radius in metres.
constexpr double kEarthRadius = 6371008.8;
// Metres of one 1e-7 degree of latitude on a sphere of the earth's mean
// radius, and of one 1e-7 degree of longitude at a latitude.
constexpr double kMetresPerLatUnit = kEarthRadius * 3.14159265358979323846 / 180.0 * 1e-7;
double metres_per_lon_unit(int32_t lat);

// The great-circle distance in metres between two positions (1e-7 degree)
// on a sphere of the earth's mean radius: the way a track's speed from its
// positions is measured.
double great_circle_metres(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2);

// The square of the distance in metres between two positions (1e-7 degree),
// on a sphere of the earth's mean radius, flat over the few hundred metres it
// is used for; lon_scale is metres_per_lon_unit of the first one's latitude.
inline double squared_metres_between(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2, double lon_scale)
{
    const double dy = double(int64_t(lat2) - lat1) * kMetresPerLatUnit;
    const double dx = double(int64_t(lon2) - lon1) * lon_scale;
    return dx * dx + dy * dy;
}

// The point nearest in time to t (seconds after the first point); the track
// must not be empty.
size_t nearest_point_in_time(const SpeedTrack& track, double t);
// The point nearest to a place given in the frame's metres.
size_t nearest_point_at(const SpeedTrack& track, const LocalFrame& frame, double x, double y);

}  // namespace zr45
