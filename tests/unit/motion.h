#pragma once
// Sessions made from a described motion, whose speed results are known by
// construction: the speed at each whole second, changing linearly in
// between, and the course the rider follows, sampled into records at 1 Hz
// or 5 Hz, with the course over ground along it.
#include "analysis/speed_track.h"
#include "log_records.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

namespace zr45::testing {

// Metres east and north of the start after running d metres.
using Course = std::function<std::pair<double, double>(double d)>;

inline Course due_north()
{
    return [](double d) { return std::pair{0.0, d}; };
}

// Out north for `out` metres, an arc of `radius` turning `degrees` to the
// right, then straight on along the new course.
inline Course arc_turn(double out, double radius, double degrees)
{
    const double pi = 3.14159265358979323846;
    const double turn = degrees * pi / 180.0;
    return [=](double d) {
        if (d <= out)
            return std::pair{0.0, d};
        const double arc = turn * radius;
        const double a = std::min(d - out, arc) / radius;
        const double east = radius - radius * std::cos(a), north = out + radius * std::sin(a);
        const double on = std::max(d - out - arc, 0.0);
        return std::pair{east + on * std::sin(turn), north + on * std::cos(turn)};
    };
}

// Out north for `out` metres, a half circle of `radius` to the east, then
// back south on a line 2 * radius from the way out.
inline Course u_turn(double out, double radius) { return arc_turn(out, radius, 180); }

struct Motion {
    std::vector<double> speed;  // m/s at seconds 0, 1, 2, ...
    Course course = due_north();

    // Each leg holds a speed for a number of whole seconds; from one leg to
    // the next the speed changes over one second.
    static Motion legs(std::initializer_list<std::pair<double, int>> legs, Course course = due_north())
    {
        Motion m;
        for (const auto& [v, seconds] : legs)
            m.speed.insert(m.speed.end(), static_cast<size_t>(seconds), v);
        m.course = std::move(course);
        return m;
    }
    double duration() const { return double(speed.size() - 1); }
    double speed_at(double t) const
    {
        const size_t k = std::min(static_cast<size_t>(t), speed.size() - 2);
        return speed[k] + (speed[k + 1] - speed[k]) * (t - double(k));
    }
    // The distance run by time t: the speed's exact integral.
    double distance_at(double t) const { return distance_at(t, whole_second_distances()); }
    // The motion sampled hz times a second from 2024-06-15 10:00:00, near 52.5 N 13.4 E.
    std::vector<SbpRecord> records(int hz) const
    {
        const long long start = 24LL * 365 * 86400 + 6 * 86400 + 166 * 86400 + 10 * 3600;  // 2024-06-15 10:00
        const int32_t lat0 = 525000000, lon0 = 134000000;
        const std::vector<double> at_seconds = whole_second_distances();
        std::vector<SbpRecord> out;
        const int samples = static_cast<int>(duration()) * hz;
        for (int k = 0; k <= samples; ++k) {
            const double t = double(k) / hz;
            const auto [east, north] = course(distance_at(t, at_seconds));
            SbpRecord r = record_at(time_after_2000(start + k / hz),
                                    lat0 + static_cast<int32_t>(std::lround(north / kMetresPerLatUnit)),
                                    lon0 + static_cast<int32_t>(std::lround(east / metres_per_lon_unit(lat0))));
            r.msec = static_cast<uint16_t>(k % hz * (1000 / hz));
            r.sog = static_cast<uint16_t>(std::lround(speed_at(t) * 100));
            r.cog = course_at(distance_at(t, at_seconds));
            out.push_back(r);
        }
        return out;
    }

    // The course over ground in 0.01 degree after running d metres.
    uint16_t course_at(double d) const
    {
        const auto [e1, n1] = course(std::max(d - 0.01, 0.0));
        const auto [e2, n2] = course(d + 0.01);
        const double deg = std::atan2(e2 - e1, n2 - n1) * 180.0 / 3.14159265358979323846;
        return static_cast<uint16_t>(std::lround((deg < 0 ? deg + 360.0 : deg) * 100) % 36000);
    }

private:
    std::vector<double> whole_second_distances() const
    {
        std::vector<double> d(speed.size(), 0.0);
        for (size_t k = 1; k < speed.size(); ++k)
            d[k] = d[k - 1] + (speed[k - 1] + speed[k]) / 2;
        return d;
    }
    double distance_at(double t, const std::vector<double>& at_seconds) const
    {
        const size_t k = std::min(static_cast<size_t>(t), speed.size() - 2);
        const double tau = t - double(k);
        return at_seconds[k] + speed[k] * tau + (speed[k + 1] - speed[k]) * tau * tau / 2;
    }
};

inline SpeedTrack track_of(const std::vector<SbpRecord>& records)
{
    return speed_track(records.data(), records.size());
}

}  // namespace zr45::testing
