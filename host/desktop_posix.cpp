#include "host/desktop.h"

#include "host/process.h"

namespace zr45 {

// The desktop's handler through xdg-open, given the target as an argument
// (never through a shell). A handler that is still running after a few
// seconds is the viewer itself: the file was opened.
bool open_with_desktop(const std::string& target)
{
    ProcessOptions options;
    options.bound = std::chrono::seconds(10);
    options.kill_at_bound = false;
    options.capture_error_output = false;
    const ProcessResult r = run_program_and_wait("xdg-open", {target}, options);
    return r.succeeded() || r.outcome == ProcessResult::Outcome::StillRunning;
}

}  // namespace zr45
