// The position log: its memory, the generated ride, and the log requests
// (memory reads, log information, header, quick and full clear).
#include "sim/device_model.h"

#include "analysis/log_sessions.h"
#include "model/sbp_file.h"
#include "sim/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zr45::sim {

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;

bool in_range(int k, int first, int count) { return count > 0 && k >= first && k < first + count; }

// The rider's plan, second by second: waiting on the beach, reaches out and
// back along one lane 600 to 900 m long, carved jibes at either end (most
// tight enough to come back within 50 m of the way out, some wider), and now
// and then a fall with a water start back the other way. The rider steers
// back towards the lane's line, so the session stays in one place.
class SpeedSession {
public:
    explicit SpeedSession(Lcg& rnd) : rnd_(rnd) {}

    // One second on: the new speed (m/s) and heading (degrees).
    void step(int32_t i)
    {
        switch (phase_) {
        case Phase::Beach:
            target_ = 0.2 * rnd_.next();
            heading_ = 360.0 * rnd_.next();
            if (i >= 90)
                start_leg(true);
            break;
        case Phase::Reach: {
            const double steer = std::clamp(0.03 * across(), -6.0, 6.0);
            target_ = leg_speed_ + (rnd_.next() - 0.5) * 1.2;
            heading_ = leg_heading_ + (out_ ? -steer : steer) + (rnd_.next() - 0.5) * 4.0;
            if (out_ ? along() >= leg_end_ : along() <= leg_end_) {
                ++legs_;
                if (legs_ % 7 == 0) {
                    phase_ = Phase::Down;
                    down_left_ = 25 + int(rnd_.next() * 20);
                } else {
                    phase_ = Phase::Jibe;
                    radius_ = rnd_.next() < 0.75 ? 10.0 + 10.0 * rnd_.next() : 28.0 + 8.0 * rnd_.next();
                    turned_ = 0;
                }
            }
            break;
        }
        case Phase::Jibe: {
            // Slowing down first, then a carve to port.
            target_ = 7.0;
            const double turn = speed_ > 10.0 ? 0.0 : std::min(180.0 - turned_, speed_ / radius_ * 180.0 / kPi);
            turned_ += turn;
            heading_ = std::fmod(heading_ - turn + 360.0, 360.0);
            if (turned_ >= 180.0)
                start_leg(!out_);
            break;
        }
        case Phase::Down:
            target_ = 0.3;
            if (--down_left_ <= 0) {
                start_leg(!out_);
                heading_ = leg_heading_;
            }
            break;
        }
        speed_ += std::clamp(target_ - speed_, -1.5, 1.2);
        speed_ = std::max(speed_, 0.0);
        const double h = heading_ * kPi / 180.0;
        east_ += speed_ * std::sin(h);
        north_ += speed_ * std::cos(h);
    }
    double speed() const { return speed_; }
    double heading() const { return heading_; }

private:
    enum class Phase { Beach, Reach, Jibe, Down };
    static constexpr double kLane = 70.0;  // the way out, in degrees; back is 250

    // Metres along the lane from the beach, and to the right of its line.
    double along() const { return east_ * std::sin(kLane * kPi / 180) + north_ * std::cos(kLane * kPi / 180); }
    double across() const { return east_ * std::cos(kLane * kPi / 180) - north_ * std::sin(kLane * kPi / 180); }

    void start_leg(bool out)
    {
        phase_ = Phase::Reach;
        out_ = out;
        leg_heading_ = (out ? kLane : kLane + 180) + (rnd_.next() - 0.5) * 4.0;
        leg_end_ = out ? 600.0 + 300.0 * rnd_.next() : 100.0 * rnd_.next() - 50.0;
        // Mostly 9 to 14 m/s, every fifth reach a fast one.
        leg_speed_ = legs_ % 5 == 3 ? 15.0 + 2.0 * rnd_.next() : 9.0 + 5.0 * rnd_.next();
    }

    Lcg& rnd_;
    Phase phase_ = Phase::Beach;
    bool out_ = true;
    double speed_ = 0, target_ = 0, heading_ = kLane;
    double east_ = 0, north_ = 0;
    double leg_heading_ = kLane, leg_speed_ = 0, leg_end_ = 0;
    double radius_ = 15, turned_ = 0;
    int legs_ = 0;
    int down_left_ = 0;
};

}  // namespace

std::vector<uint8_t> generate_ride(int32_t n, int k, int64_t start_s)
{
    std::vector<uint8_t> out(static_cast<size_t>(std::max(n, 0)) * kSbpRecordSize);
    Lcg rnd;
    rnd.state += static_cast<uint32_t>(k);
    SpeedSession session(rnd);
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
        const double h = heading * kPi / 180.0;
        lat += speed * std::cos(h) / kMetresPerDegree;
        lon += speed * std::sin(h) / (kMetresPerDegree * std::cos(lat * kPi / 180.0));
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

void SimLog::ensure(int32_t points)
{
    if (!memory.empty() || size == 0)
        return;
    memory.assign(size, 0xFF);
    cyc_start = cyc_blank = first_record;
    // The first rides get points / sessions records each, the last the rest.
    std::vector<uint8_t> bytes;
    const int n = std::max(sessions, 1);
    int64_t start_s = 0;
    for (int k = 0; k < n; ++k) {
        const int32_t count = k + 1 < n ? points / n : points - (n - 1) * (points / n);
        const std::vector<uint8_t> ride = generate_ride(count, k, start_s);
        bytes.insert(bytes.end(), ride.begin(), ride.end());
        start_s += count + kRideGapSeconds;
    }
    bytes.resize(bytes.size() + tail_bytes, 0x00);
    append(bytes);
}

uint32_t SimLog::logged_bytes() const
{
    return cyc_blank >= cyc_start ? cyc_blank - cyc_start : size + cyc_blank - cyc_start;
}

std::vector<uint8_t> SimLog::logged_records() const
{
    std::vector<uint8_t> out = read(cyc_start, std::min<uint32_t>(logged_bytes(), dlg_addr + size - cyc_start));
    if (out.size() < logged_bytes()) {
        const std::vector<uint8_t> rest = read(dlg_addr, logged_bytes() - static_cast<uint32_t>(out.size()));
        out.insert(out.end(), rest.begin(), rest.end());
    }
    out.resize(out.size() / kSbpRecordSize * kSbpRecordSize);
    return out;
}

std::vector<uint8_t> SimLog::read(uint32_t address, uint32_t length) const
{
    std::vector<uint8_t> out(length, 0xFF);
    for (uint32_t i = 0; i < length; ++i) {
        const uint64_t a = uint64_t(address) + i;
        if (a >= dlg_addr && a - dlg_addr < memory.size())
            out[i] = memory[static_cast<size_t>(a - dlg_addr)];
    }
    return out;
}

int32_t SimLog::kept_points(int32_t points) const
{
    return size < 2 * kSbpRecordSize ? points : std::min<int32_t>(points, int32_t(size / kSbpRecordSize) - 1);
}

void SimLog::append(const std::vector<uint8_t>& bytes)
{
    const auto after = [this](uint32_t address, uint32_t n) { return dlg_addr + (address - dlg_addr + n) % size; };
    for (uint8_t b : bytes) {
        // The first free byte may never reach the oldest one (the two equal
        // read as an empty log): in a full area the oldest whole record
        // makes room, so the log always starts on a record.
        if (after(cyc_blank, 1) == cyc_start)
            cyc_start = after(cyc_start, kSbpRecordSize);
        memory[cyc_blank - dlg_addr] = b;
        cyc_blank = after(cyc_blank, 1);
    }
}

void install_log_handlers(DeviceModel& m)
{
    m.on(0x04, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        if (p.size() < 7)
            return;
        SimLog& log = d.state.log;
        log.ensure(d.state.log_points);
        const int k = d.request_count[0x04];
        if (in_range(k, log.faults.lose_first, log.faults.lose_count))
            return;
        const uint32_t address = get_u32le(p.data() + 1);
        // One frame carries at most the receiver's payload less the id byte.
        uint32_t length = std::min<uint32_t>(get_u16le(p.data() + 5), kMaxPayload - 1);
        if (in_range(k, log.faults.wrong_first, log.faults.wrong_count))
            length = length > 1 ? length - 1 : length + 1;
        // The same request reads the track area, which lies below the log.
        std::vector<uint8_t> bytes = log.read(address, length);
        d.state.tracks.copy_into(address, bytes);
        if (in_range(k, log.faults.damage_first, log.faults.damage_count))
            d.reply_damaged(0x84, bytes);
        else
            d.reply(0x84, bytes);
    });
    m.on(0x4B, [](DeviceModel& d, const auto&) {
        SimLog& log = d.state.log;
        log.ensure(d.state.log_points);
        std::vector<uint8_t> v(16);
        put_u32le(v.data(), log.dlg_addr);
        put_u32le(v.data() + 4, log.size);
        put_u32le(v.data() + 8, log.cyc_start);
        put_u32le(v.data() + 12, log.cyc_blank);
        d.reply(0xCB, v);
    });
    m.on(0x4C, [](DeviceModel& d, const auto&) {
        // The device's own header: the same frame the PC writes into a log file.
        const DeviceState& s = d.state;
        char text[96];
        const int n = std::snprintf(text, sizeof text, "%s,%09d,%d,%s", s.user_name.c_str(), s.serial_number,
                                    s.settings.size() > 3 ? s.settings[3] >> 4 : 0, s.firmware.c_str());
        const int len = std::min<int>(n, static_cast<int>(kHeaderTextMax));
        std::vector<uint8_t> header(kSbpHeaderSize, 0xFF);
        build_frame(kHeaderMessageId, reinterpret_cast<const uint8_t*>(text), len, header.data() + 2, true);
        put_u16le(header.data(), static_cast<uint16_t>(len + 9));
        d.reply(0xCC, header);
    });
    for (const uint8_t sub : {uint8_t(0x0B), uint8_t(0x04)}) {
        m.on(request_key(0x05, sub), [sub](DeviceModel& d, const auto&) {
            SimLog& log = d.state.log;
            log.ensure(d.state.log_points);
            if (sub == 0x0B) {
                std::fill(log.memory.begin(), log.memory.end(), 0xFF);
                log.cyc_start = log.cyc_blank = log.dlg_addr;
            } else {
                log.cyc_start = log.cyc_blank;  // the records stay, but no longer count
            }
            d.state.log_points = 0;
            d.ack();
            d.reply(static_cast<uint8_t>(0x80 | sub), {}, log.clear_us);
        });
    }
}

}  // namespace zr45::sim
