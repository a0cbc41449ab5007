/*
 * Opens and closes the serial link to the device and keeps the session's connected flag and form
 * fields in step with it. Connecting opens the port named in the port box at a baud rate taken
 * from a fixed table, asks the device into PC-link mode, synchronises, then queries firmware,
 * status, settings and GPS version and fills the form. Any failure after the open falls through to
 * the same teardown that Disconnect uses. The toggle, the lost-connection check and the button
 * states all act on the one DeviceSide and FormState held by the Session.
 */
#include "connection/connection.h"

#include "connection/identity.h"
#include "connection/port_advice.h"
#include "connection/settings.h"
#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "model/text.h"

#include <cstdlib>

namespace zr45 {

namespace {

// Indexed by position in the baud list; baud_rate_at guards the bounds.
constexpr long kBaudTable[kBaudPositions] = {4800, 9600, 19200, 38400, 57600, 115200, 230400, 460800, 921600};

void open_failure(Session& s)
{
    s.ui().set_busy(false);
    s.ui().message_box("Open COM port error!");
    s.log_line("Open COM port error!");
    s.log_line("Check if the GPS device is in ZRLink mode..");
    s.log_line("Check if the proper com port is selected...");
    s.log_line("Unplug and plug the GPS USB cable again...");
}

bool ask_ack(SerialChannel& channel, uint8_t id, uint16_t count)
{
    // True only when an ACK arrives before wait_response gives up at count; any other answer, or
    // silence, gives false.
    send_command(channel, id);
    return wait_response(channel, msg::ACK, count) == 0;
}

void query_gps_version(Session& s)
{
    SerialChannel& ch = s.device.channel;
    // Up to four rounds. A round with no answer, or with a module that has not reported, simply
    // tries again; after the fourth round the GPS version box keeps what it held.
    for (int attempt = 0; attempt < 4; ++attempt) {
        send_command(ch, msg::VERSION_TEXTS);
        if (wait_response(ch, msg::reply_to(msg::VERSION_TEXTS), 1500) != 0)
            continue;
        const VersionParts parts =
            split_version_text(bounded_text(rx_payload(ch) + 1, rx_payload_length(ch) - 1, kMaxPayload));
        pump_messages(ch);
        if (parts.third.find("NIL") != std::string::npos || parts.third.find("0000") != std::string::npos) {
            // The GPS module has not reported yet: wake it and ask again.
            ask_ack(ch, msg::GPS_POWER_ON, 1500);
            ask_ack(ch, msg::GPS_VERSION_KICK, 1500);
            continue;
        }
        s.form.Edit_log_data_gps_ver = parts.third;
        return;
    }
}

}  // namespace

long baud_rate_at(int position)
{
    // A position outside the table gives 0, so its item text reads "0 bps".
    return position >= 0 && position < kBaudPositions ? kBaudTable[position] : 0;
}

int baud_index_of(long rate)
{
    // A rate matches an entry either as it is or as a hundredth of it, so 1152 finds 115200 at
    // position 5. With no match the result is 0, the first list position.
    for (int i = 0; i < 8; ++i)
        if (kBaudTable[i] == rate || kBaudTable[i] == rate * 100)
            return i;
    return 0;
}

std::string baud_item_text(int position) { return format("%ld bps", baud_rate_at(position)); }

uint8_t port_number_from_list(const std::string& text)
{
    if (text.size() < 3)
        return 0;
    // strtol stops at the first non-digit, so "COM12x" gives 12; "COM" or "COMx" gives 0, and the
    // range check keeps that 0.
    const long n = std::strtol(text.c_str() + 3, nullptr, 10);
    return n >= 1 && n <= 255 ? static_cast<uint8_t>(n) : 0;
}

std::string port_device_name(const std::string& port_text)
{
    // A slash or backslash anywhere marks a device path, which is returned unchanged; only other
    // texts are read as a COM number.
    if (port_text.find('/') != std::string::npos || port_text.find('\\') != std::string::npos)
        return port_text;
    const uint8_t n = port_number_from_list(port_text);
    if (n == 0)
        return {};
#if defined(_WIN32)
    return format("COM%d", n);
#else
    // COM1 is the first serial port, as DOS and Wine count them.
    return format("/dev/ttyS%d", n - 1);
#endif
}

VersionParts split_version_text(const std::string& text)
{
    VersionParts parts;
    size_t i = 0;
    // The first field is cut at a comma or at 7 characters. The second field is skipped, up to 30
    // characters, and the third is taken from after the next comma, at most 63 characters.
    // "AB12,XYZ,GPS 3" gives first "AB12" and third "GPS 3".
    while (i < text.size() && text[i] != ',' && parts.first.size() < 7)
        parts.first.push_back(text[i++]);
    // A text that stops early gives empty later parts rather than reading on.
    if (i < text.size())
        ++i;
    for (int skipped = 0; i < text.size() && text[i] != ',' && skipped < 30; ++skipped)
        ++i;
    if (i < text.size() && text[i] == ',')
        ++i;
    parts.third = text.substr(i, 63);
    return parts;
}

int device_sync(Session& s)
{
    SerialChannel& channel = s.device.channel;
    channel_clear(channel);
    s.log_line("Detecting device...");
    // Two SYNC attempts; the trailing "." or ".." in the log line tells which one was answered.
    send_command(channel, msg::SYNC);
    if (wait_response(channel, msg::ACK, 2500) == 0) {
        s.log_line("Device sync OK.");
        return 0;
    }
    send_command(channel, msg::SYNC);
    if (wait_response(channel, msg::ACK, 2500) == 0) {
        s.log_line("Device sync OK..");
        return 0;
    }
    s.log_line("Device sync failed!");
    // 5 matches the time-out code of query_firmware_and_status.
    return 5;
}

int connect_or_disconnect(Session& s)
{
    std::string deferred;
    DeviceSide& d = s.device;
    SerialChannel& ch = d.channel;
    const bool was_connected = d.connected;
    bool synced = false;
    FormState& f = s.form;
    s.ui().set_busy(true);
    // For example, baud position 5 gives "115200,N,8,1".
    const std::string mode = format("%ld,N,8,1", baud_rate_at(f.ComboBox_COM_Baud));
    if (!d.connected) {
        const std::string port = port_device_name(f.ComboBox_COM);
        // An empty device name, from a box that is neither a path nor a valid COM number, fails
        // here without any open attempt.
        if (port.empty() || !channel_open(ch, port, mode, kChannelBufferSize, kChannelBufferSize)) {
            open_failure(s);
            // Without a port-listing hook, the advice says the ports cannot be listed.
            const auto ports = s.serial_ports ? s.serial_ports() : std::nullopt;
            if (const std::string advice = port_open_advice(port, ch.open_error, ports); !advice.empty())
                s.log_line(advice);
            return 1;
        }
        // Whatever runs when the device is pulled out, this is the line that
        // says so, at the moment a wait notices.
        ch.on_hang_up = [&s, port] { s.log_line(format("Device gone: port %s hung up (unplugged?)", port.c_str())); };
        d.connected = true;
        // Two tries at PC-link mode, told apart in the log by "." and "..".
        if (ask_ack(ch, msg::ENTER_PC_LINK, 1600)) {
            s.log_line("Device in MTN mode.");
        } else if (ask_ack(ch, msg::ENTER_PC_LINK, 1500)) {
            s.log_line("Device in MTN mode..");
        } else {
            s.log_line("USB-MTN Failed !");
            // The device never took PC-link mode: let the port go at once
            // rather than leave a connection that is not one.
            channel_close(ch);
            d.connected = false;
            open_failure(s);
            s.log_line(no_answer_advice(port));
            return 1;
        }
        sleep_plain(ch, 1500);
        if (device_sync(s) == 0) {
            // The link settings record the port and baud only once the device has synchronised.
            d.link_settings.port_number = port_number_from_list(f.ComboBox_COM);
            d.link_settings.baud_index = static_cast<uint8_t>(f.ComboBox_COM_Baud);
            d.link_settings.port_path = f.ComboBox_COM;
            synced = true;
            f.Label_current_sno = "---------";
            // A failed query is reported through deferred, after the teardown below, so its box
            // comes after "Device disconnected.".
            if (query_firmware_and_status(s) != 0) {
                deferred = "Failed to query configuration";
            } else {
                show_identity_and_status(s);
                f.caption = device_caption(d.identity);
                f.Label2_ver = d.identity.firmware_version;
                f.Edit_ZR38_Ver = d.identity.firmware_version;
                d.settings.extended = 0;
                // A 'G' anywhere in the firmware version marks the extended settings; the settings
                // are then read again with that flag set.
                if (f.Label2_ver.find('G') != std::string::npos) {
                    d.settings.extended = 1;
                    read_settings(s);
                }
                // Stays "NIL" unless query_gps_version gets a reported version.
                f.Edit_log_data_gps_ver = "NIL";
                pump_messages(ch);
                query_gps_version(s);
                ask_ack(ch, msg::GPS_POWER_OFF, 150);
                f.Edit_Filename = default_log_file_name(s);
                f.BitBtn_connect = "Disconnect";
                s.ui().set_busy(false);
                s.log_line("Device connected ");
                return 0;
            }
        }
    }
    // Reached on Disconnect, and also when a fresh connect failed at sync or at the query. Both
    // cases end with PC-link left and the port closed.
    if (d.connected) {
        send_command(ch, msg::LEAVE_PC_LINK);
        sleep_pumping(ch, 100);
        channel_close(ch);
        sleep_pumping(ch, 100);
        s.log_line("Device disconnected.");
        d.connected = false;
        // Only a fresh connect that failed to synchronise shows this box; a query failure shows
        // its deferred text instead.
        if (!synced && !was_connected) {
            s.ui().set_busy(false);
            s.ui().message_box("Device not detected, check COM port and try again!");
        }
    }
    s.ui().set_busy(false);
    if (!deferred.empty())
        s.ui().message_box(deferred);
    // A successful connect has already returned 0, so 0 here means a disconnect took place; every
    // failed connect gives 1.
    return was_connected && !d.connected ? 0 : 1;
}

bool drop_lost_connection(Session& s)
{
    // Still returns true when the session is already marked not connected; only a standing
    // connection is torn down.
    if (!channel_hung_up(s.device.channel))
        return false;
    if (s.device.connected) {
        connect_or_disconnect(s);
        show_connection_state(s.form, s.device.connected);
    }
    return true;
}

void show_connection_state(FormState& f, bool is_connected)
{
    f.BitBtn_connect_enabled = true;
    f.ComboBox_COM_enabled = !is_connected;
    f.ComboBox_COM_Baud_enabled = false;
    f.Button_clearlog_enabled = is_connected;
    f.Button_Power_Off_enabled = is_connected;
    f.Button_off_and_clear_enabled = is_connected;
    if (is_connected) {
        f.BitBtn_Test_enabled = true;
        f.Button_Factory_Reset_enabled = true;
        f.BitBtn_connect = "Disconnect";
    } else {
        f.BitBtn_connect = "Connect";
    }
}

int toggle_connection(Session& s)
{
    FormState& f = s.form;
    // The button stays disabled through the toggle and through a 500 pause after it.
    f.BitBtn_connect_enabled = false;
    const int status = connect_or_disconnect(s);
    show_connection_state(f, s.device.connected);
    sleep_plain(s.device.channel, 500);
    f.BitBtn_connect_enabled = true;
    return status;
}

}  // namespace zr45
