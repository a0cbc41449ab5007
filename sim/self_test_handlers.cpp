// The self-test: the test start with its item mask, acknowledged at once and
// answered with the result mask later; the battery and GPS signal readings.
// (The version text is answered with the identity requests.)
#include "sim/device_model.h"

namespace zr45::sim {

void install_self_test_handlers(DeviceModel& m)
{
    m.on(0x42, [](DeviceModel& d, const auto&) { d.ack(); });
    m.on(0x13, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        d.ack();
        const SimSelfTest& t = d.state.self_test;
        if (t.result_lost)
            return;
        uint32_t mask = 0;
        for (size_t i = 1; i < p.size() && i <= 4; ++i)
            mask |= uint32_t(p[i]) << (8 * (i - 1));
        std::vector<uint8_t> result(4);
        put_u32le(result.data(), mask & ~t.failed_items);
        d.reply(0x93, result, t.result_delay_us);
    });
    m.on(0x34, [](DeviceModel& d, const auto&) {
        std::vector<uint8_t> v(4);
        put_u16le(v.data(), d.state.self_test.battery_voltage);
        put_u16le(v.data() + 2, d.state.self_test.battery_second);
        d.reply(0xB4, v);
    });
    m.on(0x41, [](DeviceModel& d, const auto&) {
        d.reply(0xC1, {d.state.self_test.max_snr, d.state.self_test.max_snr_sid});
    });
}

}  // namespace zr45::sim
