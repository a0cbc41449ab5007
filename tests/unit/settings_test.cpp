// The settings record, its bytes on the wire, the option boxes, and the three
// settings operations on the in-process device.
#include "fixture.h"

#include "connection/settings.h"
#include "link/messages.h"

#include <cctype>

namespace zr45 {
namespace {

using testing::DeviceTest;
using Bytes = std::vector<uint8_t>;

// A record with every field set and extended on, so all seven bytes get packed.
DeviceSettings example()
{
    DeviceSettings s;
    s.language = 3;
    s.utc_offset = 16;
    s.unit = 1;
    s.log_mode = 2;
    s.min_speed = 5;
    s.spd_genie = 10;
    s.speed_avg = 10;
    s.buzzer = 1;
    s.action_spd = 1;
    s.spd_font = 1;
    s.history = 1;
    s.scroll_sec = 2;
    s.extended = 1;
    return s;
}

TEST(SettingsBytes, ExampleRecordPacksAndFrames)
{
    // Byte 3 holds log_mode in its high nibble and min_speed in its low one: 2 and 5 give 0x25.
    const Bytes b = pack_settings(example());
    EXPECT_EQ(b, (Bytes{0x03, 0x10, 0x01, 0x25, 0x0A, 0x8A, 0x53}));
    // The frame takes nine bytes of framing around the seven payload bytes, sixteen bytes in all.
    Bytes frame(b.size() + 9);
    build_frame(msg::WRITE_SETTINGS, b.data(), static_cast<int>(b.size()), frame.data(), false);
    EXPECT_EQ(frame, (Bytes{0xA0, 0xA2, 0x08, 0x00, 0x0C, 0x03, 0x10, 0x01, 0x25, 0x0A, 0x8A, 0x53, 0x2C, 0x01, 0xB0,
                            0xB3}));
    DeviceSettings back;
    // extended is set before unpacking, so all seven bytes are read; without it only four are, as
    // the next test shows.
    back.extended = 1;
    // Packing what was unpacked must give back the same bytes.
    unpack_settings(b.data(), 7, back);
    EXPECT_EQ(pack_settings(back), b);
}

TEST(SettingsBytes, WithoutExtendedOnlyFourBytes)
{
    DeviceSettings s = example();
    s.extended = 0;
    // With extended off, the last three bytes are dropped.
    EXPECT_EQ(pack_settings(s), (Bytes{0x03, 0x10, 0x01, 0x25}));
    DeviceSettings r;
    r.spd_genie = 7;
    // r keeps its default extended flag, so only four of the seven bytes are read; 0x45 splits
    // into log_mode 4 and min_speed 5.
    const Bytes seven = {1, 2, 3, 0x45, 9, 9, 9};
    unpack_settings(seven.data(), 7, r);
    EXPECT_EQ(r.spd_genie, 7);  // not read without extended settings
    EXPECT_EQ(r.log_mode, 4);
    EXPECT_EQ(r.min_speed, 5);
}

// Each case gives a raw offset byte, the GMT box index it selects, and that item's text.
struct OffsetCase {
    uint8_t byte;
    int index;
    const char* item;
};

TEST(OptionBoxes, GmtOffsetsMapToTheirItems)
{
    // Box 3 is the GMT box: 51 half-hour steps from -12:00 to +13:00.
    const OptionBox& gmt = option_boxes()[3];
    ASSERT_STREQ(gmt.label, "GMT");
    ASSERT_EQ(gmt.items.size(), 51u);
    // The byte is a signed count of half hours, and the index is that count plus 24. For example,
    // 0xF6 is -10, so index 14 is "-05:00"; 0xFF is -1, so index 23 is "-00:30".
    for (const OffsetCase& c : {OffsetCase{0xF6, 14, "-05:00"}, OffsetCase{11, 35, "+05:30"},
                                OffsetCase{0x1A, 50, "+13:00"}, OffsetCase{0xE8, 0, "-12:00"},
                                OffsetCase{0, 24, "+00:00"}, OffsetCase{0xFF, 23, "-00:30"}}) {
        DeviceSettings s;
        // The cast reads the byte as signed, so 0xE8 becomes -24.
        s.utc_offset = static_cast<int8_t>(c.byte);
        FormState f;
        settings_to_boxes(s, f);
        EXPECT_EQ(f.ComboBox_utc_offset, c.index);
        EXPECT_EQ(gmt.items[static_cast<size_t>(c.index)], c.item);
        DeviceSettings w;
        boxes_to_settings(f, w);
        // A fresh record is filled from the boxes, and byte 1 of its packing must be the original
        // offset byte again.
        EXPECT_EQ(pack_settings(w)[1], c.byte);
    }
}

TEST(OptionBoxes, ItemListsAsTheDeviceNamesThem)
{
    const auto& boxes = option_boxes();
    EXPECT_EQ(boxes.size(), 11u);
    EXPECT_EQ(boxes[5].items[40], "40 ");
    EXPECT_EQ(boxes[9].items[0], "1 SEC   ");
    EXPECT_EQ(boxes[4].items.front(), "1S");
    EXPECT_EQ(boxes[4].items.back(), "60S");
    // Initial selections show "OFF", "0", "KM", "+00:00", "10S", ...
    const FormState f;
    // The member pointer index picks the form field each box selects, so the default FormState
    // lands on the listed items.
    EXPECT_EQ(boxes[4].items[static_cast<size_t>(f.*boxes[4].index)], "10S");
    EXPECT_EQ(boxes[3].items[static_cast<size_t>(f.*boxes[3].index)], "+00:00");
}

// Every item is found by its word (blanks gone, upper case) and by its text in
// lower case with its blanks, and by no other item's: no two words of a box
// are equal.
TEST(OptionBoxes, EveryItemIsFoundWithOrWithoutItsBlanksInAnyCase)
{
    for (const OptionBox& box : option_boxes())
        for (size_t i = 0; i < box.items.size(); ++i) {
            const std::string& item = box.items[i];
            std::string lower = item;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // setting_word removes blanks and upper-cases the text, so "1 SEC   " becomes "1SEC",
            // including tabs.
            EXPECT_EQ(find_item(box, setting_word(item)), static_cast<int>(i)) << box.label << " " << item;
            EXPECT_EQ(find_item(box, "  " + lower + " "), static_cast<int>(i)) << box.label << " " << item;
        }
}

TEST(OptionBoxes, WordsAndItemsNotInABox)
{
    const auto& boxes = option_boxes();
    EXPECT_EQ(setting_word("1 SEC   "), "1SEC");
    EXPECT_EQ(setting_word(" ns\tavg"), "NSAVG");
    // Blanks inside the text are ignored too, so "1. 5 sec" still finds item 1.
    EXPECT_EQ(find_item(boxes[9], "1. 5 sec"), 1);
    EXPECT_EQ(find_item(boxes[6], "NSAVG"), 1);
    // Empty, unlisted and partial words find nothing, giving -1.
    for (const char* text : {"", "3SEC", "1,5SEC", "SEC"})
        EXPECT_EQ(find_item(boxes[9], text), -1) << text;
}

TEST(OptionBoxes, BoxWithoutSelectionSendsTheDevicesValue)
{
    DeviceSettings s = example();
    FormState f;
    settings_to_boxes(s, f);
    // An index of -1 means no selection; boxes_to_settings leaves those fields as the record
    // already had them, so the packing matches the example.
    f.ComboBox_SPEED_AVG = -1;
    f.ComboBox_LOG = -1;
    boxes_to_settings(f, s);
    EXPECT_EQ(pack_settings(s), pack_settings(example()));
}

TEST(OptionBoxes, AverageOfZeroLeavesItsBoxEmpty)
{
    DeviceSettings s = example();
    s.speed_avg = 0;
    FormState f;
    settings_to_boxes(s, f);
    // Speed average 0 has no item, so its box stays unselected while its neighbour still maps 10
    // to index 10.
    EXPECT_EQ(f.ComboBox_SPEED_AVG, -1);
    EXPECT_EQ(f.ComboBox_SPD_GENIE, 10);
}

// DeviceTest supplies the session s, the recorded ui, model(), lines() and connect_ok().
class SettingsOps : public DeviceTest {};

TEST_F(SettingsOps, WithoutAPortEachButtonShowsItsBox)
{
    // With no port open, each operation returns 1 and shows its box, and nothing is logged; the
    // write message begins with a blank.
    EXPECT_EQ(read_settings(s), 1);
    EXPECT_EQ(write_settings(s), 1);
    EXPECT_EQ(factory_reset(s), 1);
    EXPECT_EQ(ui.boxes, (std::vector<std::string>{"Com port not open Error!", " Com port not open Error!",
                                                   "Com port not open Error!"}));
    EXPECT_TRUE(lines().empty());
}

TEST_F(SettingsOps, ReadTimeOutLeavesTheBoxesAsTheyWere)
{
    connect_ok();
    s.form.ComboBox_LOG = 3;
    // no_answer makes the device stay silent on the read, so the form keeps the box the user set.
    model().faults.no_answer.insert(msg::READ_SETTINGS);
    EXPECT_EQ(read_settings(s), 1);
    EXPECT_EQ(s.form.ComboBox_LOG, 3);
    EXPECT_EQ(ui.boxes.back(), "Settings read failed!");
}

TEST_F(SettingsOps, WriteThenReadRoundTripsThroughTheDevice)
{
    // Extended settings and this firmware make the device use all seven bytes, so the buzzer bit
    // in byte 5 travels.
    model().state.extended_settings = true;
    model().state.firmware = "V3G";
    connect_ok();
    s.form.ComboBox_BUZZER = 1;
    // Index 50 is "+13:00", which the device must store as 0x1A.
    s.form.ComboBox_utc_offset = 50;
    ASSERT_EQ(write_settings(s), 0);
    EXPECT_EQ(lines().back(), "Settings updated successfully.");
    EXPECT_EQ(model().state.settings[1], 0x1A);
    EXPECT_EQ(model().state.settings[5] & 0x80, 0x80);
    // The form is cleared so that only the read can restore the two boxes.
    s.form = FormState{};
    ASSERT_EQ(read_settings(s), 0);
    EXPECT_EQ(s.form.ComboBox_BUZZER, 1);
    EXPECT_EQ(s.form.ComboBox_utc_offset, 50);
}

TEST_F(SettingsOps, WriteTimeOutKeepsTheBoxValuesInTheRecord)
{
    connect_ok();
    model().faults.no_answer.insert(msg::WRITE_SETTINGS);
    s.form.ComboBox_UNIT = 2;
    EXPECT_EQ(write_settings(s), 1);
    EXPECT_EQ(ui.boxes.back(), "Settings updated failed!");
    // The write times out, but the record already holds the box values.
    EXPECT_EQ(s.device.settings.unit, 2);
}

TEST_F(SettingsOps, ShortReadAnswerKeepsTheFieldsItLacks)
{
    model().state.extended_settings = false;  // answers 4 bytes
    model().state.firmware = "V3G";            // but the firmware claims 7
    model().state.settings = {1, 2, 1, 0x21, 44, 0x85, 0x11};
    s.device.settings.spd_genie = 9;
    connect_ok();
    // spd_genie lies in the extended bytes the short answer lacks, so the preset 9 survives, while
    // unit still comes from byte 2.
    EXPECT_EQ(s.device.settings.spd_genie, 9);
    EXPECT_EQ(s.device.settings.unit, 1);
}

TEST_F(SettingsOps, FactoryResetRestoresAndRereads)
{
    // The device starts with unit 2; after the reset, the re-read sets the unit box back to 0.
    model().state.settings = {5, 5, 2, 0x33, 0, 10, 0};
    connect_ok();
    ASSERT_EQ(factory_reset(s), 0);
    EXPECT_EQ(ui.boxes.back(), "Settings reset successfully.");
    // The reset's success is logged before the re-read's.
    EXPECT_EQ(lines()[lines().size() - 2], "Settings reset successfully.");
    EXPECT_EQ(lines().back(), "Settings read successfully.");
    EXPECT_EQ(s.form.ComboBox_UNIT, 0);
    EXPECT_TRUE(s.form.Button_Factory_Reset_enabled);
}

}  // namespace
}  // namespace zr45
