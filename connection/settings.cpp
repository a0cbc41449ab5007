/*
 * Describes the "Options" boxes as a table of OptionBox entries and moves values between
 * DeviceSettings and the form through it. It also carries out the read, write and factory-reset
 * requests over the device's channel. Each entry's to_index and from_index come from FIELD_BOX, so
 * a box's index is its field plus an offset. read_settings unpacks the answer into
 * s.device.settings and fills the boxes. write_settings copies the boxes into that same record
 * first, then packs and sends all of it. factory_reset ends with a read, so the boxes show what
 * the device holds afterwards.
 */
#include "connection/settings.h"

#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "model/text.h"

#include <cctype>

namespace zr45 {

namespace {

// numbered(1, 60, "S") gives "1S" through "60S", 60 items.
std::vector<std::string> numbered(int from, int to, const char* suffix)
{
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i)
        v.push_back(std::to_string(i) + suffix);
    return v;
}

// Half hours from -24 to 26, 51 items: -24 -> "-12:00", 1 -> "+00:30", 26 -> "+13:00"; with
// FIELD_BOX(utc_offset, 24) a utc_offset of 2 is index 26, shown as "+01:00".
std::vector<std::string> gmt_items()
{
    std::vector<std::string> v;
    for (int half = -24; half <= 26; ++half) {
        const int a = half < 0 ? -half : half;
        v.push_back(format("%c%02d:%02d", half < 0 ? '-' : '+', a / 2, (a % 2) * 30));
    }
    return v;
}

std::vector<std::string> genie_items()
{
    auto v = numbered(0, 63, "");
    v[40] = "40 ";  // the device's own list has this blank
    return v;
}

// Yields the to_index and from_index pair of an OptionBox: the index is the field plus off, and
// the field is set back from the index minus off, cast to the field's own type; with off -1,
// speed_avg 1 is index 0, the item "1S".
#define FIELD_BOX(field, off)                                                     \
    [](const DeviceSettings& s) { return int(s.field) + (off); },                       \
        [](DeviceSettings& s, int i) { s.field = static_cast<decltype(s.field)>(i - (off)); }

}  // namespace

const std::vector<OptionBox>& option_boxes()
{
    // Built once, on the first call; entries marked extended are skipped by boxes_to_settings when
    // the firmware lacks extended settings.
    static const std::vector<OptionBox> boxes = {
        {"ComboBox_LOG", "LOGGING", {"OFF", "1HZ", "5HZ", "SMART"}, &FormState::ComboBox_LOG, false,
         FIELD_BOX(log_mode, 0)},
        {"ComboBox_MIN_SPEED", "MIN SPEED", numbered(0, 15, ""), &FormState::ComboBox_MIN_SPEED, false,
         FIELD_BOX(min_speed, 0)},
        {"ComboBox_UNIT", "UNIT", {"KM", "MI", "NM"}, &FormState::ComboBox_UNIT, false,
         FIELD_BOX(unit, 0)},
        {"ComboBox_utc_offset", "GMT", gmt_items(), &FormState::ComboBox_utc_offset, false,
         FIELD_BOX(utc_offset, 24)},
        {"ComboBox_SPEED_AVG", "SPEED AVG", numbered(1, 60, "S"), &FormState::ComboBox_SPEED_AVG, true,
         FIELD_BOX(speed_avg, -1)},
        {"ComboBox_SPD_GENIE", "SPD GENIE", genie_items(), &FormState::ComboBox_SPD_GENIE, true,
         FIELD_BOX(spd_genie, 0)},
        {"ComboBox_ACTION_SPD", "ACTION SPD", {"SPEED", "NS AVG"}, &FormState::ComboBox_ACTION_SPD, true,
         FIELD_BOX(action_spd, 0)},
        {"ComboBox_SPD_FONT", "SPD FONT", {"SMALL", "BIG"}, &FormState::ComboBox_SPD_FONT, true,
         FIELD_BOX(spd_font, 0)},
        {"ComboBox_history", "SPD HISTORY", {"OFF", "ON"}, &FormState::ComboBox_history, true,
         FIELD_BOX(history, 0)},
        {"ComboBox_scroll_sec", "SCROLL SEC", {"1 SEC   ", "1.5 SEC", "2 SEC", "2.5SEC"},
         &FormState::ComboBox_scroll_sec, true, FIELD_BOX(scroll_sec, 0)},
        {"ComboBox_BUZZER", "BUZZER", {"OFF", "ON"}, &FormState::ComboBox_BUZZER, true,
         FIELD_BOX(buzzer, 0)},
    };
    return boxes;
}
// "2.5 sec" and "2.5SEC" both give "2.5SEC", which is how find_item matches typed text to an item.
std::string setting_word(const std::string& text)
{
    std::string w;
    for (const char c : text)
        if (!std::isspace(static_cast<unsigned char>(c)))
            w += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return w;
}

int find_item(const OptionBox& box, const std::string& text)
{
    const std::string want = setting_word(text);
    for (size_t i = 0; i < box.items.size(); ++i)
        if (setting_word(box.items[i]) == want)
            return static_cast<int>(i);
    return -1;
}

void settings_to_boxes(const DeviceSettings& s, FormState& f)
{
    for (const OptionBox& box : option_boxes()) {
        const int i = box.to_index(s);
        // A field whose index falls outside the list, say utc_offset 30 (index 54 of 51), shows as
        // no selection rather than an out-of-range index.
        f.*box.index = i >= 0 && i < static_cast<int>(box.items.size()) ? i : -1;
    }
    // The radio groups sit outside the table: a language of 0 to 9 and a unit of 0 to 2 are taken
    // over, anything else clears the selection.
    f.RadioGroup_lang = s.language <= 9 ? s.language : -1;
    f.RadioGroup_unit = s.unit <= 2 ? s.unit : -1;
}

void boxes_to_settings(const FormState& f, DeviceSettings& s)
{
    for (const OptionBox& box : option_boxes()) {
        // On firmware without extended settings these fields keep whatever the record already
        // held.
        if (box.extended && !s.extended)
            continue;
        const int i = f.*box.index;
        // A box without a selection sends the device's own value back rather
        // than -1, which the packing would smear over the neighbouring fields.
        if (i >= 0 && i < static_cast<int>(box.items.size()))
            box.from_index(s, i);
    }
}

int read_settings(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    channel_clear(ch);
    send_command(ch, msg::READ_SETTINGS);
    // On a time-out the record, the boxes and settings_read stay as they were.
    if (wait_response(ch, msg::reply_to(msg::READ_SETTINGS), 2000) != 0) {
        s.ui().message_box("Settings read failed!");
        return 1;
    }
    // The first payload byte is skipped, and the length shortened to match, before unpacking.
    unpack_settings(rx_payload(ch) + 1, rx_payload_length(ch) - 1, s.device.settings);
    s.device.settings_read = true;
    settings_to_boxes(s.device.settings, s.form);
    s.log_line("Settings read successfully.");
    return 0;
}

bool firmware_has(const OptionBox& box, const DeviceSettings& settings) { return !box.extended || settings.extended; }

int write_settings(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box(" Com port not open Error!");
        return 1;
    }
    // The record takes the boxes' values before the send, so it keeps them even if the device
    // never acknowledges.
    boxes_to_settings(s.form, s.device.settings);
    const std::vector<uint8_t> bytes = pack_settings(s.device.settings);
    channel_clear(ch);
    send_message(ch, msg::WRITE_SETTINGS, bytes.data(), static_cast<int>(bytes.size()));
    if (wait_response(ch, msg::ACK, 2000) != 0) {
        s.ui().message_box("Settings updated failed!");
        return 1;
    }
    s.log_line("Settings updated successfully.");
    return 0;
}

int factory_reset(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    // The button stays disabled and the window busy through the reset and the read after it; both
    // are restored at the end on every path.
    s.form.Button_Factory_Reset_enabled = false;
    s.ui().set_busy(true);
    channel_clear(ch);
    send_command(ch, msg::FACTORY_RESET);
    // The reset is given 5000 ms, against 2000 ms for a read or write.
    const bool ok = wait_response(ch, msg::ACK, 5000) == 0;
    if (ok) {
        s.ui().message_box("Settings reset successfully.");
        s.log_line("Settings reset successfully.");
    } else {
        s.ui().message_box("Factory reset failed,");
    }
    // The read runs even after a failed reset, showing its own message if it fails too.
    const int read = read_settings(s);
    s.form.Button_Factory_Reset_enabled = true;
    s.ui().set_busy(false);
    // 0 only when the reset was acknowledged and the read that followed succeeded.
    return ok && read == 0 ? 0 : 1;
}

}  // namespace zr45
