/*
 * Builds the short account of a finished run and makes the early-stop decision that both systems'
 * waits share. early_end checks while_waiting before the clock, so a stop from the caller wins
 * over a bound that has also passed.
 */
#include "host/process.h"

#include <cstring>

namespace zr45 {

std::string ProcessResult::describe() const
{
    switch (outcome) {
    case Outcome::Exited:
        break;
    case Outcome::NotFound:
        return "was not found on the PATH";
    case Outcome::StartFailed:
        return "could not be started (" + std::string(std::strerror(error)) + ")";
    case Outcome::Signalled:
        return "was ended by signal " + std::to_string(exit_status);
    case Outcome::TimedOut:
        // The bound is rounded up to whole seconds: 1500 ms reads as 2 s, 60000 ms as 60 s.
        return "did not finish within " + std::to_string((bound.count() + 999) / 1000) + " s";
    case Outcome::Cancelled:
        return "was stopped";
    case Outcome::StillRunning:
        return "is still running";
    }
    if (exit_status == 0)
        return "succeeded";
    std::string text = "failed (exit status " + std::to_string(exit_status) + ")";
    // With no newline, find returns npos and substr keeps the whole captured error output.
    std::string first_line = error_output.substr(0, error_output.find('\n'));
    if (!first_line.empty() && first_line.back() == '\r')  // a Windows program's line end
        first_line.pop_back();
    if (!first_line.empty())
        text += ": " + first_line;
    return text;
}

std::optional<EarlyEnd> early_end(const ProcessOptions& options, std::chrono::steady_clock::time_point deadline)
{
    if (options.while_waiting && !options.while_waiting())
        return EarlyEnd{ProcessResult::Outcome::Cancelled, true};
    if (std::chrono::steady_clock::now() < deadline)
        return std::nullopt;
    if (options.kill_at_bound)
        return EarlyEnd{ProcessResult::Outcome::TimedOut, true};
    return EarlyEnd{ProcessResult::Outcome::StillRunning, false};
}

}  // namespace zr45
