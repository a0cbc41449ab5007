// A port that does not open: after the generic lines, one line that says why
// and what to do.
#include "harness.h"

#include "host/serial_port.h"

#include <functional>
#include <grp.h>
#include <gtest/gtest.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace zr45::e2e {
namespace {

using Lines = std::vector<std::string>;

// These four generic lines are printed on standard output before the cause. Only the first one
// also goes to standard error.
const Lines open_error = {"Open COM port error!", "Check if the GPS device is in ZRLink mode..",
                          "Check if the proper com port is selected...", "Unplug and plug the GPS USB cable again..."};

// What the port list says, as the missing-port line ends.
std::string ports_there()
{
    // The expected tail comes from the ports action itself, so the case holds whatever ports the
    // machine has.
    const RunResult r = run_zr45({"ports"});
    if (r.status != 0)
        return "the serial ports cannot be listed.";
    const Lines ports = r.out_lines();
    if (ports.empty())
        return "there is no serial port: is the device plugged in?";
    std::string list;
    for (const std::string& p : ports)
        list += (list.empty() ? "" : ", ") + p;
    return "the serial ports are " + list + ".";
}

// The unprivileged user and the group the port is given to in the
// permission case.
constexpr const char* kNobody = "65534";
gid_t port_group(std::string& name)
{
    // With no dialout group, the name is empty and the gid is 0. The case then leaves its line
    // empty and the test is skipped.
    const group* g = ::getgrnam("dialout");
    name = g ? "dialout" : "";
    return g ? g->gr_gid : 0;
}

// One cause of a failed open: a legend for the failure messages and the setup that makes the port
// fail.
struct OpenCase {
    const char* legend;
    // Set when the setup changes the port's owner and runs zr45 as another user.
    bool needs_root;
    // Prepares the case around the simulator's port; returns the zr45 run
    // (the command line after the program) and the expected last line.
    std::function<void(const std::string& port, std::vector<std::string>& run, std::string& line,
                       std::unique_ptr<Port>& holder)>
        prepare;
};

class PortOpenFailure : public ::testing::TestWithParam<OpenCase> {};

TEST_P(PortOpenFailure, GenericLinesThenTheCause)
{
    const OpenCase& c = GetParam();
    // chown needs root, and so does setpriv to change user and group.
    if (c.needs_root && ::geteuid() != 0)
        GTEST_SKIP() << c.legend << ": needs root to give the port to another group and drop to another user";
    Simulator sim;
    std::vector<std::string> run;
    std::string line;
    std::unique_ptr<Port> holder;
    // holder lives until the test ends, so a port that the prepare step opens stays busy during
    // the run.
    c.prepare(sim.port(), run, line, holder);
    if (line.empty())
        GTEST_SKIP() << c.legend << ": no group dialout on this machine";
    // The first word is the program, which lets a case run zr45 under setpriv.
    const RunResult r = run_program(run.front(), std::vector<std::string>(run.begin() + 1, run.end()));
    // A failed open gives status 1, not the usage error's 2.
    EXPECT_EQ(r.status, 1) << c.legend << "\n" << r.out << r.err;
    Lines expected = open_error;
    expected.push_back(line);
    EXPECT_EQ(r.out_lines(), expected) << c.legend;
    EXPECT_EQ(r.err, "Open COM port error!\n") << c.legend;
}

INSTANTIATE_TEST_SUITE_P(
    Causes, PortOpenFailure,
    ::testing::Values(
        OpenCase{"missing port", false,
                 [](const std::string&, std::vector<std::string>& run, std::string& line, std::unique_ptr<Port>&) {
                     // This path does not exist, so the cause line ends with what the ports action
                     // lists.
                     run = {ZR45_BIN, "--port", "/dev/zr45-no-such-port", "connect"};
                     line = "Port /dev/zr45-no-such-port does not exist; " + ports_there();
                 }},
        OpenCase{"port of a group the user is not in", true,
                 [](const std::string& port, std::vector<std::string>& run, std::string& line,
                    std::unique_ptr<Port>&) {
                     std::string group;
                     const gid_t gid = port_group(group);
                     if (group.empty())
                         return;
                     // The port is owned by root and group dialout with mode 0660, so only they
                     // may read or write it. setpriv then runs zr45 as 65534 with no supplementary
                     // groups.
                     ASSERT_EQ(::chown(port.c_str(), 0, gid), 0);
                     ASSERT_EQ(::chmod(port.c_str(), 0660), 0);
                     run = {"/usr/bin/setpriv", std::string("--reuid=") + kNobody, std::string("--regid=") + kNobody,
                            "--clear-groups", ZR45_BIN, "--port", port, "connect"};
                     line = "You may not open " + port + ": only members of group " + group + " may. Add yourself "
                            "with \"sudo usermod -aG " + group + " $USER\", then log out and in again (the "
                            "membership counts from the next login).";
                 }},
        OpenCase{"port held as another zr45 holds it", false,
                 [](const std::string& port, std::vector<std::string>& run, std::string& line,
                    std::unique_ptr<Port>& holder) {
                     // The test opens the port at 921600 baud and keeps it open through holder, so
                     // zr45's own open finds the port in use.
                     holder = open_serial_port(port, 921600);
                     ASSERT_TRUE(holder);
                     run = {ZR45_BIN, "--port", port, "connect"};
                     line = "Port " + port + " is in use by another program (another zr45 or zr45util, a terminal "
                            "program, ModemManager): end it, then try again.";
                 }}),
    [](const auto& info) { return "Row" + std::to_string(info.index); });

}  // namespace
}  // namespace zr45::e2e
