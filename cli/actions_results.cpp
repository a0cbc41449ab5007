// The speed results of a log file.
#include "cli/cli.h"

#include "log/results.h"

namespace zr45::cli {

ResultsArgs parse_unit_csv(const std::string& action, const std::vector<std::string>& args)
{
    ResultsArgs r;
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        if (a == "--csv") {
            r.csv = true;
        } else if (a == "--unit") {
            r.unit = i + 1 < args.size() ? parse_speed_unit(args[++i]) : std::nullopt;
            if (!r.unit)
                r.error = action + ": --unit takes kmh, mph or kts";
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            r.error = action + ": unknown option " + a;
        } else {
            r.files.push_back(a);
        }
    }
    return r;
}

namespace {

ResultsArgs parse_results(const std::vector<std::string>& args)
{
    ResultsArgs r = parse_unit_csv("results", args);
    if (r.error.empty() && r.files.size() != 1)
        r.error = r.files.empty() ? "results: FILE is missing" : "results: more than one FILE given";
    return r;
}

int run_results(CliSession& s, const std::vector<std::string>& args)
{
    const ResultsArgs r = parse_results(args);
    // Without --unit, the device's unit when a settings read came before.
    return print_speed_results(s, r.files.front(), r.unit.value_or(results_unit(s)), r.csv);
}

const Registrar results_action({"results", "FILE [--unit kmh|mph|kts] [--csv]",
                                "the speed results of a log file (best 2 s, 10 s, 5 x 10 s, 500 m, nautical mile, "
                                "hour, alpha 500, distance) as aligned text or CSV; the unit is the device's when "
                                "its settings were read, else knots",
                                65, false, [](const std::vector<std::string>& args) { return parse_results(args).error; },
                                run_results});

}  // namespace

}  // namespace zr45::cli
