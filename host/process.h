#pragma once
// Running another program: started from the PATH with an argument list, never
// through a shell, so that no argument (a file name with blanks, quotes, ';' or
// "$(...)") can change what runs. The caller waits for it with a bound and may
// keep its window alive meanwhile.
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

struct ProcessResult {
    enum class Outcome {
        Exited,       // ended by itself; exit_status holds its status
        NotFound,     // no such program on the PATH
        StartFailed,  // found but could not be started; error holds errno
        Signalled,    // ended by a signal; exit_status holds the signal number
        TimedOut,     // still running at the bound: it was killed
        Cancelled,    // the caller stopped waiting: it was killed
        StillRunning, // still running at the bound, left running as asked
    };
    Outcome outcome = Outcome::NotFound;
    int exit_status = 0;
    int error = 0;
    std::string error_output;  // the start of what it wrote to its standard error
    std::chrono::milliseconds bound{0};  // the bound it was given

    bool succeeded() const { return outcome == Outcome::Exited && exit_status == 0; }
    // A short account of a run that did not succeed: "was not found on the
    // PATH", "failed (exit status 1): <first line of its error output>", ...
    std::string describe() const;
};

struct ProcessOptions {
    std::chrono::milliseconds bound{60'000};
    // When the bound passes: kill the program (and report TimedOut), or leave it
    // running (StillRunning), as for a viewer that stays open. A program
    // that is killed at the bound is also ended when its starter ends, even
    // by a kill; one left running is not.
    bool kill_at_bound = true;
    // Called between checks, about every 10 ms; returning false stops waiting
    // and kills the program (Cancelled).
    std::function<bool()> while_waiting;
    // Keep the start of its standard error for describe(); otherwise it goes to
    // the null device (for a program that may outlive the wait).
    bool capture_error_output = true;
};

// Starts `program` (looked up on the PATH unless it holds a '/') with `args`,
// its standard input and output on the null device and its standard error
// captured, and waits for it as the options say.
ProcessResult run_program_and_wait(const std::string& program, const std::vector<std::string>& args,
                                   const ProcessOptions& options);

struct ProgramRun {
    std::string program;
    std::vector<std::string> args;
};
// Starts every run at once and waits for all of them together: the wait is
// that of the slowest. The bound and a stop from while_waiting apply to all
// the runs still going. The results are in the order of the runs.
std::vector<ProcessResult> run_programs_and_wait(const std::vector<ProgramRun>& runs, const ProcessOptions& options);

// For each system's wait: how the runs still going end when the wait stops
// before they do (a stop from while_waiting cancels them; the bound kills them
// or leaves them running), or nothing while the wait goes on. Asks
// while_waiting once.
struct EarlyEnd {
    ProcessResult::Outcome outcome;
    bool kill;
};
std::optional<EarlyEnd> early_end(const ProcessOptions& options, std::chrono::steady_clock::time_point deadline);

}  // namespace zr45
