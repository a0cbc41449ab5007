// The points of interest: read, write and delete of the four slots. A slot
// index outside 0..3, a write too short for its coordinates, and a read of an
// empty slot are left unanswered.
#include "sim/device_model.h"

namespace zr45::sim {

namespace {

std::optional<PoiSlot>* slot_of(DeviceModel& d, const std::vector<uint8_t>& p)
{
    if (p.size() < 2 || p[1] >= d.state.poi.size())
        return nullptr;
    return &d.state.poi[p[1]];
}

}  // namespace

void install_poi_handlers(DeviceModel& m)
{
    m.on(0x30, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        const std::optional<PoiSlot>* slot = slot_of(d, p);
        if (!slot || !*slot)
            return;
        std::vector<uint8_t> v(8);
        put_u32le(v.data(), static_cast<uint32_t>((*slot)->lat));
        put_u32le(v.data() + 4, static_cast<uint32_t>((*slot)->lon));
        d.reply(0xB0, v);
    });
    m.on(0x31, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        std::optional<PoiSlot>* slot = slot_of(d, p);
        if (!slot || p.size() < 10)
            return;
        *slot = PoiSlot{static_cast<int32_t>(get_u32le(p.data() + 2)), static_cast<int32_t>(get_u32le(p.data() + 6))};
        d.ack();
    });
    m.on(0x32, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        std::optional<PoiSlot>* slot = slot_of(d, p);
        if (!slot)
            return;
        slot->reset();
        d.ack();
    });
}

}  // namespace zr45::sim
