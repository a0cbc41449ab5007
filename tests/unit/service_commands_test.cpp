// The service commands on the in-process device: their lines with and
// without an acknowledgement, the disconnections, and the common commands'
// double click.
#include "fixture.h"

#include "connection/connection.h"
#include "service/commands.h"

#include <algorithm>
#include <cctype>

namespace zr45::testing {
namespace {

using Lines = std::vector<std::string>;

// connect() records the log length and request count, so later checks see only what a command
// added.
class ServiceTest : public DeviceTest {
protected:
    void connect()
    {
        connect_ok();
        connected_at = lines().size();
        sent_at = model().requests.size();
    }
    Lines lines_after_connect() { return Lines(lines().begin() + static_cast<long>(connected_at), lines().end()); }
    // The ids of the requests sent since the connection.
    std::vector<uint8_t> sent_ids()
    {
        std::vector<uint8_t> v;
        // Reads the model's request list from the point noted at connection, taking each request's
        // first byte as its id.
        for (size_t i = sent_at; i < model().requests.size(); ++i)
            v.push_back(model().requests[i][0]);
        return v;
    }
    size_t connected_at = 0;
    size_t sent_at = 0;
};

struct CommandRow {
    const char* legend;
    // The command under test; it returns 0 when acknowledged and 1 otherwise.
    int (*run)(Session&);
    uint8_t id;
    bool disconnects;  // once acknowledged
    // The log lines expected after the connection's own, when the command is acknowledged.
    Lines acknowledged;
    // The log lines expected when the command's request goes unanswered.
    Lines not_acknowledged;
};

// power_off is reached through a captureless lambda, which converts to the row's function-pointer
// type; the other rows name their functions directly.
const CommandRow kCommands[] = {
    {"Enable NMEA", enable_nmea, 0x15, false, {"GPS2VCOM ON..."}, {"GPS2VCOM on set failed!"}},
    {"Disable NMEA", disable_nmea, 0x16, false, {"GPS2VCOM OFF..."}, {"GPS2VCOM off set failed!"}},
    {"GPS power on", gps_power_on, 0x17, false, {"GPS PWR On..."}, {"GPS PWR on failed!"}},
    {"GPS power off", gps_power_off, 0x18, false, {"GPS PWR Off..."}, {"GPS PWR off failed!"}},
    {"debug flag", debug_flag_on, 0x1B, false, {"ZRLink debug flag on ..."}, {"ZRLink Debug flag failed!"}},
    {"reboot",
     reboot_device,
     0x14,
     true,
     {"Reboot device...", "Device reboot OK...", "Disconnect device...", "Device disconnected."},
     {"Reboot device...", "Device reboot failed!"}},
    {"cold start",
     gps_cold_start,
     0x19,
     true,
     {"GPS2VCOM ON...", "GPS Cold Start...", "GPS/NMEA enabled,closing COM port...", "Device disconnected."},
     {"GPS2VCOM ON...", "GPS Cold Start failed!"}},
    {"power off",
     [](Session& s) { return power_off(s); },
     0x40,
     true,
     {"Poweroff device...", "Device off OK.", "Device disconnected.", "Remove USB Cable now."},
     {"Poweroff device...", "Device off failed!"}},
};

class ServiceCommandTest : public ServiceTest, public ::testing::WithParamInterface<CommandRow> {};

TEST_P(ServiceCommandTest, Acknowledged)
{
    const CommandRow& row = GetParam();
    connect();
    // The command's own id must be sent exactly once, though other requests may go out too, as
    // 0x15 and 0x0E do for cold start. Disconnecting rows must leave the channel closed and the
    // form in its not-connected look.
    EXPECT_EQ(row.run(s), 0);
    EXPECT_EQ(lines_after_connect(), row.acknowledged);
    const std::vector<uint8_t> ids = sent_ids();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), row.id), 1);
    EXPECT_EQ(s.device.connected, !row.disconnects);
    EXPECT_EQ(channel_is_open(s.device.channel), !row.disconnects);
    // The not-connected look after a disconnection.
    EXPECT_EQ(s.form.BitBtn_connect, row.disconnects ? "Connect" : "Disconnect");
    EXPECT_EQ(s.form.ComboBox_COM_enabled, row.disconnects);
}

TEST_P(ServiceCommandTest, NotAcknowledgedKeepsTheConnection)
{
    const CommandRow& row = GetParam();
    // Only the row's own id goes unanswered, so the command returns 1 with its failure lines and
    // the device stays connected.
    model().faults.no_answer.insert(row.id);
    connect();
    EXPECT_EQ(row.run(s), 1);
    EXPECT_EQ(lines_after_connect(), row.not_acknowledged);
    EXPECT_TRUE(s.device.connected);
    EXPECT_EQ(s.form.BitBtn_connect, "Disconnect");
}

// The name generator keeps only letters and digits, as test names require: "GPS power on" becomes
// "GPSpoweron".
INSTANTIATE_TEST_SUITE_P(Commands, ServiceCommandTest, ::testing::ValuesIn(kCommands),
                         [](const ::testing::TestParamInfo<CommandRow>& info) {
                             std::string name;
                             for (const char* c = info.param.legend; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c)))
                                     name += *c;
                             return name;
                         });

TEST_F(ServiceTest, ColdStartGoesAheadWhenNmeaIsNotAcknowledged)
{
    // A failed NMEA enable is logged, but the cold start still goes ahead, followed by the 0x0E
    // request and the disconnection.
    model().faults.no_answer.insert(0x15);
    connect();
    EXPECT_EQ(gps_cold_start(s), 0);
    EXPECT_EQ(sent_ids(), (std::vector<uint8_t>{0x15, 0x19, 0x0E}));
    EXPECT_EQ(lines_after_connect(), (Lines{"GPS2VCOM on set failed!", "GPS Cold Start...",
                                            "GPS/NMEA enabled,closing COM port...", "Device disconnected."}));
    EXPECT_FALSE(s.device.connected);
}

// A failed power-off leaves the button enabled for another try; only a successful one disables it.
TEST_F(ServiceTest, PowerOffButtonStaysDisabledOnlyWhenTheDeviceWentOff)
{
    model().faults.no_answer.insert(0x40);
    connect();
    ASSERT_TRUE(s.form.Button_Power_Off_enabled);
    EXPECT_EQ(power_off(s), 1);
    EXPECT_TRUE(s.form.Button_Power_Off_enabled);
    model().faults.no_answer.clear();
    EXPECT_EQ(power_off(s), 0);
    EXPECT_FALSE(s.form.Button_Power_Off_enabled);
    EXPECT_FALSE(model().state.powered);
}

// The clear request (key 0x05, 0x04) goes out once and empties the log before the power-off. The
// button ends disabled.
TEST_F(ServiceTest, PowerOffAfterClearClearsThenSwitchesOff)
{
    connect();
    EXPECT_EQ(power_off_after_clear(s), 0);
    EXPECT_EQ(lines_after_connect(),
              (Lines{"Clearing log data...", "Log data cleared successfully", "Log cleared.", "Poweroff device...",
                     "Device off OK.", "Device disconnected.", "Remove USB Cable now."}));
    EXPECT_EQ(model().request_count[sim::request_key(0x05, 0x04)], 1);
    EXPECT_EQ(model().state.log_points, 0);
    EXPECT_FALSE(s.form.Button_off_and_clear_enabled);
}

TEST_F(ServiceTest, PowerOffAfterAFailedClearDoesNotClaimTheLogCleared)
{
    // A failed clear logs "Timeout:No ack!" in place of the success lines, and the power-off still
    // goes ahead, but the command returns 1.
    model().faults.no_answer.insert(sim::request_key(0x05, 0x04));
    connect();
    EXPECT_EQ(power_off_after_clear(s), 1);
    EXPECT_EQ(lines_after_connect(),
              (Lines{"Clearing log data...", "Timeout:No ack!", "Poweroff device...", "Device off OK.",
                     "Device disconnected.", "Remove USB Cable now."}));
}

TEST_F(ServiceTest, PowerOffAfterClearNotAcknowledgedEnablesItsButtonAgain)
{
    // When the power-off itself is unanswered, the button is enabled again and the connection
    // stays.
    model().faults.no_answer.insert(0x40);
    connect();
    EXPECT_EQ(power_off_after_clear(s), 1);
    EXPECT_EQ(lines_after_connect().back(), "Device off failed!");
    EXPECT_TRUE(s.form.Button_off_and_clear_enabled);
    EXPECT_TRUE(s.device.connected);
}

TEST_F(ServiceTest, NoPortSendsNothing)
{
    // Without a connection these seven commands fail quietly: no box and no log line.
    for (int (*run)(Session&) : {enable_nmea, disable_nmea, gps_power_on, gps_power_off, debug_flag_on,
                                 reboot_device, gps_cold_start})
        EXPECT_EQ(run(s), 1);
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_TRUE(lines().empty());
    s.form.Button_off_and_clear_enabled = true;
    // The two power-off commands show a box instead, and the combined one also disables its
    // button.
    EXPECT_EQ(power_off(s), 1);
    EXPECT_EQ(power_off_after_clear(s), 1);
    EXPECT_EQ(ui.boxes, (Lines{"Com port error!", "Com port error!"}));
    EXPECT_FALSE(s.form.Button_off_and_clear_enabled);
    EXPECT_TRUE(model().requests.empty());
}

TEST(CommonCommands, DoubleClickShowsThenHidesPowerOffAndClearLog)
{
    // Each call flips the shown flag and both buttons' visibility together.
    FormState f;
    toggle_common_commands(f);
    EXPECT_TRUE(f.common_commands_shown);
    EXPECT_TRUE(f.Button_Power_Off_visible);
    EXPECT_TRUE(f.Button_clearlog_visible);
    toggle_common_commands(f);
    EXPECT_FALSE(f.common_commands_shown);
    EXPECT_FALSE(f.Button_Power_Off_visible);
    EXPECT_FALSE(f.Button_clearlog_visible);
}

}  // namespace
}  // namespace zr45::testing
