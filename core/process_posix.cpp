/*
 * Runs a program looked up on the PATH, with no shell, and waits for it. It polls about every 10
 * ms until the program exits, the caller's while_waiting callback returns false, or options.bound
 * has passed. Standard input and output go to /dev/null. Standard error goes either to /dev/null
 * or to a non-blocking pipe that is drained on every pass, keeping at most 2048 bytes.
 * ProcessResult records the outcome, the exit status or signal and the error number, and
 * describe() turns it into a phrase that follows the program's name.
 */
#include "core/process.h"

#include "core/text.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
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
        // EAGAIN only means nothing is waiting yet, so the pipe counts as open; any other read
        // error counts as closed.
        if (n < 0)
            return errno == EAGAIN || errno == EINTR;
        // Once 2048 bytes are kept the room is zero, but reading goes on and the rest is dropped,
        // so the pipe never fills.
        const size_t room = kErrorOutputKept - std::min(kept.size(), kErrorOutputKept);
        kept.append(buf, std::min(room, static_cast<size_t>(n)));
    }
}

void kill_and_reap(pid_t pid)
{
    ::kill(pid, SIGKILL);
    // Reaping after SIGKILL leaves no zombie; the wait is retried when a signal interrupts it.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

}  // namespace

std::string ProcessResult::describe() const
{
    switch (outcome) {
    case Outcome::Exited:
        break;
    case Outcome::NotFound:
        return "was not found on the PATH";
    case Outcome::StartFailed:
        return format("could not be started (%s)", std::strerror(error));
    case Outcome::Signalled:
        return format("was ended by signal %d", exit_status);
    case Outcome::TimedOut:
        // The bound's count, taken as milliseconds, rounded up to whole seconds: 1500 gives 2 s.
        return format("did not finish within %lld s", static_cast<long long>((bound.count() + 999) / 1000));
    case Outcome::Cancelled:
        return "was stopped";
    case Outcome::StillRunning:
        return "is still running";
    }
    if (exit_status == 0)
        return "succeeded";
    std::string text = format("failed (exit status %d)", exit_status);
    // Only the first line of the captured error output is added; with none, the status stands
    // alone.
    const std::string first_line = error_output.substr(0, error_output.find('\n'));
    if (!first_line.empty())
        text += ": " + first_line;
    return text;
}

ProcessResult run_program_and_wait(const std::string& program, const std::vector<std::string>& args,
                                   const ProcessOptions& options)
{
    ProcessResult result;
    result.bound = options.bound;

    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    int err_pipe[2] = {-1, -1};
    if (options.capture_error_output) {
        // O_CLOEXEC keeps both ends out of the child; the copy that dup2 puts on descriptor 2 does
        // not carry the flag, so only that copy survives.
        if (::pipe2(err_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
            result.outcome = ProcessResult::Outcome::StartFailed;
            result.error = errno;
            return result;
        }
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (options.capture_error_output)
        posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const int rc = ::posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must close its write end, or the read end would never report end of file after
    // the child exits.
    if (options.capture_error_output)
        ::close(err_pipe[1]);
    if (rc != 0) {
        if (options.capture_error_output)
            ::close(err_pipe[0]);
        // posix_spawnp returns its error instead of setting errno; ENOENT means the program was
        // not found.
        result.outcome = rc == ENOENT ? ProcessResult::Outcome::NotFound : ProcessResult::Outcome::StartFailed;
        result.error = rc;
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + options.bound;
    bool error_open = options.capture_error_output;
    for (;;) {
        int status = 0;
        // WNOHANG returns 0 while the program runs, so the loop can go on to check for
        // cancellation and the deadline.
        const pid_t done = ::waitpid(pid, &status, WNOHANG);
        // Draining after the wait also picks up what the program wrote just before it ended, since
        // all of it is in the pipe by then.
        if (error_open)
            error_open = drain(err_pipe[0], result.error_output);
        if (done == pid) {
            if (WIFSIGNALED(status)) {
                result.outcome = ProcessResult::Outcome::Signalled;
                result.exit_status = WTERMSIG(status);
            } else {
                result.outcome = ProcessResult::Outcome::Exited;
                result.exit_status = WEXITSTATUS(status);
            }
            break;
        }
        if (options.while_waiting && !options.while_waiting()) {
            kill_and_reap(pid);
            result.outcome = ProcessResult::Outcome::Cancelled;
            break;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (options.kill_at_bound) {
                kill_and_reap(pid);
                result.outcome = ProcessResult::Outcome::TimedOut;
            } else {
                // Without kill_at_bound the program is left running and unreaped.
                result.outcome = ProcessResult::Outcome::StillRunning;
            }
            break;
        }
        // Sleep about 10 ms, waking early when it writes to its standard error.
        if (error_open) {
            pollfd p{err_pipe[0], POLLIN, 0};
            ::poll(&p, 1, 10);
        } else {
            ::usleep(10'000);
        }
    }
    if (options.capture_error_output)
        ::close(err_pipe[0]);
    return result;
}

}  // namespace zr45
