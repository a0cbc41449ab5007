// The self-test: its mask, waits and judgement as pure functions, and whole
// runs against the in-process device on the fake clock.
#include "fixture.h"

#include "service/self_test.h"

#include <algorithm>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// Ticks exactly the items with these captions.
void tick_only(FormState& f, const std::vector<std::string>& captions)
{
    // Every entry of test_items is assigned, so items not named are cleared rather than left as
    // they were; the result is exactly the given set, and captions naming no item are ignored.
    for (const TestItem& item : test_items)
        f.*item.ticked = std::find(captions.begin(), captions.end(), item.caption) != captions.end();
}

// The caption must name an entry of test_items, because the lookup's result is dereferenced
// without a check; its value then indexes item_colour.
TestColour colour_of(const SelfTestResult& r, const char* caption)
{
    return r.item_colour[static_cast<size_t>(*test_item_by_caption(caption))];
}

// ---- pure logic ----

struct MaskCase {
    // Printed with each failed expectation, so a failure names its case.
    const char* legend;
    // Captions passed to tick_only, so everything else is cleared.
    std::vector<std::string> ticked;
    // The mask collect_test_items must return for exactly these ticks.
    uint32_t mask;
};

// Besides the mask, collect_test_items must mark every ticked item Grey and every other item
// White. A ticked item whose mask share is zero, such as GPS SNR or the hidden items, is still
// Grey.
TEST(SelfTestMask, OrOfTheTickedItems)
{
    // Each case's mask is the OR of the items' bits. From these rows, RTC alone adds 0x20, GPS SNR
    // adds nothing to the collected mask, and the hidden items add nothing.
    const MaskCase cases[] = {
        {"the board items ticked at start",
         {"RTC", "SFM ID", "M-sensor ID", "G-sensor ID", "Battery", "GPS RMC"},
         0x0400003B},
        {"the visual items", {"BUZZER", "LCD+BK Lite", "VIBRATOR", "Touch Keys"}, 0x0B010000},
        {"GPS SNR alone adds nothing itself", {"GPS SNR"}, 0},
        {"hidden items add nothing", {"Gyro-sensor ID", "ANT ID", "ANT HRM BPM", "GPS_TTFF"}, 0},
        {"GPS SNR and RTC", {"GPS SNR", "RTC"}, 0x20},
    };
    for (const MaskCase& c : cases) {
        // A fresh form per case keeps one case's ticks from reaching the next.
        FormState f;
        tick_only(f, c.ticked);
        SelfTestResult r;
        EXPECT_EQ(collect_test_items(f, r), c.mask) << c.legend;
        for (size_t tag = 0; tag < test_items.size(); ++tag)
            EXPECT_EQ(r.item_colour[tag], f.*test_items[tag].ticked ? TestColour::Grey : TestColour::White)
                << c.legend << ": " << test_items[tag].caption;
    }
}

// A new FormState ticks the six board items and nothing else, so its mask matches the first case
// above.
TEST(SelfTestMask, StartsWithTheBoardItemsTicked)
{
    FormState f;
    SelfTestResult r;
    EXPECT_EQ(collect_test_items(f, r), 0x0400003Bu);
}

TEST(SelfTestJudgement, ColoursOnlyRequestedShownItems)
{
    SelfTestResult r;
    // Filling every slot White first means any slot still White afterwards was left alone by
    // colour_test_items.
    r.item_colour.fill(TestColour::White);
    // RTC and Battery requested, only RTC passed; ANT ID (hidden) would have no bit anyway.
    colour_test_items(0x04000020, 0x00000020 | 0x00000010, r);
    EXPECT_EQ(colour_of(r, "RTC"), TestColour::Green);
    EXPECT_EQ(colour_of(r, "Battery"), TestColour::Red);
    EXPECT_EQ(colour_of(r, "GPS RMC"), TestColour::White);  // passed, but not requested
    EXPECT_EQ(colour_of(r, "ANT ID"), TestColour::White);
    EXPECT_EQ(colour_of(r, "GPS SNR"), TestColour::White);  // judged by the run itself
}

// verdict_picture takes the requested mask first and the passed one second. The picture is Green
// when every requested bit is among the passed bits, and extra passed bits do not matter:
// 0x80000020 against 0xFFFFFFFF is still Green.
TEST(SelfTestJudgement, PictureIsGreenOnlyWhenEveryRequestedBitPassed)
{
    EXPECT_EQ(verdict_picture(0x80000020, 0x80000020), TestPicture::Green);
    EXPECT_EQ(verdict_picture(0x80000020, 0xFFFFFFFF), TestPicture::Green);
    EXPECT_EQ(verdict_picture(0x80000020, 0x00000020), TestPicture::Yellow);
    // A requested bit with nothing passed gives Yellow, not Red.
    EXPECT_EQ(verdict_picture(0x04000000, 0), TestPicture::Yellow);
}

TEST(SelfTestJudgement, BatteryLimitsIncludeBothEnds)
{
    // With nominal 423 and deviation 6 the accepted range is 417 to 429, both ends inclusive, so
    // 416 and 430 fall just outside.
    const std::pair<uint16_t, bool> cases[] = {{416, false}, {417, true}, {423, true}, {429, true}, {430, false}, {0, false}};
    for (const auto& [voltage, inside] : cases)
        EXPECT_EQ(battery_in_limits(voltage, 423, 6), inside) << voltage;
    EXPECT_TRUE(battery_in_limits(0, 0, 0));
    // A negative deviation makes the lower end exceed the upper, so no voltage is accepted.
    EXPECT_FALSE(battery_in_limits(423, 423, -1));  // an empty range
    // Nominal plus or minus deviation must be computed without overflowing int32, or these
    // extremes would wrap.
    EXPECT_TRUE(battery_in_limits(65535, INT32_MAX, INT32_MAX));  // no overflow at the ends
}

TEST(SelfTestJudgement, VersionIsASubstringTest)
{
    // The expected text only has to appear somewhere in the read text: "G1.02" contains "0", so it
    // passes.
    EXPECT_EQ(version_colour("G1.02", "0"), TestColour::Green);
    EXPECT_EQ(version_colour("GSU-7 V1.0", "V1.0"), TestColour::Green);
    EXPECT_EQ(version_colour("GSU-7 V1.0", "v1.0"), TestColour::Red);  // case matters
    EXPECT_EQ(version_colour("T12", "3"), TestColour::Red);
    // An empty read text contains no non-empty expectation.
    EXPECT_EQ(version_colour("", "1"), TestColour::Red);
}

TEST(SelfTestWaits, ItemWaitsAddUp)
{
    // Touch Keys adds 6000 ms, BUZZER 2000 and LCD 4000, and the waits add up. The last row shows
    // the full visual set plus the SNR bit still totals 12000, so VIBRATOR and GPS SNR add no
    // wait.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {0x0400003B, 0},
        {kTouchKeysBit, 6000},
        {kBuzzerBit, 2000},
        {kLcdBit, 4000},
        {kTouchKeysBit | kBuzzerBit | kLcdBit, 12000},
        {0x0B010000 | kSnrBit, 12000},
    };
    for (const auto& [mask, ms] : cases)
        EXPECT_EQ(item_wait_ms(mask), ms) << std::hex << mask;
}

TEST(SelfTestWaits, ResultWaitIsAtLeastSixAndAtMostSixtyFiveSeconds)
{
    // The edit's seconds are clamped to 6..65 and multiplied by 1000, so 3 gives 6000 and 70 gives
    // 65000. 65000 still fits the uint16_t return, and INT32_MAX must clamp before any
    // multiplication could overflow.
    const std::pair<long, uint16_t> cases[] = {{3, 6000},     {12, 12000}, {6, 6000},   {0, 6000},
                                               {-4, 6000},    {65, 65000}, {66, 65000}, {70, 65000},
                                               {INT32_MAX, 65000}};
    for (const auto& [seconds, count] : cases)
        EXPECT_EQ(result_wait_count(seconds), count) << seconds;
}

TEST(SelfTestEdits, WholeNumbers)
{
    // Accepted are surrounding spaces, one leading sign and decimal digits within int32. Rejected
    // are empty or blank text, a bare sign, inner spaces, a decimal point, a hex prefix, trailing
    // letters and anything past the int32 range.
    const std::pair<const char*, std::optional<long>> cases[] = {
        {"423", 423},          {" 6 ", 6},      {"-5", -5},      {"+7", 7},           {"0", 0},
        {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt},
        {"99999999999", std::nullopt}, {"423x", std::nullopt}, {"6x", std::nullopt}, {"", std::nullopt},
        {"  ", std::nullopt},  {"-", std::nullopt}, {"4 2", std::nullopt}, {"4.2", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const auto& [text, value] : cases)
        EXPECT_EQ(whole_number(text), value) << '"' << text << '"';
}

TEST(SelfTestEdits, TheBoxNamesTheEditThatIsNoNumber)
{
    FormState f;
    // A new form's edits read as 423, 6, 40 and 12.
    const SelfTestLimitsText initial = read_self_test_limits(f);
    ASSERT_TRUE(initial.limits);
    EXPECT_EQ(initial.limits->battery_nominal, 423);
    EXPECT_EQ(initial.limits->battery_deviation, 6);
    EXPECT_EQ(initial.limits->snr_min, 40);
    EXPECT_EQ(initial.limits->result_wait_s, 12);

    // Each case spoils one edit on an otherwise default form. The refusal must name that edit's
    // label and quote its text, and no limits are returned.
    const std::pair<std::string FormState::*, const char*> cases[] = {
        {&FormState::Edit_batt_std, "Battery std: \"4.23\" is not a whole number!"},
        {&FormState::Edit_batt_vary, "Battery range: \"4.23\" is not a whole number!"},
        {&FormState::Edit_GPS_SNR_min, "SNR min: \"4.23\" is not a whole number!"},
        {&FormState::Edit_abort, "Result wait: \"4.23\" is not a whole number!"},
    };
    for (const auto& [field, box] : cases) {
        FormState g;
        g.*field = "4.23";
        const SelfTestLimitsText read = read_self_test_limits(g);
        EXPECT_FALSE(read.limits);
        EXPECT_EQ(read.refusal, box);
    }
}

TEST(SelfTestPresets, BoardLabelClearsThenTicksItsSixItems)
{
    // The six board items start ticked; Touch Keys is ticked as well, to show it is left alone.
    FormState f;
    f.CheckBox_KEY = true;
    // The first call clears the six board items and the second ticks them again, giving the board
    // mask plus kTouchKeysBit.
    toggle_board_items(f);
    for (bool FormState::*tick : {&FormState::CheckBox_RTC, &FormState::CheckBox_FlashMemory, &FormState::CheckBox_M_ID,
                                  &FormState::CheckBox_G_ID, &FormState::CheckBox_BATT, &FormState::CheckBox_GPS_RMC})
        EXPECT_FALSE(f.*tick);
    EXPECT_TRUE(f.CheckBox_KEY);  // not one of them
    toggle_board_items(f);
    SelfTestResult r;
    EXPECT_EQ(collect_test_items(f, r), 0x0400003Bu | kTouchKeysBit);
}

TEST(SelfTestPresets, VisualLabelTicksThenClearsItsFourItems)
{
    FormState f;
    // With RTC cleared, the board share of the mask is 0x3B without 0x20, which is 0x1B.
    f.CheckBox_RTC = false;
    f.CheckBox_GPS_SNR = true;
    // The first call ticks BUZZER, LCD+BK Lite, VIBRATOR and Touch Keys (0x0B010000); the second
    // clears them. GPS SNR is untouched by either call.
    toggle_visual_items(f);
    SelfTestResult r;
    EXPECT_EQ(collect_test_items(f, r), 0x0400001Bu | 0x0B010000u);
    toggle_visual_items(f);
    EXPECT_EQ(collect_test_items(f, r), 0x0400001Bu);
    EXPECT_TRUE(f.CheckBox_GPS_SNR);
}

// ---- runs against the in-process device ----

class SelfTestRun : public DeviceTest {
protected:
    // Noting the line count here lets lines_after_connect drop the connection's own lines. The
    // hook is installed after connect_ok, so sent holds only requests made after the connection,
    // each stamped with the fake clock's time.
    void connect()
    {
        connect_ok();
        connected_at = lines().size();
        model().on_request = [this](const std::vector<uint8_t>& p) { sent.push_back({p, now_ms()}); };
    }
    // The requests since the connection with this id, and when each arrived (ms).
    std::vector<std::pair<std::vector<uint8_t>, int64_t>> requests_of(uint8_t id)
    {
        std::vector<std::pair<std::vector<uint8_t>, int64_t>> v;
        // The first byte of each request payload is its id.
        for (const auto& r : sent)
            if (r.first[0] == id)
                v.push_back(r);
        return v;
    }
    // at(0) throws when no request with the id was sent, which fails the test instead of reading
    // past the end.
    int64_t first_request_ms(uint8_t id) { return requests_of(id).at(0).second; }
    std::vector<uint8_t> sent_ids()
    {
        std::vector<uint8_t> v;
        for (const auto& r : sent)
            v.push_back(r.first[0]);
        return v;
    }
    Lines lines_after_connect() { return Lines(lines().begin() + static_cast<long>(connected_at), lines().end()); }

    std::vector<std::pair<std::vector<uint8_t>, int64_t>> sent;
    size_t connected_at = 0;
    const SelfTestResult& result() { return s.self_test; }
};

// GPS SNR collects no bit, so the mask is zero. The run is refused with a box and returns 1, sends
// nothing, and the test button is enabled again.
TEST_F(SelfTestRun, OnlyGpsSnrTickedSendsNothing)
{
    connect();
    tick_only(s.form, {"GPS SNR"});
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"No check items selected!"});
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(s.form.BitBtn_Test_enabled);
}

TEST_F(SelfTestRun, NoPortShowsItsBox)
{
    // Without connect() the on_request hook is not installed, so the model's own request list is
    // checked instead of sent.
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"Com Port Error!"});
    EXPECT_TRUE(model().requests.empty());
    EXPECT_EQ(result().picture, TestPicture::Gray);
}

// Auto power-off is ticked so that a still-connected device proves the end-of-run steps were
// skipped too.
TEST_F(SelfTestRun, AnEditThatIsNoNumberEndsTheRunBeforeAnythingIsSent)
{
    connect();
    s.form.CheckBox_auto_poweroff = true;  // the end of a run is not reached either
    for (std::string FormState::*field :
         {&FormState::Edit_batt_std, &FormState::Edit_batt_vary, &FormState::Edit_GPS_SNR_min, &FormState::Edit_abort}) {
        // Each pass restores all four edits to their defaults from a fresh form, then spoils one.
        // Each refusal therefore names only that edit, and the four boxes come out in this order.
        FormState edits;
        s.form.Edit_batt_std = edits.Edit_batt_std;
        s.form.Edit_batt_vary = edits.Edit_batt_vary;
        s.form.Edit_GPS_SNR_min = edits.Edit_GPS_SNR_min;
        s.form.Edit_abort = edits.Edit_abort;
        s.form.*field = "x";
        EXPECT_EQ(run_self_test(s), 1);
    }
    EXPECT_EQ(ui.boxes, (Lines{"Battery std: \"x\" is not a whole number!", "Battery range: \"x\" is not a whole number!",
                               "SNR min: \"x\" is not a whole number!", "Result wait: \"x\" is not a whole number!"}));
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(s.device.connected);
    EXPECT_TRUE(s.form.BitBtn_Test_enabled);
}

TEST_F(SelfTestRun, PassingRunOfTheBoardItems)
{
    connect();
    const int32_t serial = s.device.identity.serial_number;
    // The default board items pass with no box. The requests go out as 0x13, then 0x34, then 0x43.
    EXPECT_EQ(run_self_test(s), 0);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(sent_ids(), (std::vector<uint8_t>{0x13, 0x34, 0x43}));
    // The 0x13 payload is the id followed by the mask 0x0400003B, least significant byte first.
    EXPECT_EQ(requests_of(0x13).at(0).first, (std::vector<uint8_t>{0x13, 0x3B, 0x00, 0x00, 0x04}));
    EXPECT_EQ(result().picture, TestPicture::Green);
    for (const char* item : {"RTC", "SFM ID", "M-sensor ID", "G-sensor ID", "Battery", "GPS RMC"})
        EXPECT_EQ(colour_of(result(), item), TestColour::Green) << item;
    for (const char* item : {"BUZZER", "Touch Keys", "ANT ID"})
        EXPECT_EQ(colour_of(result(), item), TestColour::White) << item;
    // GPS SNR is not ticked by default and ends Normal, not White.
    EXPECT_EQ(colour_of(result(), "GPS SNR"), TestColour::Normal);
    EXPECT_EQ(s.form.Edit_batt, "423");
    EXPECT_EQ(s.form.Edit_GPS_Ver_Read, "GSU-7 V1.0");
    EXPECT_EQ(s.form.Edit_TS_Ver_Read, "TS1.02");
    EXPECT_EQ(result().gps_version_colour, TestColour::Green);
    EXPECT_EQ(result().ts_version_colour, TestColour::Green);
    // The SNR read boxes are set to a single space when SNR is not part of the run.
    EXPECT_EQ(s.form.Edit_GPS_SNR_Read, " ");
    EXPECT_EQ(s.form.Edit_MAX_SNR_SID, " ");
    EXPECT_TRUE(s.form.BitBtn_Test_enabled);
    EXPECT_FALSE(ui.busy);
    EXPECT_EQ(s.device.identity.serial_number, serial);  // a test leaves the identity alone
    EXPECT_TRUE(lines_after_connect().empty());
}

TEST_F(SelfTestRun, GpsSnrAndRtcSendTheSnrBitAndWaitFifteenSeconds)
{
    connect();
    tick_only(s.form, {"GPS SNR", "RTC"});
    EXPECT_EQ(run_self_test(s), 0);
    // Ticking GPS SNR adds a 0x42 request before the test and a 0x41 request after the battery
    // read; no 0x43 request is made in this run.
    EXPECT_EQ(sent_ids(), (std::vector<uint8_t>{0x42, 0x13, 0x34, 0x41}));
    // The request's top byte carries 0x80 even though the collected mask for these two ticks is
    // only 0x20.
    EXPECT_EQ(requests_of(0x13).at(0).first, (std::vector<uint8_t>{0x13, 0x20, 0x00, 0x00, 0x80}));
    // 0x41 follows 0x42 by at least 15 s, with under 300 ms of slack for the requests in between.
    EXPECT_GE(first_request_ms(0x41) - first_request_ms(0x42), 15000);
    EXPECT_LT(first_request_ms(0x41) - first_request_ms(0x42), 15300);
    EXPECT_EQ(s.form.Edit_GPS_SNR_Read, "45");
    EXPECT_EQ(s.form.Edit_MAX_SNR_SID, "12");
    EXPECT_EQ(colour_of(result(), "GPS SNR"), TestColour::Green);
    EXPECT_EQ(colour_of(result(), "RTC"), TestColour::Green);
    EXPECT_EQ(result().picture, TestPicture::Green);
}

TEST_F(SelfTestRun, WeakSignalFailsTheSnrItem)
{
    // 39 is below the default SNR minimum of 40.
    model().state.self_test.max_snr = 39;
    connect();
    tick_only(s.form, {"GPS SNR", "RTC"});
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(colour_of(result(), "GPS SNR"), TestColour::Red);
    EXPECT_EQ(colour_of(result(), "RTC"), TestColour::Green);
    // A weak signal clears the SNR bit from result_mask, which makes the picture Yellow and the
    // return value 1.
    EXPECT_EQ(result().result_mask & kSnrBit, 0u);
    EXPECT_EQ(result().picture, TestPicture::Yellow);
    // The minimum is inclusive, so a read value equal to it passes.
    s.form.Edit_GPS_SNR_min = "39";  // the threshold itself passes
    EXPECT_EQ(run_self_test(s), 0);
    EXPECT_EQ(colour_of(result(), "GPS SNR"), TestColour::Green);
}

TEST_F(SelfTestRun, ItemTheDeviceFailedTurnsRedAndThePictureYellow)
{
    // A bit the device reports failed turns that item Red without any box.
    model().state.self_test.failed_items = 0x08;  // SFM ID
    connect();
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(colour_of(result(), "SFM ID"), TestColour::Red);
    EXPECT_EQ(colour_of(result(), "RTC"), TestColour::Green);
    EXPECT_EQ(result().picture, TestPicture::Yellow);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(SelfTestRun, BatteryOutsideTheLimitsFailsEvenWhenTheDevicePassedIt)
{
    // 430 is one above the default upper limit of 429.
    model().state.self_test.battery_voltage = 430;
    connect();
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_NE(requests_of(0x13).at(0).first[4] & 0x04, 0);  // the device was asked, and passes it
    EXPECT_EQ(s.form.Edit_batt, "430");
    EXPECT_EQ(colour_of(result(), "Battery"), TestColour::Red);
    EXPECT_EQ(result().picture, TestPicture::Yellow);
    // The limits are read from the edits on each run: a deviation of 7 makes 416..430, which
    // accepts 430.
    s.form.Edit_batt_vary = "7";  // the limits come from the edits
    EXPECT_EQ(run_self_test(s), 0);
    EXPECT_EQ(colour_of(result(), "Battery"), TestColour::Green);
}

TEST_F(SelfTestRun, NoBatteryAnswerMeasuresZero)
{
    // With no answer to 0x34 the battery reads 0, which falls outside the limits. The other items
    // are judged as usual.
    model().faults.no_answer.insert(0x34);
    connect();
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(s.form.Edit_batt, "0");
    EXPECT_EQ(colour_of(result(), "Battery"), TestColour::Red);
    EXPECT_EQ(colour_of(result(), "RTC"), TestColour::Green);
    EXPECT_EQ(result().picture, TestPicture::Yellow);
}

TEST_F(SelfTestRun, VersionTextSplitAndCompared)
{
    // "T12" contains the expected "T1" and turns Green; "G1.02" lacks "g1" and turns Red, yet the
    // return value stays 0.
    model().state.self_test.touch_version = "T12";
    model().state.gps_version = "G1.02";
    connect();
    s.form.Edit_TS_Ver_expectx = "T1";
    s.form.Edit_GPS_Ver_expectx = "g1";  // case-sensitive: no match
    EXPECT_EQ(run_self_test(s), 0);  // the versions change no verdict
    EXPECT_EQ(s.form.Edit_TS_Ver_Read, "T12");
    EXPECT_EQ(s.form.Edit_GPS_Ver_Read, "G1.02");
    EXPECT_EQ(result().ts_version_colour, TestColour::Green);
    EXPECT_EQ(result().gps_version_colour, TestColour::Red);
}

TEST_F(SelfTestRun, TouchKeysAloneJudgesOnlyTheTouchSensorVersion)
{
    // The read touch version is cut to its first seven characters, so "KEY9" is no longer in it.
    model().state.self_test.touch_version = "TOUCHKEY9";  // nine characters: seven kept
    connect();
    tick_only(s.form, {"Touch Keys"});
    s.form.Edit_TS_Ver_expectx = "KEY9";
    EXPECT_EQ(run_self_test(s), 0);
    EXPECT_EQ(s.form.Edit_TS_Ver_Read, "TOUCHKE");
    EXPECT_EQ(result().ts_version_colour, TestColour::Red);
    // Only Touch Keys is ticked, so the GPS version is not judged and stays Yellow.
    EXPECT_EQ(result().gps_version_colour, TestColour::Yellow);
}

TEST_F(SelfTestRun, NoVersionAnswerLeavesTheBoxesYellowAndBlank)
{
    // Without a 0x43 answer both version colours stay Yellow and both read boxes hold a single
    // space.
    model().faults.no_answer.insert(0x43);
    connect();
    EXPECT_EQ(run_self_test(s), 0);
    EXPECT_EQ(result().ts_version_colour, TestColour::Yellow);
    EXPECT_EQ(result().gps_version_colour, TestColour::Yellow);
    EXPECT_EQ(s.form.Edit_GPS_Ver_Read, " ");
    EXPECT_EQ(s.form.Edit_TS_Ver_Read, " ");
}

TEST_F(SelfTestRun, ItemWaitsBeforeTheResultWaitOnTheFakeClock)
{
    // A zero result delay leaves only the item waits between the 0x13 and 0x34 requests. The
    // RTC-only run's gap is subtracted from each case, and a 2 ms tolerance absorbs the rest;
    // VIBRATOR adds nothing.
    model().state.self_test.result_delay_us = 0;
    connect();
    // The time from the test start to the battery request, less that of a run without item waits.
    auto gap = [this](const std::vector<std::string>& items) {
        sent.clear();
        tick_only(s.form, items);
        EXPECT_EQ(run_self_test(s), 0);
        return first_request_ms(0x34) - first_request_ms(0x13);
    };
    const int64_t none = gap({"RTC"});
    const std::pair<std::vector<std::string>, int64_t> cases[] = {
        {{"RTC", "Touch Keys"}, 6000},
        {{"RTC", "BUZZER"}, 2000},
        {{"RTC", "LCD+BK Lite"}, 4000},
        {{"Touch Keys", "BUZZER", "LCD+BK Lite"}, 12000},
        {{"RTC", "VIBRATOR"}, 0},
    };
    for (const auto& [items, ms] : cases)
        EXPECT_NEAR(gap(items) - none, ms, 2) << items.back();
}

TEST_F(SelfTestRun, NoAcknowledgementShowsTheRedPicture)
{
    // The 0x13 request goes unanswered. The run stops with a box and a Red picture, having sent
    // only 0x42 and 0x13. RTC keeps the Grey set when items were collected and is reported
    // NotJudged, and the test button is enabled again.
    model().faults.no_answer.insert(0x13);
    connect();
    tick_only(s.form, {"GPS SNR", "RTC", "Battery"});
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"BIT Timeout Error"});
    EXPECT_EQ(result().picture, TestPicture::Red);
    EXPECT_EQ(sent_ids(), (std::vector<uint8_t>{0x42, 0x13}));
    EXPECT_EQ(colour_of(result(), "RTC"), TestColour::Grey);  // not judged
    EXPECT_EQ(colour_of(result(), "GPS SNR"), TestColour::Normal);
    EXPECT_EQ(item_verdict(result(), *test_item_by_caption("RTC")), ItemVerdict::NotJudged);
    EXPECT_TRUE(s.form.BitBtn_Test_enabled);
    EXPECT_FALSE(ui.busy);
}

TEST_F(SelfTestRun, NoResultWithinTheResultWait)
{
    // The acknowledgement arrives but the result never does.
    model().state.self_test.result_lost = true;
    connect();
    // Each edit's count is its clamped result wait: 3 becomes 6000 and 70 becomes 65000.
    const std::pair<const char*, int64_t> cases[] = {{"3", 6000}, {"12", 12000}, {"70", 65000}};
    for (const auto& [edit, count] : cases) {
        ui.boxes.clear();
        s.form.Edit_abort = edit;
        const int64_t start = now_ms();
        EXPECT_EQ(run_self_test(s), 1);
        EXPECT_EQ(ui.boxes, Lines{"BIT timeout abort!"});
        EXPECT_EQ(result().picture, TestPicture::Red);
        // The acknowledgement's and the result's waits: 100 ms first reads, then the count.
        EXPECT_GE(now_ms() - start, count + 200) << edit;
        EXPECT_LT(now_ms() - start, count + 400) << edit;
        // The clamp applies to the wait only; the edit keeps the text the user typed.
        EXPECT_EQ(s.form.Edit_abort, edit);  // the box keeps its text
    }
    // A lost result ends the run before any battery request.
    EXPECT_EQ(model().request_count[0x34], 0);
}

TEST_F(SelfTestRun, ShortResultCountsMissingBytesAsFailed)
{
    connect();
    // The replaced handler acknowledges and answers 0x93 with a single mask byte.
    model().on(0x13, [](sim::DeviceModel& d, const auto&) {
        d.ack();
        d.reply(0x93, {0x21});  // RTC and M-sensor ID; the upper bytes never came
    });
    EXPECT_EQ(run_self_test(s), 1);
    // Bytes the reply did not carry count as zero, so those items fail. The battery bit is added
    // because the read voltage, 423, lies within the limits.
    EXPECT_EQ(result().result_mask, 0x21u | kBatteryBit);
    EXPECT_EQ(colour_of(result(), "RTC"), TestColour::Green);
    EXPECT_EQ(colour_of(result(), "SFM ID"), TestColour::Red);
    EXPECT_EQ(colour_of(result(), "Battery"), TestColour::Green);  // the utility's own judgement
}

TEST_F(SelfTestRun, EndOfRunClearsTheLogAndPowersOffAfterAFailureToo)
{
    // The run fails at the acknowledgement, yet the end-of-run steps still follow: the log-clear
    // question is asked and answered yes, the clear request goes out once, and the device is
    // powered off and disconnected.
    model().faults.no_answer.insert(0x13);
    connect();
    s.form.CheckBox_auto_log_clear = true;
    s.form.CheckBox_auto_poweroff = true;
    ui.answers = {true};
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(ui.boxes, Lines{"BIT Timeout Error"});
    EXPECT_EQ(ui.questions, Lines{" Clear log data?"});
    EXPECT_EQ(model().request_count[sim::request_key(0x05, 0x0B)], 1);
    EXPECT_FALSE(model().state.powered);
    EXPECT_FALSE(s.device.connected);
    const Lines after = lines_after_connect();
    EXPECT_EQ(after.back(), "Remove USB Cable now.");
    EXPECT_TRUE(s.form.BitBtn_Test_enabled);
}

TEST_F(SelfTestRun, EndOfRunFailureMakesThePassingRunFail)
{
    // A failed power-off at the end turns a passing run's return value into 1, while the picture
    // stays Green.
    model().faults.no_answer.insert(0x40);
    connect();
    s.form.CheckBox_auto_poweroff = true;
    EXPECT_EQ(run_self_test(s), 1);
    EXPECT_EQ(result().picture, TestPicture::Green);
    EXPECT_EQ(lines_after_connect().back(), "Device off failed!");
}

}  // namespace
}  // namespace zr45::testing
