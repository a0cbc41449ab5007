// A run that is interrupted or killed: the device is let go, no output is
// left half-written, no started program outlives zr45, a killed run's
// temporary goes at the next write in its folder, and the port opens again.
#include "harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace zr45::e2e {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

bool printed(const RunResult& r, const std::string& text) { return r.out.find(text) != std::string::npos; }

// The names in a folder.
Lines names_in(const std::string& dir)
{
    Lines v;
    for (const auto& e : fs::directory_iterator(dir))
        v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

Lines hidden_names_in(const std::string& dir)
{
    Lines v = names_in(dir);
    std::erase_if(v, [](const std::string& n) { return n[0] != '.'; });
    return v;
}

// Whether the condition holds within a bound, looked at every 10 ms.
bool within_seconds(int seconds, const std::function<bool()>& condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// Whether a process has ended (a zombie that no one reaps counts as ended).
bool process_gone(int pid)
{
    if (::kill(pid, 0) != 0)
        return true;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const size_t close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] == 'Z' || text[close + 2] == 'X';
}

// A stand-in for GPSBabel on the PATH: it notes its process id, then waits
// until it is killed, as a conversion of a huge file would.
class BlockingGpsbabel {
public:
    explicit BlockingGpsbabel(const std::string& folder) : folder_(folder), pid_file_(folder + "/gpsbabel.pid")
    {
        const std::string script = folder + "/gpsbabel";
        std::ofstream(script) << "#!/bin/sh\necho $$ > '" << pid_file_ << ".new' && mv '" << pid_file_ << ".new' '"
                              << pid_file_ << "'\nexec sleep 600\n";
        fs::permissions(script, fs::perms::owner_all);
    }
    ~BlockingGpsbabel()
    {
        if (const int pid = started())
            ::kill(pid, SIGKILL);
    }
    std::string path_setting() const { return "PATH=" + folder_ + ":" + std::getenv("PATH"); }
    // Its process id once it runs, else 0.
    int started() const
    {
        std::ifstream f(pid_file_);
        int pid = 0;
        return f >> pid ? pid : 0;
    }

private:
    std::string folder_;
    std::string pid_file_;
};

struct SignalCase {
    const char* name;
    int signal;
};

class InterruptedDownload : public InTempDir<::testing::TestWithParam<SignalCase>> {};

// The device does not answer the log's reads: the download waits until the
// signal comes, then stops, keeps no file, and the device is let go.
TEST_P(InterruptedDownload, StopsKeepsNoFileAndLetsTheDeviceGo)
{
    const SignalCase& c = GetParam();
    const std::string out_dir = path("out");
    fs::create_directory(out_dir);
    const std::string trace = path("trace");
    Simulator sim({"--no-answer", "04", "--trace", trace});
    RunOptions options;
    options.signal_when = [&](int, const RunResult& so_far) {
        return printed(so_far, "Downloadng SBP log to file ride.sbp") ? c.signal : 0;
    };
    const RunResult r = run_program_with(
        ZR45_BIN, {"--port", sim.port(), "--dir", out_dir, "download-log", "ride.sbp", "show-identity"}, options);
    EXPECT_EQ(r.status, 128 + c.signal) << r.out << r.err;
    EXPECT_TRUE(r.err.ends_with(std::string("zr45: interrupted by ") + c.name + "; the run stopped\n")) << r.err;
    EXPECT_TRUE(printed(r, "Incomplete log file not kept: the transfer was stopped")) << r.out;
    EXPECT_FALSE(printed(r, "FIRMWARE=")) << r.out;
    ASSERT_FALSE(r.out_lines().empty());
    EXPECT_EQ(r.out_lines().back(), "Device disconnected.");
    EXPECT_EQ(names_in(out_dir), Lines{});
    sim.stop();
    EXPECT_EQ(trace_lines(trace, "0E").size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Signals, InterruptedDownload,
                         ::testing::Values(SignalCase{"SIGINT", SIGINT}, SignalCase{"SIGTERM", SIGTERM},
                                           SignalCase{"SIGHUP", SIGHUP}),
                         [](const auto& info) { return std::string(info.param.name); });

class KilledConversion : public InTempDir<::testing::Test> {
protected:
    void SetUp() override
    {
        InTempDir::SetUp();
        tools = path("tools");
        work = path("work");
        fs::create_directory(tools);
        fs::create_directory(work);
        Simulator sim({"--dump-log", work + "/ride.sbp"});
    }
    std::string tools, work;
};

// An interrupt while GPSBabel works stops it: no GPX, no temporary.
TEST_F(KilledConversion, AnInterruptStopsGpsbabelAndLeavesNoOutput)
{
    BlockingGpsbabel gpsbabel(tools);
    RunOptions options;
    options.environment = {gpsbabel.path_setting()};
    options.signal_when = [&](int, const RunResult&) { return gpsbabel.started() ? SIGTERM : 0; };
    const RunResult r = run_program_with(ZR45_BIN, {"--dir", work, "convert", "ride.sbp", "--gpx"}, options);
    EXPECT_EQ(r.status, 128 + SIGTERM) << r.out << r.err;
    EXPECT_TRUE(r.err.ends_with("zr45: interrupted by SIGTERM; the run stopped\n")) << r.err;
    EXPECT_TRUE(within_seconds(10, [&] { return process_gone(gpsbabel.started()); }));
    EXPECT_EQ(names_in(work), (Lines{"ride.NMEA", "ride.sbp"}));
}

// A SIGKILL leaves zr45 no say: GPSBabel still ends with it, and the
// temporary it was writing goes at the next write in that folder.
TEST_F(KilledConversion, GpsbabelDiesWithAKilledRunAndItsTemporaryGoesNextTime)
{
    {
        BlockingGpsbabel gpsbabel(tools);
        RunOptions options;
        options.environment = {gpsbabel.path_setting()};
        options.kill_when = [&](int) { return gpsbabel.started() != 0; };
        const RunResult killed = run_program_with(ZR45_BIN, {"--dir", work, "convert", "ride.sbp", "--gpx"}, options);
        EXPECT_EQ(killed.status, -1);
        EXPECT_TRUE(within_seconds(10, [&] { return process_gone(gpsbabel.started()); }));
    }
    const Lines left = hidden_names_in(work);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].starts_with(".ride.gpx.zr45-")) << left[0];

    const RunResult next = run_zr45({"--dir", work, "convert", "ride.sbp", "--plt"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_EQ(hidden_names_in(work), Lines{});
    EXPECT_TRUE(fs::exists(work + "/ride.plt"));
}

struct TerminalRun {
    int status = -1;
    std::string err;  // what it wrote to the terminal
};

// Runs zr45 with its standard error on a terminal (a pseudo-terminal, raw),
// so that it draws its progress bar, and sends SIGINT once what it wrote
// there satisfies the condition.
TerminalRun run_with_terminal(const Lines& args, const std::function<bool(const std::string&)>& interrupt_when)
{
    TerminalRun r;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0)
        return r;
    const std::string terminal = ::ptsname(master);
    std::vector<char*> argv{const_cast<char*>(ZR45_BIN)};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int tty = ::open(terminal.c_str(), O_RDWR | O_NOCTTY);
        const int null = ::open("/dev/null", O_RDWR);
        termios t{};
        ::tcgetattr(tty, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(tty, TCSANOW, &t);
        ::dup2(null, STDIN_FILENO);
        ::dup2(null, STDOUT_FILENO);
        ::dup2(tty, STDERR_FILENO);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    bool sent = false;
    int st = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (bool ended = false; !ended;) {
        ended = ::waitpid(pid, &st, WNOHANG) == pid;
        // What it wrote before it ended is still in the terminal: taken too.
        for (;;) {
            pollfd p{master, POLLIN, 0};
            char buf[4096];
            const ssize_t n = ::poll(&p, 1, ended ? 0 : 10) > 0 && (p.revents & POLLIN) ? ::read(master, buf, sizeof buf) : 0;
            if (n <= 0)
                break;
            r.err.append(buf, static_cast<size_t>(n));
        }
        if (!sent && !ended && interrupt_when(r.err)) {
            ::kill(pid, SIGINT);
            sent = true;
        }
        if (!ended && std::chrono::steady_clock::now() >= end) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &st, 0);
            ended = true;
        }
    }
    ::close(master);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// A line of its own after the progress bar, for the box and for the line
// that tells of the interrupt.
TEST(InterruptedProgress, LeavesTheBarsLine)
{
    Simulator sim({"--no-answer", "04"});
    const std::string dir = make_temp_dir();
    const TerminalRun r = run_with_terminal({"--port", sim.port(), "--dir", dir, "download-log", "x.sbp"},
                                            [](const std::string& err) { return err.find("%") != std::string::npos; });
    EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
    for (const std::string text : {"Download failed!\n", "zr45: interrupted by SIGINT; the run stopped\n"}) {
        const size_t at = r.err.find(text);
        ASSERT_NE(at, std::string::npos) << r.err;
        ASSERT_GT(at, 0u);
        EXPECT_TRUE(r.err[at - 1] == '\n' || r.err[at - 1] == '\r') << r.err;
    }
    fs::remove_all(dir);
}

// A killed zr45 leaves the port as a real device's would be: the next
// program opens it.
TEST(KilledRun, ThePortOpensAgain)
{
    Simulator sim({"--no-answer", "04"});
    RunOptions options;
    options.signal_when = [](int, const RunResult& so_far) { return printed(so_far, "Downloadng SBP log") ? SIGKILL : 0; };
    const std::string dir = make_temp_dir();
    const RunResult killed = run_program_with(ZR45_BIN, {"--port", sim.port(), "--dir", dir, "download-log", "x.sbp"}, options);
    EXPECT_EQ(killed.status, -1);
    // The port is no longer held for the killed run (root would open it even so).
    const int fd = ::open(sim.port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(within_seconds(10, [fd] {
        int exclusive = 1;
        return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive == 0;
    }));
    ::close(fd);
    const RunResult next = run_zr45({"--port", sim.port(), "show-identity"});
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_TRUE(printed(next, "FIRMWARE=")) << next.out;
    fs::remove_all(dir);
}

}  // namespace
}  // namespace zr45::e2e
