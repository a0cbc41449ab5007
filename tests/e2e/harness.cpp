/*
 * Runs the zr45 and zr45sim programs as child processes for end-to-end tests and collects what
 * they print. run_program_with forks, sends the child's standard output and error into
 * close-on-exec pipes, points its standard input at /dev/null, and applies an optional working
 * folder, environment and file size limit. It then polls both pipes until they close or the
 * deadline passes, acting on the kill and signal conditions along the way. A sanitizer report in
 * standard error adds a test failure. Simulator starts zr45sim and takes the port from its first
 * output line; stop sends SIGTERM and expects exit status 0.
 */
#include "harness.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zr45::e2e {

namespace {

// The pointers point into program and args, so those strings must outlive the vector; the trailing
// nullptr ends the list as execv requires.
std::vector<char*> argv_of(const std::string& program, const std::vector<std::string>& args)
{
    std::vector<char*> v;
    v.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args)
        v.push_back(const_cast<char*>(a.c_str()));
    v.push_back(nullptr);
    return v;
}

}  // namespace

// Expects every cell quoted and cells one character apart: for "\"a\",\"b\"", at=0 finds the close
// at 2 and gives a; at=4 finds 6 and gives b; at=8 ends the loop.
std::vector<std::string> csv_cells(const std::string& line)
{
    std::vector<std::string> out;
    for (size_t at = 0; at < line.size();) {
        const size_t close = line.find('"', at + 1);
        out.push_back(line.substr(at + 1, close - at - 1));
        at = close + 2;
    }
    return out;
}

// A last line without a newline is kept, and a trailing newline adds no empty line: "a\nb" and
// "a\nb\n" both give {a, b}.
std::vector<std::string> RunResult::out_lines() const
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < out.size()) {
        const size_t nl = out.find('\n', start);
        if (nl == std::string::npos) {
            lines.push_back(out.substr(start));
            break;
        }
        lines.push_back(out.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

Simulator::Simulator(const std::vector<std::string>& args)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    const std::string program = ZR45SIM_BIN;
    auto argv = argv_of(program, args);
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(fds[1], STDOUT_FILENO);
        ::close(fds[0]);
        ::close(fds[1]);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[1]);
    // Reads one byte at a time so nothing after the port's line is taken from the pipe. If exec
    // fails, the child's copy of the write end closes and the parent has already closed its own,
    // so read returns 0 and the empty port throws.
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n')
        port_.push_back(c);
    ::close(fds[0]);
    if (port_.empty())
        throw std::runtime_error("zr45sim printed no port");
}

// Setting pid_ to -1 makes a later call, such as the destructor's after an explicit stop, do
// nothing.
void Simulator::stop()
{
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        int st = 0;
        ::waitpid(pid_, &st, 0);
        pid_ = -1;
        // A simulator that stopped on its own (a sanitizer's report, a crash)
        // or did not end cleanly on SIGTERM fails the test that ran it.
        if (!WIFEXITED(st) || WEXITSTATUS(st) != 0)
            ADD_FAILURE() << "zr45sim ended with "
                          << (WIFEXITED(st) ? "status " + std::to_string(WEXITSTATUS(st))
                                            : "signal " + std::to_string(WTERMSIG(st)))
                          << " (its standard error is above)";
    }
}

Simulator::~Simulator() { stop(); }

RunResult run_program(const std::string& program, const std::vector<std::string>& args, const std::string& workdir,
                      int timeout_s)
{
    RunOptions options;
    options.workdir = workdir;
    options.timeout_s = timeout_s;
    return run_program_with(program, args, options);
}

RunResult run_program_with(const std::string& program, const std::vector<std::string>& args,
                           const RunOptions& options)
{
    const std::string& workdir = options.workdir;
    int out[2], err[2];
    // Close-on-exec: a program that another thread starts meanwhile must not
    // keep this run's pipes open (dup2 gives the child's copies back to it).
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe");
    auto argv = argv_of(program, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(err[1], STDERR_FILENO);
        // A child that reads its input meets end of file at once instead of waiting on the test.
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, STDIN_FILENO);
        ::close(out[0]);
        ::close(err[0]);
        // Exit statuses 126, 125 and 127 tell a failed chdir, setrlimit or exec apart from the
        // program's own statuses.
        if (!workdir.empty() && ::chdir(workdir.c_str()) != 0)
            ::_exit(126);
        for (const std::string& setting : options.environment)
            ::putenv(const_cast<char*>(setting.c_str()));
        if (options.file_size_limit > 0) {
            // Only the soft limit is set; the hard limit stays unlimited.
            const rlimit limit{static_cast<rlim_t>(options.file_size_limit), RLIM_INFINITY};
            ::signal(SIGXFSZ, SIG_IGN);  // the write fails instead
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                ::_exit(125);
        }
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    RunResult r;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeout_s);
    bool out_open = true, err_open = true, timed_out = false, killed = false, signalled = false;
    while (out_open || err_open) {
        // Each condition is asked once per loop pass and acted on at most once.
        if (options.kill_when && !killed && options.kill_when(pid)) {
            ::kill(pid, SIGKILL);
            killed = true;
        }
        if (options.signal_when && !signalled)
            if (const int signal = options.signal_when(pid, r)) {
                ::kill(pid, signal);
                signalled = true;
            }
        // While a condition is still pending, poll waits at most 1 ms; otherwise it waits until
        // the deadline.
        const bool watching = (options.kill_when && !killed) || (options.signal_when && !signalled);
        pollfd p[2] = {{out_open ? out[0] : -1, POLLIN, 0}, {err_open ? err[0] : -1, POLLIN, 0}};
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        // A condition to watch is looked at again every millisecond.
        ::poll(p, 2, watching ? 1 : static_cast<int>(left.count()));
        char buf[4096];
        for (int i = 0; i < 2; ++i) {
            // POLLHUP is read as well, so a closed pipe gives a read of 0 and marks that stream
            // closed.
            if (!(p[i].revents & (POLLIN | POLLHUP)))
                continue;
            const ssize_t n = ::read(p[i].fd, buf, sizeof buf);
            if (n <= 0)
                (i == 0 ? out_open : err_open) = false;
            else
                (i == 0 ? r.out : r.err).append(buf, static_cast<size_t>(n));
        }
    }
    ::close(out[0]);
    ::close(err[0]);
    int st = 0;
    ::waitpid(pid, &st, 0);
    // A timeout or a death by signal both give -1.
    r.status = timed_out ? -1 : (WIFEXITED(st) ? WEXITSTATUS(st) : -1);
    // A sanitizer's report fails the test even where the test expects the
    // program to fail (the report's exit status could pass for the expected one).
    for (const char* report : {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "})
        if (r.err.find(report) != std::string::npos)
            ADD_FAILURE() << program << " reported a fault:\n" << r.err;
    return r;
}

std::string command_line_version()
{
    const RunResult r = run_program(ZR45_BIN, {"--version"});
    // Needs "zr45 ", at least one character and a newline, 7 bytes in all. For "zr45 x\n" (size
    // 7), substr(5, 1) gives "x", without the prefix and the newline.
    if (r.status != 0 || !r.out.starts_with("zr45 ") || !r.out.ends_with("\n") || r.out.size() < 7) {
        ADD_FAILURE() << "zr45 --version: " << r.status << " " << r.out << r.err;
        return {};
    }
    return r.out.substr(5, r.out.size() - 6);
}

std::string make_temp_dir()
{
    // mkdtemp replaces the X's in place, so tmpl becomes the new folder's path.
    std::string tmpl = (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
                       "/zr45-e2e-XXXXXX";
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp");
    return tmpl;
}

std::string read_bytes(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Keeps the lines that begin with id, in file order; a missing trace file gives no lines.
std::vector<std::string> trace_lines(const std::string& trace_path, const std::string& id)
{
    std::vector<std::string> v;
    std::ifstream f(trace_path);
    for (std::string line; std::getline(f, line);)
        if (line.compare(0, id.size(), id) == 0)
            v.push_back(line);
    return v;
}

}  // namespace zr45::e2e
