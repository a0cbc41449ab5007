/*
 * Runs the device self-test and judges its answers. run_self_test collects the ticked items into a
 * request mask, checks every limit edit, optionally starts the SNR measurement, sends the mask and
 * waits first for the acknowledgement and then for the result. measure_and_judge then reads the
 * battery, SNR and version texts into the session's SelfTestResult and the form, and only after
 * that are the picture and item colours set. In test_items each entry's index is its tag in
 * item_colour, tying a caption, a request bit and a form checkbox together.
 */
#include "service/self_test.h"

#include "connection/connection.h"
#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "log/download.h"
#include "model/text.h"
#include "service/commands.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace zr45 {

// A bit of 0 adds nothing to the request mask; the SNR item gets kSnrBit in run_self_test instead.
const std::array<TestItem, kTestItemCount> test_items = {{
    {"CheckBox_GPS_SNR", "GPS SNR", 0, &FormState::CheckBox_GPS_SNR, false},
    {"CheckBox_RTC", "RTC", 0x00000020, &FormState::CheckBox_RTC, false},
    {"CheckBox_FlashMemory", "SFM ID", 0x00000008, &FormState::CheckBox_FlashMemory, false},
    {"CheckBox_M_ID", "M-sensor ID", 0x00000001, &FormState::CheckBox_M_ID, false},
    {"CheckBox_G_ID", "G-sensor ID", 0x00000002, &FormState::CheckBox_G_ID, false},
    {"CheckBox_GYRO_ID", "Gyro-sensor ID", 0, &FormState::CheckBox_GYRO_ID, true},
    {"CheckBox_BATT", "Battery", kBatteryBit, &FormState::CheckBox_BATT, false},
    {"CheckBox_GPS_RMC", "GPS RMC", kGpsRmcBit, &FormState::CheckBox_GPS_RMC, false},
    {"CheckBox_HRM", "ANT ID", 0, &FormState::CheckBox_HRM, true},
    {"CheckBox_HRM_BPM", "ANT HRM BPM", 0, &FormState::CheckBox_HRM_BPM, true},
    {"CheckBox_Buzzer", "BUZZER", kBuzzerBit, &FormState::CheckBox_Buzzer, false},
    {"CheckBox_LCD", "LCD+BK Lite", kLcdBit, &FormState::CheckBox_LCD, false},
    {"CheckBox_VIBRATOR", "VIBRATOR", 0x02000000, &FormState::CheckBox_VIBRATOR, false},
    {"CheckBox_TTFF", "GPS_TTFF", 0, &FormState::CheckBox_TTFF, true},
    {"CheckBox_KEY", "Touch Keys", kTouchKeysBit, &FormState::CheckBox_KEY, false},
}};

namespace {

constexpr int kSnrTag = 0;
constexpr int64_t kSnrSettleUs = 15'000'000;  // the device measures the signal this long

// The first n payload bytes of the frame just received, zero past its end,
// so a short answer never shows what an earlier frame left behind.
template <size_t N>
std::array<uint8_t, N> payload_bytes(const SerialChannel& ch)
{
    std::array<uint8_t, N> bytes{};
    const size_t available = static_cast<size_t>(std::max(rx_payload_length(ch), 0));
    std::memcpy(bytes.data(), rx_payload(ch), std::min(N, available));
    return bytes;
}

void set_bit(uint32_t& mask, uint32_t bit, bool on) { mask = on ? mask | bit : mask & ~bit; }

// The battery, SNR and version steps, once the device has sent its result.
void measure_and_judge(Session& s, const SelfTestLimits& limits, int64_t snr_start_us)
{
    SerialChannel& ch = s.device.channel;
    FormState& f = s.form;
    SelfTestResult& r = s.self_test;

    send_command(ch, msg::BATTERY);
    // Without a reply the values keep the zeros run_self_test set, so the battery is judged at 0.
    if (wait_response(ch, msg::reply_to(msg::BATTERY), 1500) == 0) {
        const auto p = payload_bytes<5>(ch);
        r.battery_voltage = get_u16le(&p[1]);
        r.battery_second = get_u16le(&p[3]);
    }
    f.Edit_batt = std::to_string(r.battery_voltage);
    // Judged whether or not the battery item was ticked.
    set_bit(r.result_mask, kBatteryBit,
            battery_in_limits(r.battery_voltage, limits.battery_nominal, limits.battery_deviation));

    f.Edit_GPS_SNR_Read = f.Edit_MAX_SNR_SID = " ";
    r.max_snr = r.max_snr_sid = 0;
    if (f.CheckBox_GPS_SNR) {
        // The SNR query waits until kSnrSettleUs after the measurement began: with 9 s already
        // spent, 6,000,000 us are left and slept as 6000 ms, rounded up to whole milliseconds.
        const int64_t left_us = snr_start_us + kSnrSettleUs - ch.clock->now_us();
        if (left_us > 0)
            sleep_pumping(ch, static_cast<uint32_t>((left_us + 999) / 1000));
        send_command(ch, msg::GPS_SIGNAL);
        if (wait_response(ch, msg::reply_to(msg::GPS_SIGNAL), 1500) == 0) {
            const auto p = payload_bytes<3>(ch);
            r.max_snr = p[1];
            r.max_snr_sid = p[2];
        }
        f.Edit_GPS_SNR_Read = std::to_string(r.max_snr);
        f.Edit_MAX_SNR_SID = std::to_string(r.max_snr_sid);
        // snr_min is a long while max_snr is a byte, so a minimum of 0 or below always passes and
        // one above 255 always fails.
        const bool strong = limits.snr_min <= r.max_snr;
        r.item_colour[kSnrTag] = strong ? TestColour::Green : TestColour::Red;
        set_bit(r.result_mask, kSnrBit, strong);
    }

    if (f.CheckBox_GPS_RMC || f.CheckBox_KEY) {
        // Both boxes start Yellow and stay so without a reply; the GPS box is judged only when GPS
        // RMC is ticked, the TS box whenever a reply came.
        r.gps_version_colour = r.ts_version_colour = TestColour::Yellow;
        send_command(ch, msg::VERSION_TEXTS);
        if (wait_response(ch, msg::reply_to(msg::VERSION_TEXTS), 1500) == 0) {
            const VersionParts v =
                split_version_text(bounded_text(rx_payload(ch) + 1, rx_payload_length(ch) - 1, kMaxPayload));
            f.Edit_GPS_Ver_Read = v.third;
            f.Edit_TS_Ver_Read = v.first;
            if (f.CheckBox_GPS_RMC)
                r.gps_version_colour = version_colour(v.third, f.Edit_GPS_Ver_expectx);
            r.ts_version_colour = version_colour(v.first, f.Edit_TS_Ver_expectx);
        }
    }
}

}  // namespace

std::optional<int> test_item_by_caption(const std::string& caption)
{
    for (int tag = 0; tag < kTestItemCount; ++tag)
        if (caption == test_items[static_cast<size_t>(tag)].caption)
            return tag;
    return std::nullopt;
}

uint32_t collect_test_items(const FormState& f, SelfTestResult& r)
{
    uint32_t mask = 0;
    for (size_t tag = 0; tag < test_items.size(); ++tag) {
        const TestItem& item = test_items[tag];
        const bool ticked = f.*item.ticked;
        // Every item box is reset, hidden ones included: Grey when ticked, White otherwise.
        r.item_colour[tag] = ticked ? TestColour::Grey : TestColour::White;
        if (ticked)
            mask |= item.bit;
    }
    return mask;
}

void colour_test_items(uint32_t test_mask, uint32_t result_mask, SelfTestResult& r)
{
    for (size_t tag = 0; tag < test_items.size(); ++tag) {
        const TestItem& item = test_items[tag];
        // Hidden items, items without a bit and unrequested ones keep the colour
        // collect_test_items gave them.
        if (item.bit == 0 || item.hidden || (test_mask & item.bit) == 0)
            continue;
        r.item_colour[tag] = (result_mask & item.bit) != 0 ? TestColour::Green : TestColour::Red;
    }
}

TestPicture verdict_picture(uint32_t test_mask, uint32_t result_mask)
{
    // Green only when every requested bit is set in the result; extra result bits do not matter.
    return (test_mask & result_mask) == test_mask ? TestPicture::Green : TestPicture::Yellow;
}

uint32_t item_wait_ms(uint32_t test_mask)
{
    // E.g. touch keys and LCD requested give 6000 + 4000 = 10000 ms.
    uint32_t ms = 0;
    if (test_mask & kTouchKeysBit)
        ms += 6000;
    if (test_mask & kBuzzerBit)
        ms += 2000;
    if (test_mask & kLcdBit)
        ms += 4000;
    return ms;
}

uint16_t result_wait_count(long seconds)
{
    // Held before multiplying, so a large setting neither wraps nor overflows.
    const long count = std::min(seconds, 65L) * 1000;
    // 1000 per second, held to 6000..65000: 3 s gives 6000, 100 s gives 65000, a negative setting
    // gives 6000.
    return static_cast<uint16_t>(std::max(count, 6000L));
}

bool battery_in_limits(uint16_t voltage, long nominal, long deviation)
{
    const long long v = voltage;
    // Both bounds are inclusive: nominal 400 and deviation 20 accept 380 to 420.
    return static_cast<long long>(nominal) - deviation <= v && v <= static_cast<long long>(nominal) + deviation;
}

TestColour version_colour(const std::string& version, const std::string& expected)
{
    // Green when expected occurs anywhere in the version text, e.g. "1.2" within "V1.23".
    return version.find(expected) != std::string::npos ? TestColour::Green : TestColour::Red;
}

std::optional<long> whole_number(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::nullopt;
    const std::string t = text.substr(first, text.find_last_not_of(' ') - first + 1);
    // One leading sign is allowed; a lone sign, more than ten digits or any other character is
    // refused, so stoll only sees text it can parse and that fits long long.
    const size_t digits = t[0] == '-' || t[0] == '+' ? 1 : 0;
    if (digits == t.size() || t.size() - digits > 10 ||
        !std::all_of(t.begin() + static_cast<long>(digits), t.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    const long long value = std::stoll(t);
    // The value must fit 32 bits: 2147483648 has ten digits but is refused.
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<long>(value);
}

SelfTestLimitsText read_self_test_limits(const FormState& f)
{
    struct Edit {
        const char* label;
        const std::string FormState::*text;
        long SelfTestLimits::*value;
    };
    const Edit edits[] = {
        {"Battery std", &FormState::Edit_batt_std, &SelfTestLimits::battery_nominal},
        {"Battery range", &FormState::Edit_batt_vary, &SelfTestLimits::battery_deviation},
        {"SNR min", &FormState::Edit_GPS_SNR_min, &SelfTestLimits::snr_min},
        {"Result wait", &FormState::Edit_abort, &SelfTestLimits::result_wait_s},
    };
    SelfTestLimits limits;
    for (const Edit& e : edits) {
        const std::optional<long> n = whole_number(f.*e.text);
        // The first edit that fails stops the reading and is named, with its text, in the refusal.
        if (!n)
            return {std::nullopt, format("%s: \"%s\" is not a whole number!", e.label, (f.*e.text).c_str())};
        limits.*e.value = *n;
    }
    return {limits, {}};
}

void show_test_result_picture(Session& s, TestPicture kind)
{
    s.self_test.picture = kind;
    pump_messages(s.device.channel);
}

ItemVerdict item_verdict(const SelfTestResult& r, int tag)
{
    switch (r.item_colour[static_cast<size_t>(tag)]) {
    case TestColour::Green:
        return ItemVerdict::Passed;
    case TestColour::Red:
        return ItemVerdict::Failed;
    default:
        return ItemVerdict::NotJudged;
    }
}

int run_self_test(Session& s)
{
    FormState& f = s.form;
    SelfTestResult& r = s.self_test;
    SerialChannel& ch = s.device.channel;

    // The device's serial number stays as it was read: the log header and
    // the track names still need it after a test.
    r.battery_voltage = r.battery_second = 0;
    r.max_snr = r.max_snr_sid = 0;
    r.test_mask = r.result_mask = 0;
    f.Edit_batt = f.Edit_GPS_Ver_Read = f.Edit_TS_Ver_Read = f.Edit_GPS_SNR_Read = f.Edit_MAX_SNR_SID = " ";

    // The item boxes are reset here, before an empty selection is refused.
    uint32_t test_mask = collect_test_items(f, r);
    if (test_mask == 0) {
        s.ui().message_box("No check items selected!");
        return 1;
    }
    // Every edit is read before anything is sent, so a typing error never
    // leaves the device half way through a test.
    const SelfTestLimitsText read = read_self_test_limits(f);
    if (!read.limits) {
        s.ui().message_box(read.refusal);
        return 1;
    }
    // The picture and version boxes are reset only once the limits are accepted; a refused run
    // leaves them as they were.
    show_test_result_picture(s, TestPicture::Gray);
    r.gps_version_colour = r.ts_version_colour = TestColour::White;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com Port Error!");
        return 1;
    }

    f.BitBtn_Test_enabled = false;
    channel_clear(ch);
    r.item_colour[kSnrTag] = TestColour::Normal;
    int64_t snr_start_us = 0;
    if (f.CheckBox_GPS_SNR) {
        // Adding kSnrBit here makes verdict_picture require the SNR judgement made in
        // measure_and_judge.
        test_mask |= kSnrBit;
        send_command(ch, msg::GPS_SIGNAL_TEST_START);
        wait_response(ch, msg::ACK, 500);  // the measurement runs whether acknowledged or not
        snr_start_us = ch.clock->now_us();
    }
    r.test_mask = test_mask;

    s.ui().set_busy(true);
    uint8_t data[4];
    put_u32le(data, test_mask);
    send_message(ch, msg::SELF_TEST, data, 4);
    int status = 1;
    // Without an acknowledgement there is no measurement and the status stays 1, but the auto
    // clear and power off below still run.
    if (wait_response(ch, msg::ACK, 2500) != 0) {
        s.ui().message_box("BIT Timeout Error");
        show_test_result_picture(s, TestPicture::Red);
    } else {
        sleep_pumping(ch, item_wait_ms(test_mask));
        if (wait_response(ch, msg::reply_to(msg::SELF_TEST), result_wait_count(read.limits->result_wait_s)) != 0) {
            s.ui().message_box("BIT timeout abort!");
            show_test_result_picture(s, TestPicture::Red);
        } else {
            // The result mask is payload bytes 1 to 4; a short payload reads as zeros there,
            // failing those items.
            r.result_mask = get_u32le(&payload_bytes<5>(ch)[1]);
            measure_and_judge(s, *read.limits, snr_start_us);
            // The picture is chosen after measure_and_judge, so the battery and SNR bits it set
            // count.
            show_test_result_picture(s, verdict_picture(r.test_mask, r.result_mask));
            colour_test_items(r.test_mask, r.result_mask, r);
            if (r.picture == TestPicture::Green)
                status = 0;
        }
    }

    // Auto log clear and auto power off run whatever the test outcome; either failing turns a
    // passing status into 1.
    if (f.CheckBox_auto_log_clear && ask_and_clear_log(s, /*from_button=*/false) != 0)
        status = 1;
    if (f.CheckBox_auto_poweroff && power_off(s, /*from_button=*/false) != 0)
        status = 1;
    s.ui().set_busy(false);
    f.BitBtn_Test_enabled = true;
    return status;
}

void toggle_board_items(FormState& f)
{
    // Each toggle flips the flag and sets all six board items to its new value together.
    f.Label_PCBA_Test_flag = !f.Label_PCBA_Test_flag;
    for (bool FormState::*tick : {&FormState::CheckBox_RTC, &FormState::CheckBox_FlashMemory, &FormState::CheckBox_M_ID,
                                  &FormState::CheckBox_G_ID, &FormState::CheckBox_BATT, &FormState::CheckBox_GPS_RMC})
        f.*tick = f.Label_PCBA_Test_flag;
}

void toggle_visual_items(FormState& f)
{
    // The same for the four visual items: all ticked or all unticked with the flag.
    f.Label_VIS_TEST_flag = !f.Label_VIS_TEST_flag;
    for (bool FormState::*tick :
         {&FormState::CheckBox_Buzzer, &FormState::CheckBox_LCD, &FormState::CheckBox_VIBRATOR, &FormState::CheckBox_KEY})
        f.*tick = f.Label_VIS_TEST_flag;
}

}  // namespace zr45
