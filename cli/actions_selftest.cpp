// The self-test action: the items ticked and the edits filled as named, then
// the run, and a verdict line per ticked item and one for the whole test.
#include "cli/cli.h"

#include "model/text.h"
#include "service/self_test.h"

#include <cctype>

namespace zr45::cli {

namespace {

// Filled by parse_selftest: tags are indexes into test_items, edits pair a FormState string member
// with the number text meant for it, and a non-empty error stops the parsing at the word that
// caused it.
struct SelfTestArgs {
    std::vector<int> tags;
    std::vector<std::pair<std::string FormState::*, std::string>> edits;
    bool clear_log = false;
    bool power_off = false;
    std::string error;
};

// An item's caption as a word: its blanks become underscores ("GPS_SNR").
std::string caption_word(const char* caption)
{
    // Every other character is also lowercased, so a caption such as "Touch Keys" gives
    // "touch_keys"; item_of_word lowercases the typed word too, which makes the match case-blind.
    std::string w = caption;
    for (char& c : w)
        c = c == ' ' ? '_' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return w;
}

// The index of the first item whose caption word matches; hidden items can never be named.
std::optional<int> item_of_word(const std::string& word)
{
    std::string w = word;
    for (char& c : w)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (int tag = 0; tag < kTestItemCount; ++tag) {
        const TestItem& item = test_items[static_cast<size_t>(tag)];
        if (!item.hidden && caption_word(item.caption) == w)
            return tag;
    }
    return std::nullopt;
}

// Option words are tested before item words, and each numeric option takes the following word as
// its value. For example, "GPS_SNR --snr-min 40" gives one tag and the edit {Edit_GPS_SNR_min,
// "40"}. A repeated option adds a second edit, and the later one wins when the edits are applied
// in order.
SelfTestArgs parse_selftest(const std::vector<std::string>& args)
{
    const std::pair<const char*, std::string FormState::*> edit_options[] = {
        {"--batt-std", &FormState::Edit_batt_std},
        {"--batt-vary", &FormState::Edit_batt_vary},
        {"--snr-min", &FormState::Edit_GPS_SNR_min},
        {"--result-wait", &FormState::Edit_abort},
    };
    SelfTestArgs a;
    // Parsing ends at the first error, so only that error is reported.
    for (size_t i = 0; i < args.size() && a.error.empty(); ++i) {
        const std::string& w = args[i];
        if (w == "--clear-log") {
            a.clear_log = true;
            continue;
        }
        if (w == "--power-off") {
            a.power_off = true;
            continue;
        }
        bool option = false;
        for (const auto& [name, field] : edit_options) {
            if (w != name)
                continue;
            option = true;
            // An option as the last word has no value to take; otherwise i skips past the value it
            // consumes.
            if (i + 1 >= args.size())
                a.error = "selftest: " + w + " needs a number";
            else if (!whole_number(args[i + 1]))
                a.error = "selftest: " + w + " takes a whole number, not " + args[i + 1];
            else
                a.edits.push_back({field, args[++i]});
        }
        if (option)
            continue;
        if (const std::optional<int> tag = item_of_word(w))
            a.tags.push_back(*tag);
        else
            a.error = "selftest: not a test item or option: " + w;
    }
    // Options alone are not enough: "selftest --clear-log" is a usage error.
    if (a.error.empty() && a.tags.empty())
        a.error = "selftest: ITEM is missing";
    return a;
}

// Any verdict other than the two named ones reads as "not judged".
const char* verdict_text(ItemVerdict v)
{
    switch (v) {
    case ItemVerdict::Passed:
        return "passed";
    case ItemVerdict::Failed:
        return "failed";
    default:
        return "not judged";
    }
}

// Yellow is the failed case; Red means the run gave no result.
const char* picture_text(TestPicture p)
{
    switch (p) {
    case TestPicture::Green:
        return "passed";
    case TestPicture::Yellow:
        return "failed";
    case TestPicture::Red:
        return "no result";
    default:
        return "not judged";
    }
}

// Green and Red both show the version read and the expected text; any other colour means no
// version was read, so neither is shown.
std::string version_line(const char* what, const std::string& read, TestColour colour, const std::string& expected)
{
    if (colour == TestColour::Green)
        return format("%s: %s (contains \"%s\")", what, read.c_str(), expected.c_str());
    if (colour == TestColour::Red)
        return format("%s: %s (does not contain \"%s\")", what, read.c_str(), expected.c_str());
    return format("%s: no answer", what);
}

// What the window shows in the group after a run, as lines.
void report(Session& s)
{
    const SelfTestResult& r = s.self_test;
    const FormState& f = s.form;
    // With nothing sent, not even the "Auto test" line is printed.
    if (r.test_mask == 0)
        return;  // the run ended before anything was sent, with its box
    // Measurements appear only when the run produced a verdict. They go to the message log, which
    // quiet mode holds back, while the verdict lines below are always printed. For example, a
    // battery_voltage of 423 is 4.23 V.
    if (r.picture == TestPicture::Green || r.picture == TestPicture::Yellow) {
        s.log_line(format("Battery voltage: %u (0.01 V)", unsigned{r.battery_voltage}));
        if (f.CheckBox_GPS_SNR)
            s.log_line(format("Max SNR: %u (SID %u)", unsigned{r.max_snr}, unsigned{r.max_snr_sid}));
        if (f.CheckBox_GPS_RMC)
            s.log_line(version_line("GPS version", f.Edit_GPS_Ver_Read, r.gps_version_colour, f.Edit_GPS_Ver_expectx));
        if (f.CheckBox_GPS_RMC || f.CheckBox_KEY)
            s.log_line(version_line("TS version", f.Edit_TS_Ver_Read, r.ts_version_colour, f.Edit_TS_Ver_expectx));
    }
    // Verdicts follow the table's order, not the order the items were named in.
    for (int tag = 0; tag < kTestItemCount; ++tag) {
        const TestItem& item = test_items[static_cast<size_t>(tag)];
        if (!item.hidden && f.*item.ticked)
            s.print_line(format("%s: %s", item.caption, verdict_text(item_verdict(r, tag))));
    }
    s.print_line(format("Auto test: %s", picture_text(r.picture)));
}

const Registrar selftest_action(
    {"selftest", "ITEM ... [--batt-std N] [--batt-vary N] [--snr-min N] [--result-wait S] [--clear-log] [--power-off]",
     "self-test the named items (RTC, SFM_ID, M-sensor_ID, G-sensor_ID, Battery, GPS_RMC, BUZZER, LCD+BK_Lite, "
     "VIBRATOR, Touch_Keys, GPS_SNR): battery 423 +- 6 (0.01 V), SNR 40 at least, the result awaited 12 s (6 to 65) "
     "unless given; then clear the log (asks first) and switch off as named. Exit 0 only when every item passed",
     95, true, [](const std::vector<std::string>& args) { return parse_selftest(args).error; },
     [](CliSession& s, const std::vector<std::string>& args) {
         // The check already passed on these same words, so error is empty here.
         const SelfTestArgs a = parse_selftest(args);
         FormState& f = s.form;
         // Unticking every item first keeps ticks from an earlier selftest in the same run from
         // carrying over.
         for (const TestItem& item : test_items)
             f.*item.ticked = false;
         for (int tag : a.tags)
             f.*test_items[static_cast<size_t>(tag)].ticked = true;
         for (const auto& [field, text] : a.edits)
             f.*field = text;
         // Both boxes are set on every run, so they are false unless named this time.
         f.CheckBox_auto_log_clear = a.clear_log;
         f.CheckBox_auto_poweroff = a.power_off;
         // The report is printed whether or not the run succeeded; the status from run_self_test
         // is what the action returns.
         const int status = run_self_test(s);
         report(s);
         return status;
     }});

}  // namespace

}  // namespace zr45::cli
