// The window shell's logic without a window: the port list and its rescans,
// the search for the device's drive, the stored port and baud rate, the
// window's stored place, and where the map's tiles come from.
#include "app/link_store.h"
#include "app/map_settings.h"
#include "connection/log_drive.h"
#include "connection/port_list.h"
#include "e2e/harness.h"
#include "host/port_list.h"
#include "unit/fixture.h"
#include "window/map_store.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <unistd.h>

namespace zr45 {
namespace {

namespace fs = std::filesystem;
using testing::RecordingFrontEnd;
using Names = std::vector<std::string>;

// A port table of plain serial ports, none on USB and none labelled.
std::vector<SystemPort> table_of(const Names& names)
{
    // The entries are built as name, empty label and false for USB, so in sorting tests only the
    // names' text and numbers decide the order.
    std::vector<SystemPort> table;
    for (const std::string& name : names)
        table.push_back({name, "", false});
    return table;
}

// Windows names are written as "COM" and the number right-aligned in three places, so "COM5" gives
// "COM  5" and "COM123" gives "COM123". Lower case and a blank after COM are read as the same
// port, and a missing or unreadable number shows as 0. Paths pass through unchanged.
TEST(PortText, FormatsWindowsNamesAndKeepsPaths)
{
    const std::pair<const char*, const char*> cases[] = {
        {"COM5", "COM  5"},    {"COM12", "COM 12"},   {"COM123", "COM123"},      {"COM 7", "COM  7"},
        {"com3", "COM  3"},    {"COM", "COM  0"},     {"COMX", "COM  0"},        {"/dev/ttyACM0", "/dev/ttyACM0"},
        {"/dev/ttyUSB10", "/dev/ttyUSB10"},
    };
    // Each case prints its raw name on failure, so a broken case can be told from the others.
    for (const auto& [raw, text] : cases)
        EXPECT_EQ(port_text(raw), text) << raw;
}

TEST(PortList, SortsByNumberWithinText)
{
    // The second argument is the list the box holds now and the third says this is the first fill.
    // Numbers compare as numbers, so "COM12" sorts after "COM5" and not between "COM1" and "COM3".
    EXPECT_EQ(update_port_list(table_of({"COM12", "COM3", "COM5"}), {}, true).items,
              (Names{"COM  3", "COM  5", "COM 12"}));
    // Letter case is ignored, so "ttyacm3" falls between "ttyACM2" and "ttyACM10", and every
    // ttyACM port comes before ttyUSB0.
    EXPECT_EQ(
        update_port_list(table_of({"/dev/ttyUSB0", "/dev/ttyACM10", "/dev/ttyACM2", "/dev/ttyacm3"}), {}, true).items,
        (Names{"/dev/ttyACM2", "/dev/ttyacm3", "/dev/ttyACM10", "/dev/ttyUSB0"}));
}

TEST(PortList, PutsUsbPortsFirstWithTheirLabels)
{
    // The two USB ports come first and are sorted among themselves (ACM0 before USB0), then the
    // plain ports (AMA0 before S0).
    const PortListUpdate u = update_port_list({{"/dev/ttyS0", "", false},
                                               {"/dev/ttyUSB0", "FTDI FT232R USB UART", true},
                                               {"/dev/ttyAMA0", "", false},
                                               {"/dev/ttyACM0", "STMicroelectronics Virtual COM Port", true}},
                                              {}, true);
    EXPECT_EQ(u.items, (Names{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyAMA0", "/dev/ttyS0"}));
    // The labels run parallel to the items, one per entry, so each label must move with its port
    // when the list is sorted.
    EXPECT_EQ(u.labels, (Names{"STMicroelectronics Virtual COM Port", "FTDI FT232R USB UART", "", ""}));
}

// What udev tells of the tty devices of a made-up machine, and the ports a
// rider is offered of them: the legacy serial ports with no UART found, the
// consoles and pseudo-terminals, and a device no driver took are left out;
// the hardware's names come from udev's database before the device's own
// strings (whose blanks udev wrote as "_").
TEST(PortList, OffersOnlyPortsWithHardwareNamedAsUdevKnowsThem)
{
    using Props = std::map<std::string, std::string>;
    // The database names exist here, so the label is "STMicroelectronics Virtual COM Port" and the
    // device's own model string "ZR45_GPS_Logger" is not used.
    const Props acm{{"ID_BUS", "usb"},
                    {"ID_VENDOR", "STMicroelectronics"},
                    {"ID_VENDOR_FROM_DATABASE", "STMicroelectronics"},
                    {"ID_MODEL", "ZR45_GPS_Logger"},
                    {"ID_MODEL_FROM_DATABASE", "Virtual COM Port"}};
    // One udev device, and the label its port should get, or none if it is not offered at all.
    struct Case {
        const char* legend;
        TtyDevice tty;
        std::optional<std::string> label;  // nothing: not offered
        bool usb = false;
    };
    // A port udev has no names for is still offered, with an empty label. Whether a ttyS port
    // counts depends on what follows its driver: "4" is offered and "0" is not, under either
    // kernel's driver name.
    const Case cases[] = {
        {"a USB modem port, named from the database", {"/dev/ttyACM0", true, "cdc_acm", {}, true, acm},
         "STMicroelectronics Virtual COM Port", true},
        {"a USB serial adapter the database does not know", {"/dev/ttyUSB0", true, "ftdi_sio", {}, true,
                                                              Props{{"ID_VENDOR", "FTDI"}, {"ID_MODEL", "FT232R_USB_UART"}}},
         "FTDI FT232R USB UART", true},
        {"a USB port udev names nothing of", {"/dev/ttyUSB1", true, "pl2303", {}, true, {}}, "", true},
        {"the board's own UART", {"/dev/ttyS0", true, "serial", "4", false, {}}, ""},
        {"the same on a newer kernel", {"/dev/ttyS0", true, "port", "4", false, {}}, ""},
        {"a legacy port with no UART behind it", {"/dev/ttyS1", true, "serial8250", "0", false, {}}, std::nullopt},
        {"the same on a newer kernel", {"/dev/ttyS31", true, "port", "0", false, {}}, std::nullopt},
        {"a device no driver took", {"/dev/ttyS2", true, "", "4", false, {}}, std::nullopt},
        {"a virtual console", {"/dev/tty1", false, "", {}, false, {}}, std::nullopt},
        {"the console, no device file", {"", false, "", {}, false, {}}, std::nullopt},
        {"an ARM board's UART", {"/dev/ttyAMA0", true, "uart-pl011", "0x5", false, {}}, ""},
    };
    for (const Case& c : cases) {
        const std::optional<SystemPort> port = pickable_port(c.tty);
        // An ASSERT ends the test on a mismatch, so the dereference of the label below is reached
        // only when both the port and the expected label exist.
        ASSERT_EQ(port.has_value(), c.label.has_value()) << c.legend;
        if (!port)
            continue;
        // An offered port always keeps the device node as its name.
        EXPECT_EQ(port->name, c.tty.node) << c.legend;
        EXPECT_EQ(port->label, *c.label) << c.legend;
        EXPECT_EQ(port->usb, c.usb) << c.legend;
    }
}

TEST(PortList, SkipsNamesTooLongForTheTable)
{
    // "/dev/" and 59 more characters make a 64-character name. It is dropped and the short name
    // beside it stays.
    const std::string long_name = "/dev/" + std::string(59, 'x');
    EXPECT_EQ(update_port_list(table_of({long_name, "/dev/ttyS0"}), {}, true).items, Names{"/dev/ttyS0"});
}

TEST(PortList, AnnouncesOnlyPortsThatAreNew)
{
    // The raw table, the names the box holds now, whether this is the first fill, and the names
    // that should be announced.
    struct Case {
        const char* legend;
        Names raw, current;
        bool first_fill;
        Names announced;
    };
    // A port is announced only when the list has grown. A swap of COM3 for COM4 keeps the count at
    // one, so nothing is announced. New ports are announced in table order, so COM9 comes before
    // COM8 even though the box sorts them the other way.
    const Case cases[] = {
        {"COM7 plugged in beside COM3", {"COM3", "COM7"}, {"COM  3"}, false, {"COM  7"}},
        {"first fill announces nothing", {"COM3", "COM7"}, {"COM  3"}, true, {}},
        {"an empty box announces nothing", {"COM3"}, {}, false, {}},
        {"a removal announces nothing", {"COM3"}, {"COM  3", "COM  7"}, false, {}},
        {"one swapped for another: no more ports", {"COM4"}, {"COM  3"}, false, {}},
        {"letter case does not make a port new", {"/dev/TTYACM0", "/dev/ttyACM1"}, {"/dev/ttyacm0"}, false,
         {"/dev/ttyACM1"}},
        {"two new ports, in table order", {"COM9", "COM3", "COM8"}, {"COM  3"}, false, {"COM  9", "COM  8"}},
    };
    // Only new_ports is checked here; the items' order is covered by the sorting tests.
    for (const Case& c : cases)
        EXPECT_EQ(update_port_list(table_of(c.raw), c.current, c.first_fill).new_ports, c.announced) << c.legend;
}

// The rescans against a port table that the test changes.
class PortDiscoveryTest : public ::testing::Test {
protected:
    // The session's message boxes go to the recording front end, so the tests can read them as
    // ui.boxes.
    PortDiscoveryTest()
    {
        s.set_front_end(&ui);
        // Each rescan reads the current table, so a test can change the table or make it
        // unreadable between calls. Unreadable is given as nullopt.
        d.source = [this]() -> std::optional<std::vector<SystemPort>> {
            if (!table_readable)
                return std::nullopt;
            return table_of(table);
        };
    }

    // The machine starts with one port.
    Names table{"COM3"};
    bool table_readable = true;
    RecordingFrontEnd ui;
    Session s;
    PortDiscovery d;
};

TEST_F(PortDiscoveryTest, FirstTimerTickRescansAndKeepsTheChosenPort)
{
    // The start-up fill counts as the first fill, so COM3 is not announced later as new.
    rescan_ports(s, d);  // the start-up fill
    s.form.ComboBox_COM = "COM7";
    // The first timer tick after start-up logs the rescan and copies the list into Memo1, but
    // leaves the chosen port alone even though COM7 is not in the list.
    rescan_after_device_change(s, d);
    EXPECT_EQ(s.log.lines(), Names{"Device changed, com ports rescaned!!!\n"});
    EXPECT_EQ(s.form.ComboBox_COM, "COM7");
    EXPECT_EQ(s.form.Memo1, Names{"COM  3"});
    // No device_change came in between, so this tick adds no line to the log.
    rescan_after_device_change(s, d);  // nothing changed since
    EXPECT_EQ(s.log.lines().size(), 1u);
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PortDiscoveryTest, PluggedInPortIsAnnouncedAndTheChoiceKept)
{
    rescan_ports(s, d);
    rescan_after_device_change(s, d);
    s.form.ComboBox_COM = "COM  3";
    table = {"COM3", "COM7"};
    // The false here asks for no drive search; the DriveTest case passes true and gets one.
    device_change(s, d, false);
    rescan_after_device_change(s, d);
    // The box names only the new port, and the line break inside it is a carriage return.
    EXPECT_EQ(ui.boxes, Names{"New device plugged in port COM  7\rPlease check COM port again!"});
    EXPECT_EQ(s.form.ComboBox_COM_items, (Names{"COM  3", "COM  7"}));
    EXPECT_EQ(s.form.ComboBox_COM, "COM  3");
    // One log line for the start-up tick and one for this rescan.
    EXPECT_EQ(s.log.lines().size(), 2u);
}

TEST_F(PortDiscoveryTest, RemovedPortLeavesTheListWithoutABox)
{
    table = {"COM3", "COM7"};
    rescan_ports(s, d);
    table = {"COM3"};
    // A port that goes away shrinks the list, but only a grown list brings a box.
    device_change(s, d, false);
    rescan_after_device_change(s, d);
    EXPECT_EQ(s.form.ComboBox_COM_items, Names{"COM  3"});
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(PortDiscoveryTest, DropDownAfterAChangeTakesTheFirstPort)
{
    rescan_ports(s, d);
    rescan_after_device_change(s, d);
    s.form.ComboBox_COM = "COM  3";
    table = {"COM5", "COM1"};
    device_change(s, d, false);
    // A changed list opened from the drop-down selects its first entry after sorting: COM1, not
    // the COM3 chosen before. It also clears the changed flag.
    rescan_before_drop_down(s, d);
    EXPECT_EQ(s.form.ComboBox_COM, "COM  1");
    EXPECT_FALSE(d.device_changed);
    table = {"COM9"};
    // With the flag cleared, the drop-down does not rescan, so COM9 never appears.
    rescan_before_drop_down(s, d);  // no change noticed since: the list stays
    EXPECT_EQ(s.form.ComboBox_COM_items, (Names{"COM  1", "COM  5"}));
}

TEST_F(PortDiscoveryTest, UnreadableTableLeavesTheList)
{
    rescan_ports(s, d);
    // A failed read leaves the last good list in place rather than emptying the box.
    table_readable = false;
    device_change(s, d, false);
    rescan_after_device_change(s, d);
    EXPECT_EQ(s.form.ComboBox_COM_items, Names{"COM  3"});
}

// A mount table and a sysfs tree in a temporary folder, and volumes to mount.
class DriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        s.set_front_end(&ui);
        // The folder is named after the process and the test, so runs at the same time do not
        // share files. Anything left over from an earlier run is removed first.
        root = fs::temp_directory_path() / ("zr45-drive-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root / "sys" / "class" / "block");
        // Detection reads the mount table and the sysfs tree from these two paths instead of the
        // real ones.
        roots = {(root / "mounts").string(), (root / "sys").string()};
        // Two mounts that are not the device, so each test's own mounts are searched past them.
        std::ofstream(root / "mounts") << "proc /proc proc rw 0 0\n/dev/sda1 / ext4 rw 0 0\n";
    }
    void TearDown() override { fs::remove_all(root); }

    // A disk with one partition, as the kernel lays it out: the block class
    // entry links to the partition below its disk, which has the inquiry data.
    void add_disk(const std::string& disk, const std::string& vendor, const std::string& model, bool partitioned = true)
    {
        // The disk's real folder lies under devices. The block class only holds links to it, so
        // code that reads vendor and model must follow the link.
        const fs::path disk_dir = root / "sys" / "devices" / "usb" / "block" / disk;
        fs::create_directories(disk_dir / "device");
        std::ofstream(disk_dir / "device" / "vendor") << vendor << "\n";
        std::ofstream(disk_dir / "device" / "model") << model << "\n";
        // The partition's own link below lets a partition be traced back to the disk that holds
        // the inquiry data.
        fs::create_directory_symlink(disk_dir, root / "sys" / "class" / "block" / disk);
        if (partitioned) {
            fs::create_directories(disk_dir / (disk + "1"));
            std::ofstream(disk_dir / (disk + "1") / "partition") << "1\n";
            fs::create_directory_symlink(disk_dir / (disk + "1"), root / "sys" / "class" / "block" / (disk + "1"));
        }
    }
    // Mounts a block device on a new folder; with_log puts GPSLOG.SBP there.
    fs::path mount(const std::string& device, const std::string& folder, bool with_log)
    {
        // The folder name may contain blanks. For example, "ZR45 LOG" is written into the table as
        // "ZR45\040LOG", as the kernel escapes blanks in the mount table.
        const fs::path point = root / "media" / folder;
        fs::create_directories(point);
        if (with_log)
            std::ofstream(point / "GPSLOG.SBP") << "log";
        std::string escaped;
        for (char c : point.string())
            escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
        // Appending keeps the earlier mounts, so the table order is the order of the calls.
        std::ofstream(root / "mounts", std::ios::app) << "/dev/" << device << " " << escaped << " vfat rw 0 0\n";
        return point;
    }

    fs::path root;
    DriveRoots roots;
    RecordingFrontEnd ui;
    Session s;
};

TEST_F(DriveTest, SignatureComparesTheFirstCharactersWithCase)
{
    struct Case {
        const char* vendor;
        const char* product;
        bool match;
    };
    const Case cases[] = {
        {"STM     ", "SD FLASH        ", true}, {"STMicro", "SD FLa", true}, {"STM", "SD Fla", false},
        {"stm", "SD FLASH", false},          {"ST", "SD FLASH", false},       {"STM", "SD FL", false},      {"STM", "SD FLb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(is_device_signature(c.vendor, c.product), c.match) << c.vendor << "/" << c.product;
}

TEST_F(DriveTest, OffersTheLogFileOfTheDeviceDrive)
{
    add_disk("sdb", "STM     ", "SD FLASH        ");
    // The blank in the mount point checks that the escaped mount table entry is read back as the
    // real folder.
    const fs::path point = mount("sdb1", "ZR45 LOG", true);
    s.form.OpenDialog1_file_name = "before";
    // It returns the number of log files offered, puts the path into the open dialog's file name,
    // and shows it in one box without logging.
    EXPECT_EQ(detect_log_drive(s, roots), 1);
    EXPECT_EQ(s.form.OpenDialog1_file_name, (point / "GPSLOG.SBP").string());
    EXPECT_EQ(ui.boxes, Names{(point / "GPSLOG.SBP").string()});
    EXPECT_TRUE(s.log.lines().empty());
}

TEST_F(DriveTest, FirstDeviceDriveByMountPointWins)
{
    add_disk("sdc", "STM", "SD FLASH");
    add_disk("sdb", "STM", "SD FLASH");
    // sdc is mounted first in the table, but on G. The one on E wins, so the choice goes by mount
    // point, not by table order.
    mount("sdc1", "G", true);
    const fs::path first = mount("sdb1", "E", true);
    EXPECT_EQ(detect_log_drive(s, roots), 1);
    EXPECT_EQ(ui.boxes, Names{(first / "GPSLOG.SBP").string()});
}

TEST_F(DriveTest, OtherDisksAreNotTheDevice)
{
    // "SD Fla" fails the product check and "Generic" fails the vendor check, so both disks are
    // passed over even though each holds a log file.
    add_disk("sdb", "STM", "SD Fla");
    add_disk("sdc", "Generic", "SD FLASH");
    mount("sdb1", "E", true);
    mount("sdc1", "F", true);
    EXPECT_EQ(detect_log_drive(s, roots), 0);
    EXPECT_FALSE(find_device_volume(roots));
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DriveTest, DeviceDriveWithoutLogFileShowsNothing)
{
    add_disk("sdb", "STM", "SD FLASH");
    add_disk("sdc", "STM", "SD FLASH");
    mount("sdb1", "E", false);
    // The search stops at the first device drive by mount point, E. Its missing log means 0, and G
    // is never looked at.
    mount("sdc1", "G", true);  // a second device drive does not stand in for the first
    s.form.OpenDialog1_file_name = "before";
    EXPECT_EQ(detect_log_drive(s, roots), 0);
    EXPECT_EQ(s.form.OpenDialog1_file_name, "before");
    EXPECT_TRUE(ui.boxes.empty());
}

TEST_F(DriveTest, WholeDiskWithoutPartitionIsFound)
{
    // Without a partition, the disk itself is mounted, and its own class entry carries the inquiry
    // data.
    add_disk("sdd", "STM", "SD FLASH", false);
    const fs::path point = mount("sdd", "E", true);
    EXPECT_EQ(find_device_volume(roots), point.string());
}

TEST_F(DriveTest, DeviceArrivalRunsTheDetectionAndRemovalFindsNothing)
{
    add_disk("sdb", "STM", "SD FLASH");
    mount("sdb1", "E", true);
    PortDiscovery d;
    // An empty but readable port table, so only the drive search can produce a box.
    d.source = [] { return std::optional<std::vector<SystemPort>>(std::vector<SystemPort>{}); };
    d.drive_roots = roots;
    // true marks the change as a drive arrival, which runs the detection and also sets the changed
    // flag for the next rescan.
    device_change(s, d, true);
    EXPECT_EQ(ui.boxes.size(), 1u);
    EXPECT_TRUE(d.device_changed);
    // Rewriting the table without the device leaves nothing to find, so the second arrival adds no
    // box.
    std::ofstream(root / "mounts") << "/dev/sda1 / ext4 rw 0 0\n";  // the device unplugged
    device_change(s, d, true);
    EXPECT_EQ(ui.boxes.size(), 1u);
}

class LinkStoreTest : public ::testing::Test {
protected:
    // The list the load falls back to when no usable port is stored.
    void SetUp() override { f.ComboBox_COM_items = {"/dev/ttyACM0", "/dev/ttyUSB0"}; }
    MapStore store;
    FormState f;
    LinkSettings link;
};

TEST_F(LinkStoreTest, LoadShowsTheStoredPortOrTheFirstOfTheListAndNamesWhatItLeavesOut)
{
    struct Case {
        const char* legend;
        std::map<std::string, std::string> stored;
        const char* port_box;
        int baud_position;
        std::vector<std::string> lines;
    };
    const std::string left = ", so it is not used";
    // Each case starts with the box at "COM1". COM 0 with a PATH means the path is used, and a
    // number with an empty path shows as COMn. Rates are stored in hundreds or whole, so "1152"
    // and "38400" find positions 5 and 3. A rejected value leaves the list's first port or
    // position 0, with a line for each; BAUD's line comes before COM's.
    const Case cases[] = {
        {"empty store", {}, "/dev/ttyACM0", 0, {}},
        {"port 7 at 921600", {{"COM", "7"}, {"BAUD", "921600"}}, "COM7", 0, {}},  // 921600 is not among positions 0..7
        {"rate in hundreds", {{"COM", "7"}, {"BAUD", "1152"}}, "COM7", 5, {}},
        {"rate found", {{"BAUD", "38400"}}, "/dev/ttyACM0", 3, {}},
        {"a path", {{"COM", "0"}, {"PATH", "/dev/pts/4"}}, "/dev/pts/4", 0, {}},
        {"no path after a port number", {{"COM", "7"}, {"PATH", ""}}, "COM7", 0, {}},
        {"not numbers", {{"COM", "7x"}, {"BAUD", "fast"}}, "/dev/ttyACM0", 0,
         {"the settings store: the stored BAUD \"fast\" is not a number" + left,
          "the settings store: the stored COM \"7x\" is not a port number" + left}},
        {"negative", {{"COM", "-7"}}, "/dev/ttyACM0", 0,
         {"the settings store: the stored COM \"-7\" is not a port number" + left}},
        {"beyond a port number", {{"COM", "256"}}, "/dev/ttyACM0", 0,
         {"the settings store: the stored COM \"256\" is not a port number" + left}},
        {"a path with control bytes", {{"COM", "7"}, {"PATH", "/dev/tty\x01\x1b[2J"}}, "COM7", 0,
         {"the settings store: the stored PATH is not a port name" + left}},
        {"a path longer than any", {{"PATH", "/dev/" + std::string(5000, 'x')}}, "/dev/ttyACM0", 0,
         {"the settings store: the stored PATH is not a port name" + left}},
    };
    for (const Case& c : cases) {
        f.ComboBox_COM = "COM1";
        store.values = c.stored;
        EXPECT_EQ(link_settings_load(store, f), c.lines) << c.legend;
        EXPECT_EQ(f.ComboBox_COM, c.port_box) << c.legend;
        EXPECT_EQ(f.ComboBox_COM_Baud, c.baud_position) << c.legend;
    }
}

TEST_F(LinkStoreTest, SavesOnlyAfterASynchronisedConnection)
{
    // A default LinkSettings writes nothing at all.
    link_settings_save(store, link);
    EXPECT_TRUE(store.values.empty());

    // Port number 7, rate position 8 and the path: position 8 is stored as 921600, which load does
    // not map back to any position.
    link = {7, 8, "COM7"};
    link_settings_save(store, link);
    EXPECT_EQ(store.values, (std::map<std::string, std::string>{{"COM", "7"}, {"BAUD", "921600"}, {"PATH", "COM7"}}));

    // COM 0 with a path, loaded back, shows the path rather than a COM name.
    link = {0, 8, "/dev/ttyACM1"};
    link_settings_save(store, link);
    f.ComboBox_COM = "COM1";
    link_settings_load(store, f);
    EXPECT_EQ(f.ComboBox_COM, "/dev/ttyACM1");
}

TEST_F(LinkStoreTest, WindowPlaceIsReadBackAndAnythingElseNamed)
{
    struct Case {
        const char* stored;
        std::optional<WindowPlace> place;  // none: a line names the value (quoted when printable)
        bool quoted = true;
    };
    // A place is x,y,width,height with an optional ",maximized". x may be negative, but a zero
    // width, a negative height, a number too big, a blank or a trailing comma all reject the
    // value.
    const Case cases[] = {
        {"60,50,900,700", WindowPlace{60, 50, 900, 700, false}},
        {"-1200,0,1400,900,maximized", WindowPlace{-1200, 0, 1400, 900, true}},
        {"60,50,900", std::nullopt},
        {"60,50,900,700,", std::nullopt},
        {"60,50,900,700,minimized", std::nullopt},
        {"60, 50,900,700", std::nullopt},
        {"60,50,0,700", std::nullopt},
        {"60,50,900,-700", std::nullopt},
        {"60,50,900,99999999999", std::nullopt},
        {"", std::nullopt, false},
        {"\x01\x02", std::nullopt, false},
    };
    for (const Case& c : cases) {
        store.values = {{"WINDOW", c.stored}};
        std::vector<std::string> unused;
        EXPECT_EQ(window_place_load(store, unused), c.place) << c.stored;
        if (c.place) {
            EXPECT_TRUE(unused.empty()) << c.stored;
            // Written back as it was read.
            window_place_save(store, *c.place);
            EXPECT_EQ(store.values["WINDOW"], c.stored);
        } else {
            // Empty values and values with control bytes are named without quotes; printable ones
            // are quoted after WINDOW.
            const std::string value = c.quoted ? std::string(" \"") + c.stored + "\"" : "";
            EXPECT_EQ(unused, std::vector<std::string>{"the settings store: the stored WINDOW" + value +
                                                       " is not a place and size, so it is not used"})
                << c.stored;
        }
    }
    store.values.clear();
    std::vector<std::string> unused;
    // No WINDOW at all is no place and no line.
    EXPECT_EQ(window_place_load(store, unused), std::nullopt);
    EXPECT_TRUE(unused.empty());
}

TEST(MapSettingsTest, TheTileAddressComesFromTheEnvironmentOrTheStoreAndAnUnusableOneDrawsNoMap)
{
    struct Case {
        const char* legend;
        std::map<std::string, std::string> stored;
        const char* env;
        std::string tiles;
        std::vector<std::string> lines;
    };
    const std::string none = ", so no map is drawn";
    // An empty variable counts as unset. The environment wins over the store, and its errors are
    // named as ZR45_TILES rather than the stored TILES. An address must be http or https and hold
    // {z}, {x} and {y}, or the tiles come back empty and no map is drawn. Control bytes are not
    // quoted.
    const Case cases[] = {
        {"nothing set: OpenStreetMap's", {}, nullptr, kDefaultTiles, {}},
        {"the stored one", {{"TILES", "http://tiles.example/{z}/{x}/{y}"}}, nullptr, "http://tiles.example/{z}/{x}/{y}", {}},
        {"the environment's over the stored one", {{"TILES", "https://a/{z}/{x}/{y}"}}, "http://127.0.0.1:9/{z}-{x}-{y}",
         "http://127.0.0.1:9/{z}-{x}-{y}", {}},
        {"an empty variable counts as unset", {}, "", kDefaultTiles, {}},
        {"stored without a row", {{"TILES", "https://a/{z}/{x}.png"}}, nullptr, "",
         {"the settings store: the stored TILES \"https://a/{z}/{x}.png\" has no {y}" + none}},
        {"stored not as a web address", {{"TILES", "file:///tiles/{z}/{x}/{y}"}}, nullptr, "",
         {"the settings store: the stored TILES \"file:///tiles/{z}/{x}/{y}\" is not an http:// or https:// address" +
          none}},
        {"in the environment without a zoom", {}, "http://a/{x}/{y}", "",
         {"ZR45_TILES \"http://a/{x}/{y}\" has no {z}" + none}},
        {"control bytes are not quoted", {{"TILES", "\x1b[2J"}}, nullptr, "",
         {"the settings store: the stored TILES is not an http:// or https:// address" + none}},
    };
    for (const Case& c : cases) {
        MapStore store;
        store.values = c.stored;
        std::vector<std::string> lines;
        EXPECT_EQ(map_settings_load(store, c.env, lines).tiles, c.tiles) << c.legend;
        EXPECT_EQ(lines, c.lines) << c.legend;
    }
}

TEST(MapSettingsTest, TheAttributionAndTheSwitchAreKept)
{
    MapStore store;
    std::vector<std::string> lines;
    // An empty store gives the default attribution and a shown map.
    MapSettings m = map_settings_load(store, nullptr, lines);
    EXPECT_EQ(m.attribution, "\u00a9 OpenStreetMap contributors");
    EXPECT_TRUE(m.shown);
    map_shown_save(store, false);
    // A stored empty attribution is kept empty rather than replaced by the default.
    store.values["TILES_ATTRIBUTION"] = "";
    m = map_settings_load(store, nullptr, lines);
    EXPECT_FALSE(m.shown);
    EXPECT_EQ(m.attribution, "");
    map_shown_save(store, true);
    EXPECT_TRUE(map_settings_load(store, nullptr, lines).shown);
    // None of these loads produced a line.
    EXPECT_EQ(lines, std::vector<std::string>{});
}

TEST(MapSettingsTest, TileAddressesAndTheirFolder)
{
    EXPECT_EQ(tile_address(kDefaultTiles, {12, 2200, 1343}), "https://tile.openstreetmap.org/12/2200/1343.png");
    // Every place holder is replaced, including a second {z} in the query.
    EXPECT_EQ(tile_address("http://h/{z}/{x}/{y}?z={z}", {3, 1, 2}), "http://h/3/1/2?z=3");

    const char* names[] = {"XDG_CACHE_HOME", "HOME"};
    // The two variables are kept here and put back at the end, since the cases below overwrite
    // them for the whole process.
    std::map<std::string, std::optional<std::string>> kept;
    for (const char* name : names)
        kept[name] = std::getenv(name) ? std::optional<std::string>(std::getenv(name)) : std::nullopt;
    struct Case {
        const char *cache, *home, *folder;
    };
    // XDG_CACHE_HOME is used when set and not empty. Otherwise HOME/.cache is used, and with
    // neither set there is no folder.
    const Case cases[] = {
        {"/c", "/h", "/c/zr45/tiles"},
        {"", "/h", "/h/.cache/zr45/tiles"},
        {nullptr, "/h", "/h/.cache/zr45/tiles"},
        {nullptr, nullptr, ""},
    };
    for (const Case& c : cases) {
        for (const auto& [name, value] : {std::pair{"XDG_CACHE_HOME", c.cache}, {"HOME", c.home}})
            value ? setenv(name, value, 1) : unsetenv(name);
        EXPECT_EQ(tile_cache_folder(), c.folder) << (c.cache ? c.cache : "-") << " " << (c.home ? c.home : "-");
    }
    for (const auto& [name, value] : kept)
        value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
}

TEST(ShellActions, PortsPrintsTheSortedListAndDetectDriveFindsNoDeviceHere)
{
    // The command's output is compared with the list the shell builds from the same system table,
    // so both must sort the same way.
    const e2e::RunResult ports = e2e::run_zr45({"ports"});
    EXPECT_EQ(ports.status, 0) << ports.err;
    const auto raw = system_serial_ports();
    ASSERT_TRUE(raw);
    EXPECT_EQ(ports.out_lines(), update_port_list(*raw, {}, true).items);
    // Each port printed here is a /dev path.
    for (const std::string& line : ports.out_lines())
        EXPECT_EQ(line.rfind("/dev/", 0), 0u) << line;

    const e2e::RunResult drive = e2e::run_zr45({"detect-drive"});
    // No device drive is plugged in where this runs, so the search ends with 1 and says so.
    EXPECT_EQ(drive.status, 1);
    EXPECT_EQ(drive.out, "No device drive holds a log file (GPSLOG.SBP)\n");

    // An extra argument is a usage error, status 2, and the help must name detect-drive.
    EXPECT_EQ(e2e::run_zr45({"ports", "extra"}).status, 2);
    EXPECT_NE(e2e::run_zr45({"--help"}).out.find("detect-drive"), std::string::npos);
}

}  // namespace
}  // namespace zr45
