// The two top-ten speed tables: read and clear.
#include "sim/device_model.h"

namespace zr45::sim {

std::array<uint16_t, 20> default_top_speeds()
{
    // Distinct, falling, with odd hundredths in every unit; rank 1 is exactly
    // 100 km/h (2778 cm/s), the speed that tells single from double precision.
    return {2778, 2503, 2417, 2380, 2299, 2213, 2105, 1999, 1853, 1790,
            2512, 2433, 2391, 2207, 2150, 2034, 1977, 1901, 1826, 1755};
}

void install_top_speed_handlers(DeviceModel& m)
{
    m.on(0x49, [](DeviceModel& d, const auto&) {
        std::vector<uint8_t> v(d.state.top_speeds.size() * 2);
        for (size_t i = 0; i < d.state.top_speeds.size(); ++i)
            put_u16le(v.data() + 2 * i, d.state.top_speeds[i]);
        d.reply(0xC9, v);
    });
    m.on(0x4A, [](DeviceModel& d, const auto&) {
        d.state.top_speeds.fill(0);
        d.ack();
    });
}

}  // namespace zr45::sim
