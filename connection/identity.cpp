/*
 * Asks the connected device for its firmware version and logger status, stores them in the
 * session's identity and status, and derives the form texts, window caption and default log file
 * name from what was stored. query_firmware_and_status has to run first, because the other
 * functions only read the stored identity and status. Dates and times come from the session's
 * clock hook when it is set, and otherwise from the local system clock.
 */
#include "connection/identity.h"

#include "connection/connection.h"
#include "connection/settings.h"
#include "core/session.h"
#include "host/path.h"
#include "link/frame.h"
#include "link/messages.h"
#include "model/text.h"

#include <filesystem>

namespace zr45 {

namespace {

std::tm local_now(const Session& s)
{
    if (s.local_time)
        return s.local_time();
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
#if defined(_WIN32)
    localtime_s(&tm, &t);
#else
    localtime_r(&t, &tm);
#endif
    return tm;
}

}  // namespace


int query_firmware_and_status(Session& s)
{
    SerialChannel& ch = s.device.channel;
    DeviceIdentity& id = s.device.identity;
    LoggerStatus& st = s.device.status;
    channel_clear(ch);
    send_command_arg(ch, msg::SUB, msg::SUB_FIRMWARE_VERSION);
    if (wait_response(ch, msg::reply_to(msg::SUB_FIRMWARE_VERSION), 2000) != 0) {
        s.log_line("FW Query Error:Time Out!");
        return 5;
    }
    // Payload byte 0 is skipped, and the version text is bounded to kFirmwareVersionMax.
    id.firmware_version = bounded_text(rx_payload(ch) + 1, rx_payload_length(ch) - 1, kFirmwareVersionMax);
    s.log_line(format("FW:%s ", id.firmware_version.c_str()));
    read_settings(s);
    send_command_arg(ch, msg::SUB, msg::SUB_LOGGER_STATUS);
    if (wait_response(ch, msg::reply_to(msg::SUB_LOGGER_STATUS), 2000) != 0) {
        s.log_line("Logger Status Query Error:Time Out!");
        return 5;
    }
    const uint8_t* p = rx_payload(ch);
    const int len = rx_payload_length(ch);
    // A short answer leaves the fields it does not carry as they were.
    if (len >= 5) st.log_points = static_cast<int32_t>(get_u32le(p + 1));
    if (len >= 9) st.log_memory_bytes = get_u32le(p + 5);
    if (len >= 13) id.serial_number = static_cast<int32_t>(get_u32le(p + 9));
    if (len >= 14) id.user_name = bounded_text(p + 13, len - 13, kUserNameMax);
    s.log_line(format("Log points:%d,Max points:%d,Dev sno:%d,User:%s", st.log_points,
                      static_cast<int>(max_points(st)), id.serial_number, id.user_name.c_str()));
    return 0;
}

std::string device_caption(const DeviceIdentity& id)
{
    // Serial 1234 with user "rider" appends " (000001234::rider)" to the caption.
    return plain_caption() + format(" (%09d::%s)", id.serial_number, id.user_name.c_str());
}


void show_identity_and_status(Session& s)
{
    FormState& f = s.form;
    const DeviceIdentity& id = s.device.identity;
    const LoggerStatus& st = s.device.status;
    f.Label_current_sno = format("%09d", id.serial_number);
    f.Edit_username = id.user_name;
    f.Edit_pointslogged = points_logged_text(st.log_points, max_points(st));
    f.Edit_maximumpoints = std::to_string(max_points(st));
}

std::string date_text(const Session& s)
{
    const std::tm t = local_now(s);
    // tm_year counts from 1900 and tm_mon from 0, hence the offsets.
    return format("%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string time_text(const Session& s)
{
    const std::tm t = local_now(s);
    return format("%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
}


std::string default_log_file_name(const Session& s)
{
    const DeviceIdentity& id = s.device.identity;
    const std::string name = format("%s_%09d_%s_%s.sbp", file_name_safe(id.user_name).c_str(), id.serial_number,
                                    date_text(s).c_str(), time_text(s).c_str());
    // If the current directory cannot be found, current_path returns an empty path and the result
    // is the bare file name.
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return utf8_path(dir / native_path(name));
}

}  // namespace zr45
