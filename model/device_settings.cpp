/*
 * Packs the settings record into the device's settings bytes and reads them back: four base bytes,
 * plus three more when extended is set. The nibble and bit positions used by pack_settings and
 * unpack_settings must stay identical, or a setting written out comes back in the wrong field.
 */
#include "model/device_settings.h"

namespace zr45 {

std::vector<uint8_t> pack_settings(const DeviceSettings& s)
{
    // Each value is masked to its field width and higher bits are dropped, so a min_speed of 18
    // packs as 2.
    std::vector<uint8_t> b = {
        s.language,
        static_cast<uint8_t>(s.utc_offset),
        s.unit,
        static_cast<uint8_t>((s.log_mode & 0x0F) << 4 | (s.min_speed & 0x0F)),
    };
    if (s.extended) {
        b.push_back(s.spd_genie);
        b.push_back(static_cast<uint8_t>((s.buzzer & 1) << 7 | (s.speed_avg & 0x7F)));
        b.push_back(static_cast<uint8_t>((s.spd_font & 1) | (s.action_spd & 3) << 1 | (s.history & 1) << 4 |
                                         (s.scroll_sec & 3) << 5));
    }
    return b;
}

void unpack_settings(const uint8_t* d, int length, DeviceSettings& s)
{
    if (length >= 1) s.language = d[0];
    // The byte is read back as signed, so 0xF6 gives -10 half hours.
    if (length >= 2) s.utc_offset = static_cast<int8_t>(d[1]);
    if (length >= 3) s.unit = d[2];
    if (length >= 4) {
        s.log_mode = d[3] >> 4;
        s.min_speed = d[3] & 0x0F;
    }
    // extended is an input here, so the caller sets it before unpacking; without it, bytes S4 to
    // S6 are ignored even when present.
    if (!s.extended)
        return;
    if (length >= 5) s.spd_genie = d[4];
    if (length >= 6) {
        s.speed_avg = d[5] & 0x7F;
        s.buzzer = d[5] >> 7;
    }
    if (length >= 7) {
        s.spd_font = d[6] & 1;
        s.action_spd = (d[6] >> 1) & 3;
        s.history = (d[6] >> 4) & 1;
        s.scroll_sec = (d[6] >> 5) & 3;
    }
}

}  // namespace zr45
