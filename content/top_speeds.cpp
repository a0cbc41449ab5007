#include "content/top_speeds.h"

#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "log/output_file.h"
#include "model/text.h"


namespace zr45 {

namespace {

// The factor goes by the unit modulo 3, the label by the unit modulo 4; the
// device's unit 3 is not offered by the settings but has a label of its own.
constexpr float kUnitFactor[3] = {1.0f, 0.6213712f, 0.5399568f};
constexpr const char* kUnitLabel[4] = {"KMH", "MPH", "KTS", "BPM"};

// The entry in thousandths of the display unit. Single precision on purpose:
// 2778 cm/s must come out as 54.00 knots, where double precision gives 53.99.
int thousandths(uint16_t cm_per_s, uint8_t unit)
{
    const float x = static_cast<float>(cm_per_s) * 36.0f;  // km/h x 1000, exact for every u16
    const float y = x * kUnitFactor[unit % 3];
    return static_cast<int>(y);
}

std::string entry_line(int rank, uint16_t cm_per_s, uint8_t unit, const std::string& suffix)
{
    const int v = thousandths(cm_per_s, unit);
    return format("%-3d%3d.%02d%s%s", rank, v / 1000, v / 10 % 100, kUnitLabel[unit % 4], suffix.c_str());
}

// Writes the lines with CR LF; empty when the file was written whole,
// otherwise the line saying what failed.
std::string write_lines(const char* path, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return write_whole_file(path, text);
}

}  // namespace

TopSpeedTables decode_top_speeds(const uint8_t* payload, int length)
{
    TopSpeedTables t;
    for (int i = 0; i < 20; ++i) {
        const int at = 1 + 2 * i;
        if (at + 2 > length)
            break;
        (i < 10 ? t.max_speed[static_cast<size_t>(i)] : t.max_avg_speed[static_cast<size_t>(i - 10)]) =
            get_u16le(payload + at);
    }
    return t;
}

std::vector<std::string> top_speed_lines(const TopSpeedTables& t, const DeviceSettings& settings)
{
    std::vector<std::string> lines;
    lines.push_back("===TOP 10 MAX SPEED===");
    for (int r = 1; r <= 10; ++r)
        lines.push_back(entry_line(r, t.max_speed[static_cast<size_t>(r - 1)], settings.unit, ""));
    lines.push_back("===TOP 10 MAX AVG SPEED===");
    const std::string window = format("-%dS", settings.speed_avg);
    for (int r = 1; r <= 10; ++r)
        lines.push_back(entry_line(r, t.max_avg_speed[static_cast<size_t>(r - 1)], settings.unit, window));
    return lines;
}

int read_top_speeds(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    channel_clear(ch);
    send_command(ch, msg::TOP_SPEEDS_READ);
    if (wait_response(ch, msg::reply_to(msg::TOP_SPEEDS_READ), 2000) != 0) {
        s.log_line("Top 10 speeds read failed: the device did not answer.");
        return 1;
    }
    const std::vector<std::string> lines =
        top_speed_lines(decode_top_speeds(rx_payload(ch), rx_payload_length(ch)), s.device.settings);
    const std::string failure = write_lines(kTopSpeedFileName, lines);
    for (const std::string& line : lines)
        s.print_line(line);
    if (!failure.empty()) {
        s.log_line(failure);
        return 1;
    }
    s.log_line(format("History Speed saved to %s", kTopSpeedFileName));
    return 0;
}

int clear_top_speeds(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    if (!s.ui().ask_yes_no(" Clear top 10 speeds?"))
        return 0;
    s.ui().set_busy(true);
    channel_clear(ch);
    send_command(ch, msg::TOP_SPEEDS_CLEAR);
    const bool ok = wait_response(ch, msg::ACK, 5000) == 0;
    s.ui().set_busy(false);
    s.ui().message_box(ok ? "Top 10 Speeds cleared successfully." : "Operation failed!");
    return ok ? 0 : 1;
}

}  // namespace zr45
