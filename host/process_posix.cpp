// Running another program on POSIX systems: posix_spawnp with an argument
// list, its standard error read through a pipe while it is waited for.
#include "host/process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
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

// Starts one run; on failure the result says why and nothing runs.
Running start(const ProgramRun& run, const ProcessOptions& options, ProcessResult& result)
{
    Running r;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(run.program.c_str()));
    for (const std::string& a : run.args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int err_pipe[2] = {-1, -1};
    if (options.capture_error_output && ::pipe2(err_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        result.outcome = ProcessResult::Outcome::StartFailed;
        result.error = errno;
        r.done = true;
        return r;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.capture_error_output)
        posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    const int rc = ::posix_spawnp(&r.pid, run.program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (options.capture_error_output)
        ::close(err_pipe[1]);
    if (rc != 0) {
        if (options.capture_error_output)
            ::close(err_pipe[0]);
        result.outcome = rc == ENOENT ? ProcessResult::Outcome::NotFound : ProcessResult::Outcome::StartFailed;
        result.error = rc;
        r.done = true;
        return r;
    }
    r.error_fd = options.capture_error_output ? err_pipe[0] : -1;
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
        const bool cancelled = options.while_waiting && !options.while_waiting();
        const bool at_bound = std::chrono::steady_clock::now() >= deadline;
        if (cancelled || at_bound) {
            for (size_t i = 0; i < runs.size(); ++i) {
                if (running[i].done)
                    continue;
                if (cancelled)
                    stop(running[i], results[i], ProcessResult::Outcome::Cancelled, true);
                else if (options.kill_at_bound)
                    stop(running[i], results[i], ProcessResult::Outcome::TimedOut, true);
                else
                    stop(running[i], results[i], ProcessResult::Outcome::StillRunning, false);
            }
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
