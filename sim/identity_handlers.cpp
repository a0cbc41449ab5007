// Connection, identity and status requests.
#include "sim/device_model.h"

namespace zr45::sim {

namespace {

// The text as the device sends it: its characters, then a zero byte unless an unterminated text is
// asked for.
std::vector<uint8_t> text_bytes(const std::string& s, bool terminated = true)
{
    std::vector<uint8_t> v(s.begin(), s.end());
    if (terminated)
        v.push_back(0);
    return v;
}

// Appends x little-endian, lowest byte first; 0x01020304 adds 04 03 02 01.
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<uint8_t>(x >> (8 * i)));
}

}  // namespace

void install_identity_handlers(DeviceModel& m)
{
    // 0x1F opens the PC link and is acknowledged; 0x0E closes it without an answer.
    m.on(0x1F, [](DeviceModel& d, const auto&) {
        d.state.pc_link = true;
        d.ack();
    });
    m.on(0x0E, [](DeviceModel& d, const auto&) { d.state.pc_link = false; });
    for (int id : {0x01, 0x1A})
        m.on(id, [](DeviceModel& d, const auto&) { d.ack(); });
    m.on(request_key(0x05, 0x06), [](DeviceModel& d, const auto&) { d.reply(0x86, text_bytes(d.state.firmware, !d.state.texts_unterminated)); });
    m.on(request_key(0x05, 0x05), [](DeviceModel& d, const auto&) {
        // The 0x85 answer holds kept log points, log memory size and serial number as 32-bit
        // little-endian values, followed by the user name.
        std::vector<uint8_t> v;
        put32(v, static_cast<uint32_t>(d.state.log.kept_points(d.state.log_points)));
        put32(v, d.state.log_memory_bytes);
        put32(v, static_cast<uint32_t>(d.state.serial_number));
        const auto name = text_bytes(d.state.user_name, !d.state.texts_unterminated);
        v.insert(v.end(), name.begin(), name.end());
        d.reply(0x85, v);
    });
    m.on(0x43, [](DeviceModel& d, const auto&) {
        // request_count already includes this request. With gps_nil_answers at 2, the first two
        // answers report NIL and the third reports the version.
        const bool nil = d.request_count[0x43] <= d.state.gps_nil_answers;
        const std::string gps = nil ? "NIL" : d.state.gps_version;
        // The parts are the touch version, MCU and the GPS part, separated by commas and always
        // zero-terminated.
        d.reply(0xC3, text_bytes(d.state.self_test.touch_version + ",MCU," + gps));
    });
}

void install_settings_handlers(DeviceModel& m)
{
    m.on(0x0B, [](DeviceModel& d, const auto&) {
        std::vector<uint8_t> s = d.state.settings;
        // Resize sends 4 bytes, or 7 with extended settings, and pads a shorter stored list with
        // zeros.
        s.resize(d.state.extended_settings ? 7 : 4);
        d.reply(0x8B, s);
    });
    m.on(0x0C, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        // Payload byte i sets setting i-1, skipping the id byte. Bytes beyond the stored settings
        // are ignored, and a short write leaves the remaining settings unchanged.
        for (size_t i = 1; i < p.size() && i <= d.state.settings.size(); ++i)
            d.state.settings[i - 1] = p[i];
        d.ack();
    });
    m.on(0x0F, [](DeviceModel& d, const auto&) {
        d.state.settings = factory_settings();
        d.ack();
    });
}

}  // namespace zr45::sim
