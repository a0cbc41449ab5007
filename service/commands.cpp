#include "service/commands.h"

#include "connection/connection.h"
#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "log/download.h"

namespace zr45 {

namespace {

constexpr uint16_t kAckWait = 2500;

// Sends the command and waits for its acknowledgement.
bool acknowledged(SerialChannel& ch, uint8_t id)
{
    channel_clear(ch);
    send_command(ch, id);
    return wait_response(ch, msg::ACK, kAckWait) == 0;
}

int simple_command(Session& s, uint8_t id, const char* done, const char* failed)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch))
        return 1;
    const bool ok = acknowledged(ch, id);
    s.log_line(ok ? done : failed);
    return ok ? 0 : 1;
}

// The device is going away (or will stream NMEA): the Connect button's
// disconnection, with the not-connected look.
void disconnect(Session& s)
{
    if (s.device.connected)
        toggle_connection(s);
}

// The power off once the port is known to be open: true when acknowledged.
bool send_power_off(Session& s)
{
    SerialChannel& ch = s.device.channel;
    channel_clear(ch);
    s.log_line("Poweroff device...");
    send_command(ch, msg::POWER_OFF);
    if (wait_response(ch, msg::ACK, kAckWait) != 0) {
        s.log_line("Device off failed!");
        return false;
    }
    s.log_line("Device off OK.");
    disconnect(s);
    s.log_line("Remove USB Cable now.");
    return true;
}

}  // namespace

int enable_nmea(Session& s) { return simple_command(s, msg::NMEA_ON, "GPS2VCOM ON...", "GPS2VCOM on set failed!"); }

int disable_nmea(Session& s)
{
    return simple_command(s, msg::NMEA_OFF, "GPS2VCOM OFF...", "GPS2VCOM off set failed!");
}

int gps_power_on(Session& s) { return simple_command(s, msg::GPS_POWER_ON, "GPS PWR On...", "GPS PWR on failed!"); }

int gps_power_off(Session& s)
{
    return simple_command(s, msg::GPS_POWER_OFF, "GPS PWR Off...", "GPS PWR off failed!");
}

int debug_flag_on(Session& s)
{
    return simple_command(s, msg::DEBUG_ON, "ZRLink debug flag on ...", "ZRLink Debug flag failed!");
}

int reboot_device(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch))
        return 1;
    channel_clear(ch);
    s.log_line("Reboot device...");
    send_command(ch, msg::REBOOT);
    if (wait_response(ch, msg::ACK, kAckWait) != 0) {
        s.log_line("Device reboot failed!");
        return 1;
    }
    s.log_line("Device reboot OK...");
    s.log_line("Disconnect device...");
    disconnect(s);
    return 0;
}

int gps_cold_start(Session& s)
{
    // The cold start goes ahead even when the NMEA output was not confirmed.
    enable_nmea(s);
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch))
        return 1;
    if (!acknowledged(ch, msg::GPS_COLD_START)) {
        s.log_line("GPS Cold Start failed!");
        return 1;
    }
    s.log_line("GPS Cold Start...");
    s.log_line("GPS/NMEA enabled,closing COM port...");
    disconnect(s);
    return 0;
}

int power_off(Session& s, bool from_button)
{
    if (!channel_is_open(s.device.channel)) {
        s.ui().message_box("Com port error!");
        return 1;
    }
    FormState& f = s.form;
    if (from_button)
        f.Button_Power_Off_enabled = false;
    if (send_power_off(s))
        return 0;  // the not-connected look keeps the button disabled
    if (from_button)
        f.Button_Power_Off_enabled = true;
    return 1;
}

int power_off_after_clear(Session& s)
{
    FormState& f = s.form;
    SerialChannel& ch = s.device.channel;
    f.Button_off_and_clear_enabled = false;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port error!");
        return 1;
    }
    // The device goes off whatever became of the clear, but "Log cleared."
    // is only said of a log that was cleared: the clear reports its own failure.
    const bool cleared = clear_log(s, ClearMode::Quick) == 0;
    if (cleared)
        s.log_line("Log cleared.");
    sleep_pumping(ch, 100);
    if (!send_power_off(s)) {
        f.Button_off_and_clear_enabled = true;
        return 1;
    }
    return cleared ? 0 : 1;
}

void toggle_common_commands(FormState& f)
{
    f.common_commands_shown = !f.common_commands_shown;
    f.Button_Power_Off_visible = f.common_commands_shown;
    f.Button_clearlog_visible = f.common_commands_shown;
}

}  // namespace zr45
