// The track area: its generated tracks and the track requests (sector erase,
// memory write, the extended buffer probe, tag invalidation). Memory reads of
// the area are answered with the log's reads (log_handlers.cpp).
#include "sim/device_model.h"

#include "model/sbp_file.h"
#include "model/track_image.h"
#include "sim/random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zr45::sim {

namespace {

constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;
constexpr uint32_t kSector = 0x1000;
// The device's write buffer, and the extended one.
constexpr uint32_t kWriteBuffer = 48;
constexpr uint32_t kExtendedWriteBuffer = 240;

bool in_range(int k, int first, int count) { return count > 0 && k >= first && k < first + count; }

}  // namespace

std::vector<uint8_t> generate_track(int index, int n)
{
    std::vector<uint8_t> out(static_cast<size_t>(std::max(n, 0)) * kTrackPointSize);
    Lcg rnd{static_cast<uint32_t>(777 + index * 1009)};
    // Each track a morning ride of its own, a day apart, starting in another place.
    double lat = 46.95 + 0.37 * index;
    double lon = 7.44 + 0.52 * index;
    double alt_m = 540.0 - 35.0 * index;
    double heading = 60.0 + 40.0 * index;  // degrees; kept within what the course byte holds
    double speed = 0.0;                    // km/h
    double target = 22.0;
    const int start = (7 + index) * 3600 + 15 * 60 * index;
    for (int i = 0; i < n; ++i) {
        if (i % 90 == 0)
            target = 14.0 + 24.0 * rnd.next();
        speed += std::clamp(target - speed, -3.0, 2.0);
        heading += (rnd.next() - 0.5) * 8.0;
        // The course byte holds up to 255 degrees: the rides turn away before that.
        if (heading > 250.0)
            heading = 500.0 - heading;
        if (heading < 5.0)
            heading = 10.0 - heading;
        alt_m = std::max(-20.0, alt_m + (rnd.next() - 0.5) * 0.8);
        const double metres = speed / 3.6;
        const double h = heading * kPi / 180.0;
        lat += metres * std::cos(h) / kMetresPerDegree;
        lon += metres * std::sin(h) / (kMetresPerDegree * std::cos(lat * kPi / 180.0));

        const int t = start + i;
        SbpTime when;
        when.year = 24;
        when.month = 5;
        when.day = static_cast<uint8_t>(10 + index);
        when.hour = static_cast<uint8_t>(t / 3600 % 24);
        when.minute = static_cast<uint8_t>(t / 60 % 60);
        when.second = static_cast<uint8_t>(t % 60);

        TrackPoint p;
        p.datetime = encode_sbp_time(when);
        p.latitude = static_cast<int32_t>(std::lround(lat * 1e7));
        p.longitude = static_cast<int32_t>(std::lround(lon * 1e7));
        p.altitude = static_cast<uint16_t>(std::lround(alt_m) + 1000);
        p.course = static_cast<uint8_t>(std::lround(heading));
        p.speed = static_cast<uint8_t>(std::lround(speed));
        encode_track_point(p, out.data() + static_cast<size_t>(i) * kTrackPointSize);
    }
    return out;
}

void SimTracks::ensure()
{
    if (!memory.empty())
        return;
    memory.assign(kSize, 0xFF);
    for (int t = 0; t < kTrackCount; ++t) {
        // A track holds at most what its area has room for.
        const int n = std::min(points[static_cast<size_t>(t)], static_cast<int>(kTrackAreaSize / kTrackPointSize));
        const std::vector<uint8_t> bytes = generate_track(t, n);
        std::copy(bytes.begin(), bytes.end(), memory.begin() + static_cast<long>(t * kTrackAreaSize));
    }
}

void SimTracks::copy_into(uint32_t address, std::vector<uint8_t>& out)
{
    if (address >= kSize)
        return;
    ensure();
    const size_t n = std::min<size_t>(out.size(), kSize - address);
    std::copy_n(memory.begin() + address, n, out.begin());
}

bool SimTracks::dump()
{
    ensure();
    std::FILE* f = std::fopen(dump_path.c_str(), "wb");
    if (!f)
        return false;
    const bool written = std::fwrite(memory.data(), 1, memory.size(), f) == memory.size();
    return std::fclose(f) == 0 && written;
}

void install_track_handlers(DeviceModel& m)
{
    m.on(0x1E, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        SimTracks& tracks = d.state.tracks;
        const int k = d.request_count[0x1E];
        if (p.size() < 5 || in_range(k, tracks.faults.lose_erase_first, tracks.faults.lose_erase_count))
            return;
        const uint32_t address = get_u32le(p.data() + 1);
        if (address >= SimTracks::kSize)
            return;  // only the track area is erased through this request here
        tracks.ensure();
        const uint32_t sector = address / kSector * kSector;
        std::fill_n(tracks.memory.begin() + sector, kSector, 0xFF);
        d.ack();
    });
    m.on(0x1D, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        SimTracks& tracks = d.state.tracks;
        const int k = d.request_count[0x1D];
        if (p.size() < 7 || in_range(k, tracks.faults.lose_write_first, tracks.faults.lose_write_count))
            return;
        const uint32_t address = get_u32le(p.data() + 1);
        const uint32_t length = get_u16le(p.data() + 5);
        const uint32_t buffer = tracks.extended_buffer ? kExtendedWriteBuffer : kWriteBuffer;
        // A write longer than the buffer, or reaching past the area, is not taken.
        if (p.size() != 7 + length || length > buffer || address >= SimTracks::kSize ||
            length > SimTracks::kSize - address)
            return;
        tracks.ensure();
        for (uint32_t i = 0; i < length; ++i)
            tracks.memory[address + i] &= p[7 + i];
        d.ack();
    });
    m.on(0x35, [](DeviceModel& d, const auto&) {
        if (d.state.tracks.extended_buffer)
            d.ack();
    });
    m.on(0x37, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        if (p.size() < 2 || p[1] >= kTrackCount)
            return;
        // The tag is the first point's time: cleared, the track reads as empty.
        SimTracks& tracks = d.state.tracks;
        tracks.ensure();
        std::fill_n(tracks.memory.begin() + p[1] * kTrackAreaSize, 4, 0x00);
        d.ack();
    });
}

}  // namespace zr45::sim
