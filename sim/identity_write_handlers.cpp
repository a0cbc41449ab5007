// Writing the user name and the serial number. The device echoes what it
// stored; with the wrong-echo fault it keeps its old value and echoes the
// written one with its lowest bit flipped.
#include "sim/device_model.h"

#include <algorithm>

namespace zr45::sim {

void install_identity_write_handlers(DeviceModel& m)
{
    const int name_key = request_key(0x05, 0x03);
    m.on(name_key, [name_key](DeviceModel& d, const std::vector<uint8_t>& p) {
        // The 16-byte name field after id and sub-code; the name ends at its first zero.
        std::vector<uint8_t> field(16, 0);
        std::copy(p.begin() + std::min<long>(2, static_cast<long>(p.size())),
                  p.begin() + std::min<long>(18, static_cast<long>(p.size())), field.begin());
        const auto end = std::find(field.begin(), field.end(), uint8_t(0));
        if (d.faults.wrong_echo.count(name_key))
            field[0] ^= 1;
        else
            d.state.user_name.assign(field.begin(), end);
        d.reply(0x83, field);
    });
    const int serial_key = request_key(0x05, 0x02);
    m.on(serial_key, [serial_key](DeviceModel& d, const std::vector<uint8_t>& p) {
        if (p.size() < 6)
            return;
        uint32_t value = get_u32le(p.data() + 2);
        if (d.faults.wrong_echo.count(serial_key))
            value ^= 1;
        else
            d.state.serial_number = static_cast<int32_t>(value);
        std::vector<uint8_t> v(4);
        put_u32le(v.data(), value);
        d.reply(0x82, v);
    });
}

}  // namespace zr45::sim
