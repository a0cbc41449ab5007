// Running another program on POSIX systems: fork and exec with an argument
// list, its standard error read through a pipe while it is waited for. On
// Linux the child is bound to its starter's life (PR_SET_PDEATHSIG), so a
// killed starter leaves no program running.
#include "host/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace zr45 {

namespace {

constexpr size_t kErrorOutputKept = 2048;

// Takes what the program wrote to its standard error so far; the pipe is
// always drained so a talkative program never blocks on it. False once the
// program has closed it.
bool drain(int fd, std::string& kept)
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n == 0)
            return false;
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        const size_t room = kErrorOutputKept - std::min(kept.size(), kErrorOutputKept);
        kept.append(buf, std::min(room, static_cast<size_t>(n)));
    }
}

void kill_and_reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// One started program while it is waited for.
struct Running {
    pid_t pid = -1;
    int error_fd = -1;  // its standard error, while open
    bool done = false;
};

// The program's file: a name with a '/' as it stands, else the first
// executable file of that name in a folder of the PATH; empty when none is.
std::string find_program(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/local/bin:/usr/bin:/bin";
    for (size_t from = 0; from <= folders.size();) {
        size_t to = folders.find(':', from);
        if (to == std::string::npos)
            to = folders.size();
        const std::string folder = to > from ? folders.substr(from, to - from) : ".";
        const std::string candidate = folder + "/" + program;
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        from = to + 1;
    }
    return {};
}

// In the started child, before its program runs: only calls that are safe
// after a fork of a process with threads. The child is killed when this
// thread ends, even by SIGKILL, so no program outlives its starter; a
// starter gone before the request was made is seen by the parent's id.
[[noreturn]] void become_program(const char* file, char* const* argv, pid_t parent, bool ends_with_parent,
                                 int error_out, int report)
{
#if defined(__linux__)
    if (ends_with_parent && ::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }
    if (ends_with_parent && ::getppid() != parent)
        ::_exit(127);
#else
    (void)parent;
    (void)ends_with_parent;
#endif
    const int null_in = ::open("/dev/null", O_RDONLY);
    const int null_out = ::open("/dev/null", O_WRONLY);
    if (null_in < 0 || null_out < 0 || ::dup2(null_in, STDIN_FILENO) < 0 || ::dup2(null_out, STDOUT_FILENO) < 0 ||
        ::dup2(error_out >= 0 ? error_out : null_out, STDERR_FILENO) < 0) {
        const int e = errno;
        (void)!::write(report, &e, sizeof e);
        ::_exit(127);
    }
    ::execve(file, argv, environ);
    const int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
}

// Starts one run; on failure the result says why and nothing runs.
Running start(const ProgramRun& run, const ProcessOptions& options, ProcessResult& result)
{
    Running r;
    const auto failed = [&](ProcessResult::Outcome outcome, int error) {
        result.outcome = outcome;
        result.error = error;
        r.done = true;
        return r;
    };
    const std::string file = find_program(run.program);
    if (file.empty())
        return failed(ProcessResult::Outcome::NotFound, ENOENT);
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.program.c_str()));
    for (const std::string& a : run.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int err_pipe[2] = {-1, -1};
    int report[2] = {-1, -1};  // the child's errno when its program did not start
    if ((options.capture_error_output && ::pipe2(err_pipe, O_CLOEXEC | O_NONBLOCK) != 0) ||
        ::pipe2(report, O_CLOEXEC) != 0) {
        const int e = errno;
        for (int fd : {err_pipe[0], err_pipe[1], report[0], report[1]})
            if (fd >= 0)
                ::close(fd);
        return failed(ProcessResult::Outcome::StartFailed, e);
    }
    const pid_t parent = ::getpid();
    // A program left running on purpose (a viewer) is not ended with us.
    const bool ends_with_parent = options.kill_at_bound;
    const pid_t pid = ::fork();
    if (pid == 0)
        become_program(file.c_str(), argv.data(), parent, ends_with_parent, err_pipe[1], report[1]);
    const int fork_error = errno;
    if (err_pipe[1] >= 0)
        ::close(err_pipe[1]);
    ::close(report[1]);
    int child_error = 0;
    ssize_t n = 0;
    if (pid > 0)
        while ((n = ::read(report[0], &child_error, sizeof child_error)) < 0 && errno == EINTR) {
        }
    ::close(report[0]);
    if (pid < 0 || n > 0) {
        if (err_pipe[0] >= 0)
            ::close(err_pipe[0]);
        if (pid > 0)
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        const int e = pid < 0 ? fork_error : child_error;
        return failed(e == ENOENT ? ProcessResult::Outcome::NotFound : ProcessResult::Outcome::StartFailed, e);
    }
    r.pid = pid;
    r.error_fd = err_pipe[0];
    return r;
}

void close_error_pipe(Running& r)
{
    if (r.error_fd >= 0)
        ::close(r.error_fd);
    r.error_fd = -1;
}

// Ends a run that is still going, with the outcome given.
void stop(Running& r, ProcessResult& result, ProcessResult::Outcome outcome, bool kill)
{
    if (kill)
        kill_and_reap(r.pid);
    result.outcome = outcome;
    r.done = true;
    close_error_pipe(r);
}

}  // namespace

std::vector<ProcessResult> run_programs_and_wait(const std::vector<ProgramRun>& runs, const ProcessOptions& options)
{
    std::vector<ProcessResult> results(runs.size());
    std::vector<Running> running(runs.size());
    for (size_t i = 0; i < runs.size(); ++i) {
        results[i].bound = options.bound;
        running[i] = start(runs[i], options, results[i]);
    }
    const auto going = [&] {
        return std::any_of(running.begin(), running.end(), [](const Running& r) { return !r.done; });
    };
    const auto deadline = std::chrono::steady_clock::now() + options.bound;
    while (going()) {
        for (size_t i = 0; i < runs.size(); ++i) {
            Running& r = running[i];
            if (r.done)
                continue;
            int status = 0;
            const pid_t ended = ::waitpid(r.pid, &status, WNOHANG);
            if (r.error_fd >= 0 && !drain(r.error_fd, results[i].error_output))
                close_error_pipe(r);
            if (ended != r.pid)
                continue;
            if (r.error_fd >= 0)
                drain(r.error_fd, results[i].error_output);  // what it wrote last
            const bool signalled = WIFSIGNALED(status);
            results[i].exit_status = signalled ? WTERMSIG(status) : WEXITSTATUS(status);
            stop(r, results[i], signalled ? ProcessResult::Outcome::Signalled : ProcessResult::Outcome::Exited, false);
        }
        if (!going())
            break;
        if (const std::optional<EarlyEnd> end = early_end(options, deadline)) {
            for (size_t i = 0; i < runs.size(); ++i)
                if (!running[i].done)
                    stop(running[i], results[i], end->outcome, end->kill);
            break;
        }
        // Sleep about 10 ms, waking early when one writes to its standard error.
        std::vector<pollfd> fds;
        for (const Running& r : running)
            if (!r.done && r.error_fd >= 0)
                fds.push_back({r.error_fd, POLLIN, 0});
        if (fds.empty())
            ::usleep(10'000);
        else
            ::poll(fds.data(), fds.size(), 10);
    }
    return results;
}

ProcessResult run_program_and_wait(const std::string& program, const std::vector<std::string>& args,
                                   const ProcessOptions& options)
{
    return run_programs_and_wait({ProgramRun{program, args}}, options).front();
}

}  // namespace zr45
