#include "model/gps_point.h"

#include <algorithm>

namespace zr45 {

GpsPoint gps_point_of(const SbpRecord& r)
{
    GpsPoint p;
    const DecodedSbpTime t = decode_sbp_time(r.utc);
    p.valid_time = t.status == 0;
    p.ms = p.valid_time ? milliseconds_since_2000(t.time, r.msec) : 0;
    p.fix = r.svid_count != 0 && (r.lat != 0 || r.lon != 0);
    p.satellites = static_cast<int8_t>(std::min<int>(r.svid_count, 127));
    p.lat = r.lat;
    p.lon = r.lon;
    p.elevation = float(r.alt) / 100.0f;
    p.speed = float(r.sog) / 100.0f;
    p.course = float(r.cog) / 100.0f;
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

}  // namespace zr45
