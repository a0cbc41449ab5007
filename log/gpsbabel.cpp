#include "log/gpsbabel.h"

#include "core/session.h"
#include "core/process.h"

#include <filesystem>
#include <system_error>

namespace zr45 {

std::string file_argument(const std::string& name)
{
    return !name.empty() && name[0] == '-' ? "./" + name : name;
}

std::vector<bool> run_gpsbabel(Session& s, const std::vector<GpsbabelRun>& runs)
{
    std::error_code ec;
    std::vector<ProgramRun> programs;
    for (const GpsbabelRun& run : runs) {
        std::filesystem::remove(run.output, ec);
        programs.push_back({"gpsbabel", run.args});
    }

    // The progress bar goes round while GPSBabel works: there is no telling
    // how far it is.
    constexpr long kRound = 50;
    long tick = 0;
    ProcessOptions options;
    options.bound = kGpsbabelBound;
    options.while_waiting = [&s, &tick] {
        s.ui().set_progress(++tick / 4 % kRound + 1, kRound);
        pump_messages(s.device.channel);
        return !s.device.channel.cancel_wait;
    };
    const std::vector<ProcessResult> results = run_programs_and_wait(programs, options);
    s.ui().set_progress(0, 0);

    std::vector<bool> made;
    for (size_t i = 0; i < runs.size(); ++i) {
        const std::string& output = runs[i].output;
        if (!results[i].succeeded())
            s.log_line(output + " not made: gpsbabel " + results[i].describe());
        else if (!std::filesystem::is_regular_file(output, ec))
            s.log_line(output + " not made: gpsbabel wrote no file");
        else if (!runs[i].made_line.empty())
            s.log_line(runs[i].made_line);
        made.push_back(results[i].succeeded() && std::filesystem::is_regular_file(output, ec));
    }
    return made;
}

}  // namespace zr45
