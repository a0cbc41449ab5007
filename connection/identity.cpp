#include "connection/identity.h"

#include "connection/connection.h"
#include "content/settings.h"
#include "core/form_state.h"
#include "core/message_log.h"
#include "core/text.h"
#include "link/frame.h"
#include "link/messages.h"

#include <filesystem>

namespace zr45 {

DeviceIdentity device_identity;
LoggerStatus logger_status;

namespace {

std::function<std::tm()> local_time_source;

std::tm local_now()
{
    if (local_time_source)
        return local_time_source();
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

uint32_t max_points() { return logger_status.log_memory_bytes >> 5; }

int query_firmware_and_status()
{
    channel_clear(active_channel);
    send_command_arg(active_channel, msg::SUB, msg::SUB_FIRMWARE_VERSION);
    if (wait_response(active_channel, msg::reply_to(msg::SUB_FIRMWARE_VERSION), 2000) != 0) {
        log_line("FW Query Error:Time Out!");
        return 5;
    }
    device_identity.firmware_version =
        bounded_text(rx_payload() + 1, rx_payload_length() - 1, kFirmwareVersionMax);
    log_line(format("FW:%s ", device_identity.firmware_version.c_str()));

    Button_Read_ConfigClick();

    send_command_arg(active_channel, msg::SUB, msg::SUB_LOGGER_STATUS);
    if (wait_response(active_channel, msg::reply_to(msg::SUB_LOGGER_STATUS), 2000) != 0) {
        log_line("Logger Status Query Error:Time Out!");
        return 5;
    }
    const uint8_t* p = rx_payload();
    const int len = rx_payload_length();
    // A short answer leaves the fields it does not carry as they were.
    if (len >= 5) logger_status.log_points = static_cast<int32_t>(get_u32le(p + 1));
    if (len >= 9) logger_status.log_memory_bytes = get_u32le(p + 5);
    if (len >= 13) device_identity.serial_number = static_cast<int32_t>(get_u32le(p + 9));
    if (len >= 14) device_identity.user_name = bounded_text(p + 13, len - 13, kUserNameMax);
    log_line(format("Log points:%d,Max points:%d,Dev sno:%d,User:%s", logger_status.log_points,
                    static_cast<int>(max_points()), device_identity.serial_number,
                    device_identity.user_name.c_str()));
    return 0;
}

std::string points_logged_text(int32_t points, uint32_t max)
{
    // With no log memory reported there is no fill level to speak of: show 0%.
    const uint32_t percent = max ? static_cast<uint32_t>(points) * 100u / max : 0u;
    return format("%d(%u%%)", points, percent);
}

void show_identity_and_status()
{
    FormState& f = form();
    f.Label_current_sno = format("%09d", device_identity.serial_number);
    f.Edit_username = device_identity.user_name;
    f.Edit_pointslogged = points_logged_text(logger_status.log_points, max_points());
    f.Edit_maximumpoints = std::to_string(max_points());
}

void set_local_time_source(std::function<std::tm()> source) { local_time_source = std::move(source); }

std::string date_text()
{
    const std::tm t = local_now();
    return format("%04d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::string time_text()
{
    const std::tm t = local_now();
    return format("%02d%02d%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

std::string file_name_safe(const std::string& text)
{
    std::string s = text;
    for (char& c : s) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos)
            c = '_';
    }
    return s;
}

std::string default_log_file_name()
{
    const std::string name = format("%s_%09d_%s_%s.sbp", file_name_safe(device_identity.user_name).c_str(),
                                    device_identity.serial_number, date_text().c_str(), time_text().c_str());
    std::error_code ec;
    const std::filesystem::path dir = std::filesystem::current_path(ec);
    return (dir / name).string();
}

}  // namespace zr45
