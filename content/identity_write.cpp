/*
 * Checks and encodes the user name and serial number typed into the form, and sends each as an
 * msg::SUB request. A value is accepted only when the device's answer echoes it back. The free
 * helpers build the request arrays and test the echo. write_user_name and write_serial_number wrap
 * them with the port check, the busy state and the 2000 ms wait. On a matching echo they update
 * s.device.identity, the shown identity and the caption. The serial number write then runs the log
 * clear and the power off when their boxes are checked.
 */
#include "content/identity_write.h"

#include "connection/identity.h"
#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "log/download.h"
#include "model/text.h"
#include "service/commands.h"

#include <algorithm>
#include <cstring>

namespace zr45 {

std::string without_blanks(const std::string& text)
{
    std::string t = text;
    t.erase(std::remove(t.begin(), t.end(), ' '), t.end());
    return t;
}

bool user_name_acceptable(const std::string& name)
{
    // Counted in bytes, so a name of multi-byte characters reaches the limit sooner.
    return !name.empty() && name.size() <= static_cast<size_t>(kUserNameWriteMax);
}

std::array<uint8_t, 17> user_name_request(const std::string& name)
{
    // Zero-filled; at most 15 name bytes go in from index 1, so everything after the name, and
    // byte 16 in every case, stays 0: "AB" gives the sub-code, 'A', 'B', then fourteen zeros.
    std::array<uint8_t, 17> data{};
    data[0] = msg::SUB_WRITE_USER_NAME;
    std::memcpy(data.data() + 1, name.data(), std::min<size_t>(name.size(), kUserNameWriteMax));
    return data;
}

bool user_name_echoed(const uint8_t* payload, int length, const std::string& name)
{
    // An answer too short to hold the name does not echo it; reading on
    // would compare against whatever an earlier frame left.
    return length >= 1 + static_cast<int>(name.size()) && std::memcmp(payload + 1, name.data(), name.size()) == 0;
}

SerialNumberText parse_serial_number(const std::string& text)
{
    if (text.size() > 9)
        return {std::nullopt, "SNO format Error!"};
    if (text.empty())
        return {std::nullopt, "SNO format Error: no number given!"};
    // A leading sign is allowed; "+" or "-" alone leaves no digits and is refused here.
    const size_t digits_from = text[0] == '-' || text[0] == '+' ? 1 : 0;
    if (digits_from == text.size() ||
        !std::all_of(text.begin() + static_cast<long>(digits_from), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return {std::nullopt, format("SNO format Error: \"%s\" is not a whole number!", text.c_str())};
    // At most nine characters: the value fits, and only a sign takes it out of range.
    const long value = std::stol(text);
    // The length check runs first, so "1234567890" gets the plain format error; "-12" passes the
    // digit check but is refused here, while "+42" is accepted as 42.
    if (value < 0 || value > kSerialNumberMax)
        return {std::nullopt, "SNO format Error(0~999999999)!"};
    return {static_cast<int32_t>(value), {}};
}

std::array<uint8_t, 5> serial_number_request(int32_t serial_number)
{
    std::array<uint8_t, 5> data{};
    data[0] = msg::SUB_WRITE_SERIAL;
    // The number goes little-endian after the sub-code; parse_serial_number refuses negatives, so
    // the unsigned cast keeps the value.
    put_u32le(data.data() + 1, static_cast<uint32_t>(serial_number));
    return data;
}

bool serial_number_echoed(const uint8_t* payload, int length, int32_t serial_number)
{
    // Five bytes are needed: byte 0 plus the four number bytes.
    return length >= 5 && get_u32le(payload + 1) == static_cast<uint32_t>(serial_number);
}

int write_user_name(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com Port Error!");
        return 1;
    }
    const std::string name = without_blanks(s.form.Edit_username);
    // The box gets the blank-less text back before the check, so even a refused name is shown
    // without blanks.
    s.form.Edit_username = name;
    if (!user_name_acceptable(name)) {
        s.ui().message_box("Username format Error(1~15 char)!");
        return 1;
    }
    const std::array<uint8_t, 17> data = user_name_request(name);
    s.ui().set_busy(true);
    channel_clear(ch);
    send_message(ch, msg::SUB, data.data(), static_cast<int>(data.size()));
    // status stays 1 unless the echo matches; the busy state set above is cleared on every path
    // below.
    int status = 1;
    if (wait_response(ch, msg::reply_to(msg::SUB_WRITE_USER_NAME), 2000) != 0) {
        s.log_line("Timeout Error!");
    } else if (user_name_echoed(rx_payload(ch), rx_payload_length(ch), name)) {
        s.device.identity.user_name = name;
        s.log_line("Username updated successfully.");
        show_identity_and_status(s);
        s.form.caption = device_caption(s.device.identity);
        status = 0;
    } else {
        s.log_line("Username updated unsuccessfully!");
    }
    s.ui().set_busy(false);
    return status;
}

int write_serial_number(Session& s)
{
    SerialChannel& ch = s.device.channel;
    FormState& f = s.form;
    // The text is checked before the port, so a malformed number is refused even with no port
    // open.
    f.MaskEdit_sno = without_blanks(f.MaskEdit_sno);
    const SerialNumberText number = parse_serial_number(f.MaskEdit_sno);
    if (!number.value) {
        s.ui().message_box(number.refusal);
        return 1;
    }
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com Port Error!");
        return 1;
    }
    const std::array<uint8_t, 5> data = serial_number_request(*number.value);
    s.ui().set_busy(true);
    channel_clear(ch);
    send_message(ch, msg::SUB, data.data(), static_cast<int>(data.size()));
    int status = 1;
    if (wait_response(ch, msg::reply_to(msg::SUB_WRITE_SERIAL), 2000) != 0) {
        s.log_line("Timeout Error");
    } else if (serial_number_echoed(rx_payload(ch), rx_payload_length(ch), *number.value)) {
        s.device.identity.serial_number = *number.value;
        show_identity_and_status(s);
        s.form.caption = device_caption(s.device.identity);
        status = 0;
    } else {
        // Otherwise a device that kept another number would go unnoticed.
        s.log_line("Serial number updated unsuccessfully!");
    }
    // Both follow-ups run whatever the write's outcome, log clear first; either failing turns
    // status to 1.
    if (f.CheckBox_auto_log_clear && ask_and_clear_log(s, /*from_button=*/false) != 0)
        status = 1;
    if (f.CheckBox_auto_poweroff && power_off(s, /*from_button=*/false) != 0)
        status = 1;
    s.ui().set_busy(false);
    return status;
}

}  // namespace zr45
