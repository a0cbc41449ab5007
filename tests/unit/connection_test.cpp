// Connecting, identity and status, on the in-process device.
#include "fixture.h"

#include "connection/connection.h"
#include "connection/identity.h"
#include "link/messages.h"

#include <algorithm>
#include <filesystem>

namespace zr45 {
namespace {

using testing::DeviceTest;

// `first` and `third` are the parts the split is expected to give for `text`.
struct SplitCase {
    const char* text;
    const char* first;
    const char* third;
};

class SplitVersion : public ::testing::TestWithParam<SplitCase> {};

// The first part is at most 7 characters, the character after it is skipped, and the third part is
// everything after the second comma. For "LONGFIRMWARE,X,G" that gives "LONGFIR"; "M" is skipped,
// "WARE" is the second part, and "X,G" is left for the third.
TEST_P(SplitVersion, FirstAndThirdParts)
{
    const VersionParts p = split_version_text(GetParam().text);
    EXPECT_EQ(p.first, GetParam().first);
    EXPECT_EQ(p.third, GetParam().third);
}

INSTANTIATE_TEST_SUITE_P(Texts, SplitVersion,
                         ::testing::Values(SplitCase{"A12,X,B34,C", "A12", "B34,C"},
                                           SplitCase{"V1.2,MCU,GSU-7 V1.0", "V1.2", "GSU-7 V1.0"},
                                           SplitCase{"LONGFIRMWARE,X,G", "LONGFIR", "X,G"},  // 7 characters, then one skipped
                                           SplitCase{"A,B", "A", ""},                      // no third part
                                           SplitCase{"ABC", "ABC", ""},
                                           SplitCase{"", "", ""}));

// Spaces after "COM" are allowed; a missing number, a non-digit or a number above 255 all give 0.
TEST(PortAndBaud, PortNumberFromTheBoxText)
{
    for (const auto& [text, n] : std::vector<std::pair<std::string, int>>{
             {"COM12", 12}, {"COM  7", 7}, {"COM", 0}, {"CO", 0}, {"COMx", 0}, {"COM256", 0}, {"COM255", 255}}) {
        EXPECT_EQ(port_number_from_list(text), n) << text;
    }
}

// Paths pass through unchanged; away from Windows, COMn becomes ttyS with n - 1, so COM3 is
// /dev/ttyS2, and "COM" with no number gives an empty name.
TEST(PortAndBaud, DeviceNameForPathsAndComNames)
{
    EXPECT_EQ(port_device_name("/dev/pts/7"), "/dev/pts/7");
#if defined(_WIN32)
    EXPECT_EQ(port_device_name("COM3"), "COM3");
#else
    EXPECT_EQ(port_device_name("COM3"), "/dev/ttyS2");
#endif
    EXPECT_EQ(port_device_name("COM"), "");
}

// 0 is also the answer when a rate is not found: position 8 holds 921600 and baud_rate_at reads
// it, but the search stops before it.
TEST(PortAndBaud, BaudTableLookups)
{
    EXPECT_EQ(baud_index_of(460800), 7);
    EXPECT_EQ(baud_index_of(1152), 5);
    EXPECT_EQ(baud_index_of(9216), 0);  // position 8 is not searched
    EXPECT_EQ(baud_index_of(921600), 0);
    EXPECT_EQ(baud_rate_at(8), 921600);
    EXPECT_EQ(baud_item_text(0), "4800 bps");
}

class ConnectTest : public DeviceTest {};

// The clock gives tm_year 126 and tm_mon 11, that is year 2026 and the twelfth month, so the file
// name ends in 20261214_134500.
TEST_F(ConnectTest, SuccessFillsIdentityCaptionAndLinkSettings)
{
    s.local_time = [] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mon = 11;
        t.tm_mday = 14;
        t.tm_hour = 13;
        t.tm_min = 45;
        return t;
    };
    connect_ok();
    const FormState& f = s.form;
    EXPECT_EQ(f.caption, "ZR45 UTIL V1.1B1021B (000004711::RIDER)");
    EXPECT_EQ(f.Label_current_sno, "000004711");
    EXPECT_EQ(f.Edit_pointslogged, "1200(0%)");
    EXPECT_EQ(f.Edit_maximumpoints, "131072");
    EXPECT_EQ(f.Edit_ZR38_Ver, "V1.2");
    EXPECT_EQ(f.Edit_log_data_gps_ver, "GSU-7 V1.0");
    EXPECT_EQ(f.BitBtn_connect, "Disconnect");
    EXPECT_FALSE(f.ComboBox_COM_enabled);
    EXPECT_TRUE(f.Button_Power_Off_enabled);
    // The expected name is checked with the platform's own path separator.
    const char separator = static_cast<char>(std::filesystem::path::preferred_separator);
    EXPECT_TRUE(f.Edit_Filename.ends_with(separator + std::string("RIDER_000004711_20261214_134500.sbp")))
        << f.Edit_Filename;
    // Position 8 of the baud table, 921600, is kept with the port that worked.
    EXPECT_EQ(s.device.link_settings.baud_index, 8);
    EXPECT_EQ(s.device.link_settings.port_path, "/dev/sim");
    EXPECT_TRUE(ui.boxes.empty());
    // The GPS module is switched off again at the end.
    EXPECT_EQ(model().requests.back(), std::vector<uint8_t>{msg::GPS_POWER_OFF});

    // The second toggle disconnects: the port closes and the device is told to leave the PC link.
    ASSERT_EQ(toggle_connection(s), 0);
    EXPECT_FALSE(s.device.connected);
    EXPECT_FALSE(channel_is_open(s.device.channel));
    EXPECT_EQ(lines().back(), "Device disconnected.");
    EXPECT_EQ(s.form.BitBtn_connect, "Connect");
    EXPECT_TRUE(ui.boxes.empty());
    EXPECT_EQ(model().requests.back(), std::vector<uint8_t>{msg::LEAVE_PC_LINK});
}

// Each try asks for the version texts, powers the GPS module on and kicks it; after four "NIL"
// answers the field stays "NIL".
TEST_F(ConnectTest, GpsVersionReportingNilFourTimesLeavesNil)
{
    model().state.gps_nil_answers = 4;
    connect_ok();
    EXPECT_EQ(s.form.Edit_log_data_gps_ver, "NIL");
    EXPECT_EQ(model().request_count[msg::VERSION_TEXTS], 4);
    EXPECT_EQ(model().request_count[msg::GPS_POWER_ON], 4);
    EXPECT_EQ(model().request_count[msg::GPS_VERSION_KICK], 4);
}

// Two "NIL" answers and then a real one make three version requests.
TEST_F(ConnectTest, GpsVersionAfterTwoNilAnswers)
{
    model().state.gps_nil_answers = 2;
    connect_ok();
    EXPECT_EQ(s.form.Edit_log_data_gps_ver, "GSU-7 V1.0");
    EXPECT_EQ(model().request_count[msg::VERSION_TEXTS], 3);
}

// Only firmware ending in a capital G reads the settings a second time and marks them as extended.
// The counts are cleared and the device disconnected on each round, so the next round starts
// fresh.
TEST_F(ConnectTest, OnlyACapitalGMeansExtendedSettings)
{
    for (const auto& [fw, reads, extended] : std::vector<std::tuple<std::string, int, int>>{
             {"V1.2g", 1, 0}, {"V1.2G", 2, 1}}) {
        model().state.firmware = fw;
        model().request_count.clear();
        connect_ok();
        EXPECT_EQ(model().request_count[msg::READ_SETTINGS], reads) << fw;
        EXPECT_EQ(s.device.settings.extended, extended) << fw;
        toggle_connection(s);
    }
}

// The device ignores the PC-link request, so the connection fails, the port is closed, and no
// leave request is sent for a link that never started.
TEST_F(ConnectTest, PcLinkRefusedClosesThePortAtOnce)
{
    model().faults.ignore_pc_link = 2;
    EXPECT_EQ(toggle_connection(s), 1);
    EXPECT_FALSE(s.device.connected);
    EXPECT_FALSE(channel_is_open(s.device.channel));
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Open COM port error!"});
    EXPECT_EQ(lines().front(), "USB-MTN Failed !");
    EXPECT_EQ(s.form.BitBtn_connect, "Connect");
    EXPECT_EQ(model().request_count[msg::LEAVE_PC_LINK], 0);
}

// A port that does not open leaves four log lines and clears the remembered port number and path.
TEST_F(ConnectTest, PortThatDoesNotOpenLeavesConnectedFalse)
{
    device.port_present = false;
    EXPECT_EQ(toggle_connection(s), 1);
    EXPECT_FALSE(s.device.connected);
    EXPECT_EQ(lines().size(), 4u);
    EXPECT_EQ(s.device.link_settings.port_number, 0);
    EXPECT_TRUE(s.device.link_settings.port_path.empty());
}

// The status request gets no answer; the firmware read earlier in the connect is kept, while the
// user name keeps its earlier value.
TEST_F(ConnectTest, FailedStatusKeepsTheNewFirmwareWithTheOldIdentity)
{
    model().faults.no_answer.insert(sim::request_key(msg::SUB, msg::SUB_LOGGER_STATUS));
    model().state.firmware = "V9.9";
    EXPECT_EQ(toggle_connection(s), 1);
    EXPECT_EQ(s.device.identity.firmware_version, "V9.9");
    EXPECT_EQ(s.device.identity.user_name, "username");
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Failed to query configuration"});
    // The synchronisation succeeded, so the port is remembered.
    EXPECT_EQ(s.device.link_settings.port_path, "/dev/sim");
}

// Texts are cut to their fields: 32 characters for the firmware and 18 for the user name.
TEST_F(ConnectTest, OverlongAndUnterminatedTextsAreCutToTheirFields)
{
    model().state.firmware = std::string(40, 'F');
    model().state.user_name = std::string(30, 'U');
    connect_ok();
    EXPECT_EQ(s.device.identity.firmware_version, std::string(32, 'F'));
    EXPECT_EQ(s.device.identity.user_name, std::string(18, 'U'));
}

struct PercentCase {
    int32_t points;
    uint32_t max;
    const char* text;
};

// The percentage is rounded down: 1200 of 131072 is about 0.9%, shown as 0%. A maximum of 0 gives
// 0% and no division by zero.
TEST(Identity, PointsLoggedText)
{
    for (const PercentCase& c : {PercentCase{0, 131072, "0(0%)"}, PercentCase{1200, 131072, "1200(0%)"},
                                 PercentCase{131072, 131072, "131072(100%)"}, PercentCase{65536, 131072, "65536(50%)"},
                                 PercentCase{5, 0, "5(0%)"}})
        EXPECT_EQ(points_logged_text(c.points, c.max), c.text) << c.points << "/" << c.max;
}

// "/" and ":" in the user name become "_", the serial number is padded to 9 digits, and the file
// stays in the current folder. tm_mon 0 and tm_mday 1 give 20260101.
TEST(Identity, DefaultFileNameStaysInItsFolder)
{
    Session s;
    s.local_time = [] {
        std::tm t{};
        t.tm_year = 126;
        t.tm_mday = 1;
        return t;
    };
    s.device.identity.serial_number = 12;
    s.device.identity.user_name = "../../etc/x:y";
    const std::filesystem::path name = default_log_file_name(s);
    EXPECT_EQ(name.filename(), ".._.._etc_x_y_000000012_20260101_000000.sbp");
    EXPECT_EQ(name.parent_path(), std::filesystem::current_path());
}

}  // namespace
}  // namespace zr45
