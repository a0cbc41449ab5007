#include "log/gpsbabel.h"

#include "core/session.h"
#include "host/process.h"
#include "log/output_file.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace zr45 {

std::string file_argument(const std::string& name)
{
    return !name.empty() && name[0] == '-' ? "./" + name : name;
}

namespace {

// Runs them all at once, the outputs removed first, with the window alive.
std::vector<ProcessResult> run_all(Session& s, const std::vector<GpsbabelRun>& runs,
                                   std::vector<std::string> GpsbabelRun::*args)
{
    std::vector<ProgramRun> programs;
    for (const GpsbabelRun& run : runs) {
        remove_output(run.output);
        programs.push_back({"gpsbabel", run.*args});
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
    std::vector<ProcessResult> results = run_programs_and_wait(programs, options);
    s.ui().set_progress(0, 0);
    return results;
}

bool refused(const ProcessResult& r) { return r.outcome == ProcessResult::Outcome::Exited && r.exit_status != 0; }

}  // namespace

std::vector<bool> run_gpsbabel(Session& s, const std::vector<GpsbabelRun>& runs)
{
    std::vector<ProcessResult> results = run_all(s, runs, &GpsbabelRun::args);

    std::vector<size_t> again;
    std::vector<GpsbabelRun> unfiltered;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (refused(results[i]) && !runs[i].unfiltered_args.empty()) {
            again.push_back(i);
            unfiltered.push_back(runs[i]);
        }
    }
    if (!again.empty()) {
        const std::vector<ProcessResult> second = run_all(s, unfiltered, &GpsbabelRun::unfiltered_args);
        std::vector<std::string> said;
        for (size_t k = 0; k < again.size(); ++k) {
            results[again[k]] = second[k];
            const std::string& line = unfiltered[k].unfiltered_line;
            if (second[k].succeeded() && !line.empty() && std::find(said.begin(), said.end(), line) == said.end()) {
                s.log_line(line);
                said.push_back(line);
            }
        }
    }

    std::error_code ec;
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
