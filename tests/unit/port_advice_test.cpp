// The line that tells why a port did not open, and the path of the open's
// error from the port to the connection operation's message log.
#include "fixture.h"

#include "connection/port_advice.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zr45 {
namespace {

using Ports = std::optional<std::vector<std::string>>;

// The error is an errno value, 0 when no cause is known; the port list is nullopt when the serial
// ports cannot be listed.
struct AdviceCase {
    const char* legend;
    std::string port;
    int error;
    Ports ports;
    std::string advice;
};

class PortAdvice : public ::testing::TestWithParam<AdviceCase> {};

TEST_P(PortAdvice, NamesTheCauseAndWhatToDo)
{
    const AdviceCase& c = GetParam();
    EXPECT_EQ(port_open_advice(c.port, c.error, c.ports), c.advice) << c.legend;
}

// A missing port with an empty list asks whether the device is plugged in, and with nullopt says
// the ports cannot be listed. EBUSY and EWOULDBLOCK give the same advice, and an empty port name
// is reported before error 0 is considered. A named port with error 0 gives no advice at all. Rows
// are named by index because the legends contain blanks and punctuation, which test names cannot.
INSTANTIATE_TEST_SUITE_P(
    Causes, PortAdvice,
    ::testing::Values(
        AdviceCase{"missing, others there", "/dev/ttyACM0", ENOENT, Ports{{"/dev/ttyACM1", "/dev/ttyUSB0"}},
                   "Port /dev/ttyACM0 does not exist; the serial ports are /dev/ttyACM1, /dev/ttyUSB0."},
        AdviceCase{"missing, none there", "/dev/ttyACM0", ENOENT, Ports{std::vector<std::string>{}},
                   "Port /dev/ttyACM0 does not exist; there is no serial port: is the device plugged in?"},
        AdviceCase{"a node without its device", "/dev/ttyS3", ENXIO, std::nullopt,
                   "Port /dev/ttyS3 does not exist; the serial ports cannot be listed."},
        AdviceCase{"held (refused open)", "/dev/ttyACM0", EBUSY, std::nullopt,
                   "Port /dev/ttyACM0 is in use by another program (another zr45 or zr45util, a terminal program, "
                   "ModemManager): end it, then try again."},
        AdviceCase{"held (lock taken)", "/dev/ttyACM0", EWOULDBLOCK, std::nullopt,
                   "Port /dev/ttyACM0 is in use by another program (another zr45 or zr45util, a terminal program, "
                   "ModemManager): end it, then try again."},
        AdviceCase{"no terminal", "/tmp/file", ENOTTY, Ports{{"/dev/ttyS0"}},
                   "/tmp/file is not a serial port; the serial ports are /dev/ttyS0."},
        AdviceCase{"another error", "/dev/ttyACM0", EIO, std::nullopt,
                   "Port /dev/ttyACM0 cannot be opened: Input/output error."},
        AdviceCase{"no port chosen", "", 0, Ports{{"/dev/ttyS0"}}, "No port is chosen: the serial ports are /dev/ttyS0."},
        AdviceCase{"cause not known", "/dev/ttyACM0", 0, std::nullopt, ""}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

TEST(PortAdvice, PortOfItsOwnerOnlyNamesOwnerGroupAndMode)
{
    // ScratchDir provides a folder of the test's own for the file below.
    testing::ScratchDir dir("zr45-advice-");
    const std::string port = (dir.path / "ttyX").string();
    // A plain file is enough here, since the EACCES advice reports the path's owner, group and
    // mode.
    const int fd = ::open(port.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ::chmod(port.c_str(), 0600);
    // The mode is set exactly, whatever bits the umask removed at creation, so the advice can be
    // checked for "(mode 0600)".
    const std::string advice = port_open_advice(port, EACCES, std::nullopt);
    // Only the start and the end are checked, because the user and group names depend on who runs
    // the test.
    EXPECT_TRUE(advice.starts_with("You may not open " + port + ": it belongs to user ")) << advice;
    EXPECT_TRUE(advice.ends_with("(mode 0600); ask the administrator for access to it.")) << advice;
}

TEST(PortAdvice, NoAnswerAsksForTheDevicesMode)
{
    EXPECT_EQ(no_answer_advice("/dev/ttyACM0"),
              "Port /dev/ttyACM0 opened, but nothing answered: is the device switched on and in ZRLink mode?");
}

class OpenFailureLine : public testing::DeviceTest {};

// The port's error reaches the connection's lines, after the generic four.
TEST_F(OpenFailureLine, FollowsTheGenericLines)
{
    // The opener fails the way a system open does, with errno set and a null port.
    s.device.channel.opener = [](const std::string&, long) -> std::unique_ptr<Port> {
        errno = EBUSY;
        return nullptr;
    };
    // Four generic lines come first and the advice comes fifth; it is computed for "/dev/sim", the
    // port the fixture's session uses.
    EXPECT_EQ(toggle_connection(s), 1);
    ASSERT_EQ(lines().size(), 5u);
    EXPECT_EQ(lines()[3], "Unplug and plug the GPS USB cable again...");
    EXPECT_EQ(lines()[4], port_open_advice("/dev/sim", EBUSY, std::nullopt));
    EXPECT_EQ(ui.boxes, std::vector<std::string>{"Open COM port error!"});
}

TEST_F(OpenFailureLine, MissingPortNamesTheSessionsPorts)
{
    // The port list is fixed, so the line does not depend on the serial ports of the machine
    // running the test.
    s.serial_ports = [] { return Ports{{"/dev/ttyUSB0"}}; };
    s.device.channel.opener = [](const std::string&, long) -> std::unique_ptr<Port> {
        errno = ENOENT;
        return nullptr;
    };
    EXPECT_EQ(toggle_connection(s), 1);
    EXPECT_EQ(lines().back(), "Port /dev/sim does not exist; the serial ports are /dev/ttyUSB0.");
}

TEST_F(OpenFailureLine, SilentDeviceGetsTheNoAnswerLine)
{
    // The port opens but the model ignores the PC link, so one more line is logged before the
    // unplug line and the advice for a device that gave no answer.
    model().faults.ignore_pc_link = 2;
    EXPECT_EQ(toggle_connection(s), 1);
    ASSERT_EQ(lines().size(), 6u);
    EXPECT_EQ(lines()[4], "Unplug and plug the GPS USB cable again...");
    EXPECT_EQ(lines()[5], no_answer_advice("/dev/sim"));
}

}  // namespace
}  // namespace zr45
