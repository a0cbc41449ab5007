// The generated speed-sailing session that fills the simulated log: a rider
// on the water in a gusty wind, second by second.
#include "sim/log_memory.h"

#include "model/sbp_file.h"
#include "sim/random.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace zr45::sim {

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;

double radians(double degrees) { return degrees * kPi / 180.0; }
double wrap(double degrees) { return std::fmod(std::fmod(degrees, 360.0) + 360.0, 360.0); }

// How fast a board sails at an angle to the wind, as a share of the wind's
// speed: slow close to it, fastest on a broad reach, slower again downwind.
double polar(double angle)
{
    static constexpr std::array<std::pair<double, double>, 7> table = {
        {{40, 0.70}, {60, 1.00}, {90, 1.30}, {120, 1.50}, {140, 1.40}, {160, 1.05}, {180, 0.85}}};
    angle = std::clamp(angle, table.front().first, table.back().first);
    for (size_t k = 1; k < table.size(); ++k) {
        const auto [a0, v0] = table[k - 1];
        const auto [a1, v1] = table[k];
        if (angle <= a1)
            return v0 + (v1 - v0) * (angle - a0) / (a1 - a0);
    }
    return table.back().second;
}

// The rider's plan, second by second: waiting on the beach, then legs at
// several angles to the wind (beam and broad reaches, most of them back and
// forth along one line, upwind legs when the wind has carried the rider away,
// broad ones when too far upwind), carved jibes between reaches and tacks
// between upwind legs, each with its own radius and loss of speed, and now
// and then a fall with a water start. The wind has its own strength and
// direction for each ride and gusts and lulls within it, which the board's
// speed follows. The legs turn back towards where the rider started, so the
// session stays in one place.
class SpeedSession {
public:
    SpeedSession(Lcg& rnd, double wind_from) : rnd_(rnd), wind_from_(wind_from)
    {
        wind_ = 7.5 + 2.5 * rnd_.next();
        next_fall_ = 10 + static_cast<int>(30 * rnd_.next());
        heading_ = wind_from_ + 90;
    }

    // One second on: the new speed (m/s) and heading (degrees).
    void step(int32_t i)
    {
        blow();
        switch (phase_) {
        case Phase::Beach:
            speed_ = 0.2 * rnd_.next();
            heading_ = 360.0 * rnd_.next();
            if (i >= 90)
                start_leg(90.0, 1);
            break;
        case Phase::Leg: sail(); break;
        case Phase::Turn: turn(); break;
        case Phase::Down:
            speed_ = std::max(0.3 * rnd_.next(), speed_ - 3.0);
            if (--left_ <= 0)
                start_leg(next_angle_, side_);
            break;
        }
        speed_ = std::max(speed_, 0.0);
        const double h = radians(heading_);
        east_ += speed_ * std::sin(h);
        north_ += speed_ * std::cos(h);
    }
    double speed() const { return speed_; }
    double heading() const { return wrap(heading_); }

private:
    enum class Phase { Beach, Leg, Turn, Down };

    // Gusts and lulls: the wind drifts towards a strength for a while, then another.
    void blow()
    {
        if (--gust_left_ <= 0) {
            gust_target_ = rnd_.next() < 0.5 ? 1.1 + 0.25 * rnd_.next() : 0.75 + 0.2 * rnd_.next();
            gust_left_ = 10 + static_cast<int>(40 * rnd_.next());
        }
        gust_ += 0.2 * (gust_target_ - gust_) + (rnd_.next() - 0.5) * 0.03;
    }

    // Metres downwind of the start, and across the wind.
    double downwind() const
    {
        const double to = radians(wind_from_ + 180);
        return east_ * std::sin(to) + north_ * std::cos(to);
    }
    double across() const
    {
        const double a = radians(wind_from_ + 90);
        return east_ * std::sin(a) + north_ * std::cos(a);
    }

    // A leg at an angle to the wind on a side (1: the wind from the left of
    // the course, -1: from its right).
    void start_leg(double angle, int side)
    {
        phase_ = Phase::Leg;
        angle_ = angle;
        side_ = side;
        skill_ = 0.9 + 0.15 * rnd_.next();
        leg_left_ = angle < 70 ? 150 + 150 * rnd_.next() : 250 + 450 * rnd_.next();
        accel_ = 0.6 + 0.8 * rnd_.next();
    }

    void sail()
    {
        const double chop = (rnd_.next() - 0.5) * 0.8;
        const double target = wind_ * gust_ * polar(angle_) * skill_ + chop;
        speed_ += std::clamp(target - speed_, -1.5, accel_);
        heading_ = wind_from_ + side_ * angle_ + (rnd_.next() - 0.5) * 4.0;
        leg_left_ -= speed_;
        // Far enough, or as far across the wind as the rider goes.
        const bool away = across() * side_ > 600;
        if (leg_left_ <= 0 || away)
            plan_turn();
    }

    // The next leg's angle, and the turn into it: a tack from an upwind leg
    // into another, else a jibe.
    void plan_turn()
    {
        const double off = downwind();
        const bool upwind_before = angle_ < 70;
        if (off > 250)
            next_angle_ = 48 + 12 * rnd_.next();
        else if (off < -250)
            next_angle_ = 140 + 15 * rnd_.next();
        else if (!upwind_before && angle_ < 115 && rnd_.next() < 0.6)
            next_angle_ = std::clamp(angle_ + (rnd_.next() - 0.5) * 10, 80.0, 115.0);  // back along the line
        else
            next_angle_ = rnd_.next() < 0.5 ? 80 + 25 * rnd_.next() : 110 + 25 * rnd_.next();
        tack_ = upwind_before && next_angle_ < 70;
        // A jibe turns through downwind, a tack through the wind.
        swing_ = tack_ ? angle_ + next_angle_ : 360 - angle_ - next_angle_;
        direction_ = tack_ ? -side_ : side_;
        turned_ = 0;
        radius_ = 8 + 18 * rnd_.next();
        // Most jibes carved on the plane, now and then one that stalls.
        loss_ = tack_ ? 0.4 + 0.3 * rnd_.next() : rnd_.next() < 0.8 ? 0.03 + 0.09 * rnd_.next() : 0.15 + 0.15 * rnd_.next();
        floor_ = tack_ ? 0.4 + 1.2 * rnd_.next() : 1.2 + 2.5 * rnd_.next();
        // A fall every 25 to 65 turns, part way round.
        fall_at_ = -1;
        if (++turns_ >= next_fall_) {
            fall_at_ = swing_ * (0.2 + 0.6 * rnd_.next());
            next_fall_ = turns_ + 25 + static_cast<int>(40 * rnd_.next());
        }
        side_ = -side_;
        phase_ = Phase::Turn;
    }

    void turn()
    {
        // A carve as tight as the radius at this speed allows, slowing as it
        // goes; a tack swings through the wind nearly standing.
        const double rate = tack_ ? 15 + 10 * rnd_.next() : std::clamp(speed_ / radius_ * 180 / kPi, 12.0, 45.0);
        const double step = std::min(swing_ - turned_, rate);
        turned_ += step;
        heading_ += direction_ * step;
        speed_ = std::max(speed_ * (1 - loss_), floor_) + (rnd_.next() - 0.5) * 0.3;
        if (fall_at_ >= 0 && turned_ >= fall_at_) {
            phase_ = Phase::Down;
            left_ = 20 + static_cast<int>(30 * rnd_.next());
            heading_ = wind_from_ + side_ * next_angle_;
        } else if (turned_ >= swing_) {
            start_leg(next_angle_, side_);
        }
    }

    Lcg& rnd_;
    double wind_from_;
    double wind_ = 9;  // the mean wind, m/s
    double gust_ = 1, gust_target_ = 1;
    int gust_left_ = 0;
    Phase phase_ = Phase::Beach;
    double speed_ = 0, heading_ = 0;
    double east_ = 0, north_ = 0;
    double angle_ = 90, skill_ = 1, leg_left_ = 0, accel_ = 1;
    int side_ = 1;
    double next_angle_ = 90, swing_ = 0, turned_ = 0, radius_ = 15, loss_ = 0.1, floor_ = 1, fall_at_ = -1;
    int direction_ = 1;
    int turns_ = 0, next_fall_ = 0;
    bool tack_ = false;
    int left_ = 0;
};

}  // namespace

std::vector<uint8_t> generate_ride(int32_t n, int k, int64_t start_s, uint32_t seed)
{
    std::vector<uint8_t> out(static_cast<size_t>(std::max(n, 0)) * kSbpRecordSize);
    Lcg rnd;
    rnd.state = seed * 2654435761u + static_cast<uint32_t>(k);
    rnd.next();
    // The wind of the day: from the south-west, give or take 40 degrees.
    SpeedSession session(rnd, 185 + 80 * rnd.next());
    double lat = 52.3702;  // a summer morning on the water
    double lon = 4.8952;
    double alt_m = 2.0;
    // 2024-06-15 06:30:00 UTC.
    const int64_t first_second = 8932 * 86400LL + 6 * 3600 + 30 * 60;
    for (int32_t i = 0; i < n; ++i) {
        session.step(i);
        const double speed = session.speed();
        const double heading = session.heading();
        const double climb = (rnd.next() - 0.5) * 0.4;
        const double h = radians(heading);
        lat += speed * std::cos(h) / kMetresPerDegree;
        lon += speed * std::sin(h) / (kMetresPerDegree * std::cos(radians(lat)));
        alt_m = std::clamp(alt_m + climb, 0.0, 4.0);

        const SbpTime when = sbp_time_at((first_second + start_s + i) * 1000);

        SbpRecord r;
        r.svid_count = static_cast<uint8_t>(7 + int(rnd.next() * 5));
        r.hdop = static_cast<uint8_t>(4 + int(rnd.next() * 6));
        r.msec = static_cast<uint16_t>(when.second * 1000);
        r.utc = encode_sbp_time(when);
        r.svid_list = 0;
        for (int s = 0; s < r.svid_count; ++s)
            r.svid_list |= 1u << ((s * 3 + 1) % 32);
        r.lat = static_cast<int32_t>(std::lround(lat * 1e7));
        r.lon = static_cast<int32_t>(std::lround(lon * 1e7));
        r.alt = static_cast<int32_t>(std::lround(alt_m * 100));
        // Now and then the receiver's speed jumps for one record.
        const double glitch = i % 2000 == 777 ? 12.0 : 0.0;
        r.sog = static_cast<uint16_t>(std::lround((speed + glitch) * 100));
        r.cog = static_cast<uint16_t>(std::lround(heading * 100) % 36000);
        r.climb_rate = static_cast<int16_t>(std::lround(climb * 100));
        r.ee_vel = i == 0 ? kSegmentStartBit : 0;
        r.ee_cr = 0;
        encode_sbp_record(r, out.data() + static_cast<size_t>(i) * kSbpRecordSize);
    }
    return out;
}

}  // namespace zr45::sim
