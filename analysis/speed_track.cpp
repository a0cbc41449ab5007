#include "analysis/speed_track.h"

#include "model/text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zr45 {

namespace {

// The candidate points (a valid time, a fix, time going forward, the
// filter's HDOP, satellites and top speed) before the spike test, with their
// times in milliseconds after 2000. An HDOP or a satellite count that the
// points do not hold is not judged.
std::vector<SpeedPoint> timed_points(const GpsPoint* track, size_t n, const RecordFilter& filter,
                                     std::vector<LeftOutReason>& reasons)
{
    std::vector<SpeedPoint> points;
    points.reserve(n);
    int64_t last = std::numeric_limits<int64_t>::min();
    // A little room, so that a limit of 5 admits the device's 25 steps of 0.2.
    const double max_hdop = filter.max_hdop + 1e-6;
    for (size_t i = 0; i < n; ++i) {
        const GpsPoint& r = track[i];
        if (!r.valid_time) {
            reasons[i] = LeftOutReason::InvalidTime;
            continue;
        }
        if (!r.fix || r.satellites == 0 || (r.lat == 0 && r.lon == 0)) {
            reasons[i] = LeftOutReason::NoFix;
            continue;
        }
        // The time's order is the log's, whatever the quality of the fix.
        if (r.ms <= last) {
            reasons[i] = LeftOutReason::TimeBackwards;
            continue;
        }
        last = r.ms;
        if (!std::isnan(r.hdop) && double(r.hdop) > max_hdop) {
            reasons[i] = LeftOutReason::Hdop;
            continue;
        }
        if (r.satellites >= 0 && r.satellites < filter.min_satellites) {
            reasons[i] = LeftOutReason::Satellites;
            continue;
        }
        const double speed = std::isnan(r.speed) ? 0.0 : double(r.speed);
        if (speed > filter.max_speed) {
            reasons[i] = LeftOutReason::SpeedSpike;
            continue;
        }
        SpeedPoint p;
        p.record = i;
        p.t = double(r.ms);
        p.speed = speed;
        p.lat = r.lat;
        p.lon = r.lon;
        p.cog = std::isnan(r.course) ? 0 : static_cast<uint16_t>(std::lround(double(r.course) * 100) % 36000);
        points.push_back(p);
    }
    return points;
}

// The speed spikes among the candidates. A spike is a group of one or more
// consecutive candidates that all lie beyond reach of the usable record
// before the group and of the one after it, on the same side of both: beyond
// reach means farther in speed than max_accel times the time between. A
// single record is the common case; two or three in a row happen, and a
// group test catches them where comparing each with its neighbours would let
// one vouch for the next. A record at either end of the log has one
// neighbour, and a spike there cannot be told from a step that stays: it is
// judged by the top speed alone (a session may start or end in full flight).
// The records of a group lie within max_speed / max_accel of the record
// before in time, so each test looks at a few seconds of records.
std::vector<bool> speed_spikes(const std::vector<SpeedPoint>& c, const RecordFilter& filter)
{
    const double accel = filter.max_accel / 1000.0;  // m/s per millisecond
    // +1 when record j lies beyond the reach of record i above it, -1 below, 0 within reach.
    auto beyond = [&](size_t i, size_t j) {
        const double dv = c[j].speed - c[i].speed;
        const double reach = accel * std::abs(c[j].t - c[i].t);
        return dv > reach ? 1 : dv < -reach ? -1 : 0;
    };
    std::vector<bool> spike(c.size(), false);
    size_t before = 0;  // the last record kept
    for (size_t k = 1; k < c.size();) {
        const int side = beyond(before, k);
        size_t after = k;
        while (side != 0 && after < c.size() && beyond(before, after) == side)
            ++after;
        const bool group = side != 0 && after < c.size() && [&] {
            for (size_t j = k; j < after; ++j)
                if (beyond(after, j) != side)
                    return false;
            return true;
        }();
        if (!group) {
            before = k++;  // within reach, or a step that stays
            continue;
        }
        for (size_t j = k; j < after; ++j)
            spike[j] = true;
        k = after;
    }
    return spike;
}

// A track's speeds from its positions: each point's is that of the way to
// it from the point before, over the time between; the first point's, and
// that of a point after a pause, that of the way on to the next (0 alone).
void speeds_of_the_way(SpeedTrack& track)
{
    std::vector<SpeedPoint>& p = track.points;
    auto way_speed = [&](size_t k) { return (p[k + 1].distance - p[k].distance) / (p[k + 1].t - p[k].t); };
    for (size_t k = p.size(); k-- > 0;) {
        if (k > 0 && !track.pause_after(k - 1))
            p[k].speed = way_speed(k - 1);
        else
            p[k].speed = k + 1 < p.size() && !track.pause_after(k) ? way_speed(k) : 0.0;
    }
}

}  // namespace

std::string time_of_day_text(int64_t ms)
{
    const int64_t s = ms / 1000 - (ms % 1000 < 0 ? 1 : 0);
    const long of_day = static_cast<long>(((s % 86400) + 86400) % 86400);
    return format("%02ld:%02ld:%02ld", of_day / 3600, of_day / 60 % 60, of_day % 60);
}

size_t LeftOut::count(LeftOutReason reason) const
{
    switch (reason) {
    case LeftOutReason::None: return 0;
    case LeftOutReason::InvalidTime: return invalid_time;
    case LeftOutReason::NoFix: return no_fix;
    case LeftOutReason::TimeBackwards: return time_backwards;
    case LeftOutReason::Hdop: return hdop;
    case LeftOutReason::Satellites: return satellites;
    case LeftOutReason::SpeedSpike: return speed_spike;
    }
    return 0;
}

std::string left_out_reason_text(LeftOutReason reason, const RecordFilter& filter)
{
    switch (reason) {
    case LeftOutReason::None: return {};
    case LeftOutReason::InvalidTime: return "invalid date-time";
    case LeftOutReason::NoFix: return "no fix";
    case LeftOutReason::TimeBackwards: return "time not going forward";
    case LeftOutReason::Hdop: return format("HDOP above %g", filter.max_hdop);
    case LeftOutReason::Satellites: return format("fewer than %d satellites", filter.min_satellites);
    case LeftOutReason::SpeedSpike: return "speed spike";
    }
    return {};
}

SpeedTrack speed_track(const SbpRecord* records, size_t n, const RecordFilter& filter)
{
    const std::vector<GpsPoint> points = gps_points(records, n);
    return speed_track(points.data(), n, filter);
}

SpeedTrack speed_track(const GpsPoint* records, size_t n, const RecordFilter& filter)
{
    SpeedTrack track;
    track.records = n;
    track.filter = filter;
    track.reasons.assign(n, LeftOutReason::None);
    std::vector<SpeedPoint>& points = track.points;
    points = timed_points(records, n, filter, track.reasons);
    track.speed_from_positions = std::any_of(records, records + n, [](const GpsPoint& p) { return p.speed_from_positions; });
    const std::vector<bool> spike = speed_spikes(points, filter);
    // The points kept move down in place.
    size_t kept = 0;
    for (size_t k = 0; k < points.size(); ++k) {
        if (spike[k]) {
            track.reasons[points[k].record] = LeftOutReason::SpeedSpike;
            continue;
        }
        // Times in whole milliseconds until here: the seconds after the first
        // point come out exact to the millisecond.
        SpeedPoint p = points[k];
        if (kept == 0)
            track.start_ms = static_cast<int64_t>(p.t);
        p.t = (p.t - double(track.start_ms)) / 1000.0;
        if (kept > 0) {
            const SpeedPoint& q = points[kept - 1];
            const double dt = p.t - q.t;
            if (dt > kPauseSeconds)
                p.distance = q.distance;
            else if (track.speed_from_positions)
                p.distance = q.distance + great_circle_metres(q.lat, q.lon, p.lat, p.lon);
            else
                p.distance = q.distance + (q.speed + p.speed) / 2 * dt;
        }
        points[kept++] = p;
    }
    points.resize(kept);
    if (track.speed_from_positions)
        speeds_of_the_way(track);
    LeftOut& o = track.left_out;
    for (LeftOutReason r : track.reasons) {
        switch (r) {
        case LeftOutReason::None: break;
        case LeftOutReason::InvalidTime: ++o.invalid_time; break;
        case LeftOutReason::NoFix: ++o.no_fix; break;
        case LeftOutReason::TimeBackwards: ++o.time_backwards; break;
        case LeftOutReason::Hdop: ++o.hdop; break;
        case LeftOutReason::Satellites: ++o.satellites; break;
        case LeftOutReason::SpeedSpike: ++o.speed_spike; break;
        }
    }
    return track;
}

double LocalFrame::y(int32_t lat) const { return double(int64_t(lat) - lat0) * kMetresPerLatUnit; }

double metres_per_lon_unit(int32_t lat)
{
    return kMetresPerLatUnit * std::cos(double(lat) * 1e-7 * 3.14159265358979323846 / 180.0);
}

double great_circle_metres(int32_t lat1, int32_t lon1, int32_t lat2, int32_t lon2)
{
    // The haversine form: exact to a millimetre over a metre as over a mile.
    constexpr double kRadiansPerUnit = 3.14159265358979323846 / 180.0 * 1e-7;
    const double phi1 = double(lat1) * kRadiansPerUnit, phi2 = double(lat2) * kRadiansPerUnit;
    const double half_dphi = double(int64_t(lat2) - lat1) * kRadiansPerUnit / 2;
    const double half_dlambda = double(int64_t(lon2) - lon1) * kRadiansPerUnit / 2;
    const double h = std::sin(half_dphi) * std::sin(half_dphi) +
                     std::cos(phi1) * std::cos(phi2) * std::sin(half_dlambda) * std::sin(half_dlambda);
    return 2 * kEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

LocalFrame local_frame(const SpeedTrack& track)
{
    LocalFrame f;
    if (track.empty())
        return f;
    int32_t lat_lo = track.points.front().lat, lat_hi = lat_lo;
    int32_t lon_lo = track.points.front().lon, lon_hi = lon_lo;
    for (const SpeedPoint& p : track.points) {
        lat_lo = std::min(lat_lo, p.lat);
        lat_hi = std::max(lat_hi, p.lat);
        lon_lo = std::min(lon_lo, p.lon);
        lon_hi = std::max(lon_hi, p.lon);
    }
    f.lat0 = static_cast<int32_t>((int64_t(lat_lo) + lat_hi) / 2);
    f.lon0 = static_cast<int32_t>((int64_t(lon_lo) + lon_hi) / 2);
    f.metres_per_lon_unit = zr45::metres_per_lon_unit(f.lat0);
    f.half_width = std::max(-f.x(lon_lo), f.x(lon_hi));
    f.half_height = std::max(-f.y(lat_lo), f.y(lat_hi));
    return f;
}

size_t nearest_point_in_time(const SpeedTrack& track, double t)
{
    const auto& p = track.points;
    auto it = std::lower_bound(p.begin(), p.end(), t, [](const SpeedPoint& a, double v) { return a.t < v; });
    if (it == p.end())
        return p.size() - 1;
    if (it != p.begin() && t - std::prev(it)->t <= it->t - t)
        --it;
    return static_cast<size_t>(it - p.begin());
}

size_t nearest_point_at(const SpeedTrack& track, const LocalFrame& frame, double x, double y)
{
    size_t best = 0;
    double best_d2 = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < track.points.size(); ++k) {
        const double dx = frame.x(track.points[k].lon) - x;
        const double dy = frame.y(track.points[k].lat) - y;
        const double d2 = dx * dx + dy * dy;
        if (d2 < best_d2) {
            best_d2 = d2;
            best = k;
        }
    }
    return best;
}

}  // namespace zr45
