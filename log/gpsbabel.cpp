/*
 * Runs GPSBabel once per requested output, all at the same time. Any run that exited with a
 * failure status while using a track filter is run again without the filter, and each output that
 * succeeded is then put in place. Each run writes to the named temporary of its own ReplacingFile,
 * so commit() decides whether the output replaces what stood at its name. files stays parallel to
 * runs, while started maps the position of each program, and so of each result, back to its run.
 */
#include "log/gpsbabel.h"

#include "core/session.h"
#include "host/process.h"
#include "log/output_file.h"

#include <algorithm>
#include <memory>

namespace zr45 {

std::string file_argument(const std::string& name)
{
    // Example: "-track.nmea" becomes "./-track.nmea". An empty name is passed unchanged.
    return !name.empty() && name[0] == '-' ? "./" + name : name;
}

namespace {

// The arguments of a run that writes to `temporary`, with its filter or without.
std::vector<std::string> arguments(const GpsbabelRun& run, const std::string& temporary, bool filtered)
{
    std::vector<std::string> args = run.input;
    // A filter goes between the input and output arguments. An empty filter adds nothing even when
    // filtered is true.
    if (filtered && !run.filter.empty())
        args.insert(args.end(), {"-x", run.filter});
    args.insert(args.end(), {"-o", run.format, "-F", file_argument(temporary)});
    return args;
}

// Runs them all at once with the window alive.
std::vector<ProcessResult> run_all(Session& s, const std::vector<ProgramRun>& programs)
{
    // The progress bar goes round while GPSBabel works: there is no telling
    // how far it is.
    constexpr long kRound = 50;
    long tick = 0;
    ProcessOptions options;
    options.bound = kGpsbabelBound;
    options.while_waiting = [&s, &tick] {
        // The bar moves one step every four callbacks and wraps after 200: ticks 1 to 3 show 1,
        // tick 4 shows 2, tick 199 shows 50 and tick 200 shows 1 again.
        s.ui().set_progress(++tick / 4 % kRound + 1, kRound);
        pump_messages(s.device.channel);
        // Returning false once the wait is cancelled ends the running programs.
        return !wait_cancelled(s.device.channel);
    };
    std::vector<ProcessResult> results = run_programs_and_wait(programs, options);
    s.ui().set_progress(0, 0);
    return results;
}

// Only a normal exit with a nonzero status counts as a refusal. Any other outcome is not retried.
bool refused(const ProcessResult& r) { return r.outcome == ProcessResult::Outcome::Exited && r.exit_status != 0; }

}  // namespace

std::vector<bool> run_gpsbabel(Session& s, const std::vector<GpsbabelRun>& runs)
{
    std::vector<std::unique_ptr<ReplacingFile>> files;
    std::vector<size_t> started;
    std::vector<ProgramRun> programs;
    for (size_t i = 0; i < runs.size(); ++i) {
        // A file is pushed even when it failed to open, so files[i] always matches runs[i].
        files.push_back(std::make_unique<ReplacingFile>(runs[i].output, ReplacingFile::Temporary::Named));
        if (!files[i]->is_open()) {
            s.log_line(not_created_line(runs[i].output, *files[i]));
            continue;
        }
        started.push_back(i);
        programs.push_back({"gpsbabel", arguments(runs[i], files[i]->temporary_path(), true)});
    }
    std::vector<ProcessResult> results = run_all(s, programs);

    std::vector<size_t> again;
    programs.clear();
    for (size_t k = 0; k < started.size(); ++k) {
        const GpsbabelRun& run = runs[started[k]];
        // k indexes results and started alike, so again holds result positions, not run indices.
        if (refused(results[k]) && !run.filter.empty()) {
            again.push_back(k);
            programs.push_back({"gpsbabel", arguments(run, files[started[k]]->temporary_path(), false)});
        }
    }
    if (!again.empty()) {
        const std::vector<ProcessResult> second = run_all(s, programs);
        std::vector<std::string> said;
        for (size_t j = 0; j < again.size(); ++j) {
            results[again[j]] = second[j];
            const std::string& line = runs[started[again[j]]].unfiltered_line;
            // A line is logged only after its rerun succeeded. said keeps two runs that share one
            // unfiltered_line from logging it twice.
            if (second[j].succeeded() && !line.empty() && std::find(said.begin(), said.end(), line) == said.end()) {
                s.log_line(line);
                said.push_back(line);
            }
        }
    }

    std::vector<bool> made(runs.size(), false);
    for (size_t k = 0; k < started.size(); ++k) {
        const GpsbabelRun& run = runs[started[k]];
        ReplacingFile& file = *files[started[k]];
        if (!results[k].succeeded())
            s.log_line(run.output + " not made: gpsbabel " + results[k].describe());
        else if (path_kind(file.temporary_path()) != PathKind::File)
            s.log_line(run.output + " not made: gpsbabel wrote no file");
        else if (!file.commit())
            s.log_line(not_written_line(run.output, file.error()));
        else {
            made[started[k]] = true;
            if (!run.made_line.empty())
                s.print_line(run.made_line);
        }
    }
    return made;
}

}  // namespace zr45
