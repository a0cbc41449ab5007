// The two top-ten speed tables: read and clear.
#include "sim/device_model.h"

#include "analysis/speed_results.h"
#include "model/sbp_file.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace zr45::sim {

namespace {

uint16_t centimetres_per_second(double speed) { return static_cast<uint16_t>(std::clamp(std::lround(speed * 100), 0L, 65535L)); }

// The device's speed-average window: the setting's seconds, 10 when it has none.
double average_seconds(const std::vector<uint8_t>& settings)
{
    const int s = settings.size() > 5 ? settings[5] & 0x7F : 0;
    return s > 0 ? s : 10;
}

}  // namespace

std::array<uint16_t, 20> top_speeds_of(const std::vector<uint8_t>& records, double average_seconds)
{
    std::vector<SbpRecord> decoded(records.size() / kSbpRecordSize);
    for (size_t i = 0; i < decoded.size(); ++i)
        decoded[i] = decode_sbp_record(records.data() + i * kSbpRecordSize);
    // The records the results count: a speed spike never tops the table.
    const SpeedTrack track = speed_track(decoded.data(), decoded.size());
    std::array<uint16_t, 20> tables{};
    std::vector<size_t> fastest(track.points.size());
    std::iota(fastest.begin(), fastest.end(), size_t{0});
    std::stable_sort(fastest.begin(), fastest.end(),
                     [&](size_t a, size_t b) { return track.points[a].speed > track.points[b].speed; });
    // Ten peaks, not ten records of one: each 10 s or more from those before it.
    std::vector<double> taken;
    for (size_t p = 0; p < fastest.size() && taken.size() < 10; ++p) {
        const SpeedPoint& point = track.points[fastest[p]];
        if (std::none_of(taken.begin(), taken.end(), [&](double t) { return std::abs(t - point.t) < 10; })) {
            tables[taken.size()] = centimetres_per_second(point.speed);
            taken.push_back(point.t);
        }
    }
    const std::vector<SpeedRun> averages = best_separate_windows(track, average_seconds, 10);
    for (size_t k = 0; k < averages.size(); ++k)
        tables[10 + k] = centimetres_per_second(averages[k].speed());
    return tables;
}

void install_top_speed_handlers(DeviceModel& m)
{
    m.on(0x49, [](DeviceModel& d, const auto&) {
        DeviceState& s = d.state;
        if (!s.top_speeds) {
            s.log.ensure(s.log_points);
            s.top_speeds = top_speeds_of(s.log.logged_records(), average_seconds(s.settings));
        }
        std::vector<uint8_t> v(s.top_speeds->size() * 2);
        for (size_t i = 0; i < s.top_speeds->size(); ++i)
            put_u16le(v.data() + 2 * i, (*s.top_speeds)[i]);
        d.reply(0xC9, v);
    });
    m.on(0x4A, [](DeviceModel& d, const auto&) {
        d.state.top_speeds = std::array<uint16_t, 20>{};
        d.ack();
    });
}

}  // namespace zr45::sim
