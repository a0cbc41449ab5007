// The speed results and the turns of a log file.
#include "cli/cli.h"

#include "log/results.h"
#include "service/self_test.h"

#include <cmath>
#include <cstdlib>

namespace zr45::cli {

namespace {

struct ResultsArgs {
    std::vector<std::string> files;
    std::optional<SpeedUnit> unit;
    ResultsOptions options;
    std::string error;
};

// A decimal number, the whole word; none for anything else.
std::optional<double> decimal_number(const std::string& text)
{
    if (text.empty() || text.find_first_of(" \t") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The options that change which records count, with the range each takes.
struct FilterOption {
    const char* name;
    const char* takes;
    bool whole;
    double lo, hi;
    void (*set)(RecordFilter&, double);
};
const FilterOption kFilterOptions[] = {
    {"--max-hdop", "a number from 0.2 to 51", false, 0.2, 51,
     [](RecordFilter& f, double v) { f.max_hdop = v; }},
    {"--min-sats", "a whole number from 1 to 32", true, 1, 32,
     [](RecordFilter& f, double v) { f.min_satellites = static_cast<int>(v); }},
    {"--max-accel", "a number of m/s^2 from 0.1 to 100", false, 0.1, 100,
     [](RecordFilter& f, double v) { f.max_accel = v; }},
    {"--max-speed", "a number of m/s from 1 to 655", false, 1, 655,
     [](RecordFilter& f, double v) { f.max_speed = v; }},
};

// The words of `results` (with_top) or `turns`.
ResultsArgs parse_results(const char* action, const std::vector<std::string>& args, bool with_top)
{
    ResultsArgs r;
    auto fail = [&](const std::string& text) { r.error = std::string(action) + ": " + text; };
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        const FilterOption* filter = nullptr;
        for (const FilterOption& f : kFilterOptions)
            if (a == f.name)
                filter = &f;
        if (a == "--csv") {
            r.options.csv = true;
        } else if (a == "--unit") {
            r.unit = value ? parse_speed_unit(*value) : std::nullopt;
            ++i;
            if (!r.unit)
                fail("--unit takes kmh, mph or kts");
        } else if (a == "--top" && with_top) {
            const std::optional<long> n = value ? whole_number(*value) : std::nullopt;
            ++i;
            if (!n || *n < 1 || *n > 99)
                fail("--top takes a whole number from 1 to 99");
            else
                r.options.top = static_cast<size_t>(*n);
        } else if (filter) {
            std::optional<double> v;
            if (value && filter->whole) {
                if (const std::optional<long> n = whole_number(*value))
                    v = double(*n);
            } else if (value) {
                v = decimal_number(*value);
            }
            ++i;
            if (!v || *v < filter->lo || *v > filter->hi)
                fail(std::string(filter->name) + " takes " + filter->takes);
            else
                filter->set(r.options.filter, *v);
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            fail("unknown option " + a);
        } else {
            r.files.push_back(a);
        }
    }
    if (r.error.empty() && r.files.size() != 1)
        fail(r.files.empty() ? "FILE is missing" : "more than one FILE given");
    return r;
}

using Print = int (*)(Session&, const std::string&, const ResultsOptions&);

int run(CliSession& s, const ResultsArgs& r, Print print)
{
    ResultsOptions options = r.options;
    // Without --unit, the device's unit when a settings read came before.
    options.unit = r.unit.value_or(results_unit(s));
    return print(s, r.files.front(), options);
}

const char* const kFilterArguments = "[--max-hdop X] [--min-sats N] [--max-accel A] [--max-speed S]";
const char* const kFilterHelp =
    "; records count with HDOP at most X (5), at least N satellites (5), and no speed spike: a speed more than A "
    "m/s^2 (5) times the time to each usable neighbour away from both, or above S m/s (50)";

const Registrar results_action(
    {"results", std::string("FILE [--unit kmh|mph|kts] [--csv] [--top N] ") + kFilterArguments,
     std::string("the speed results of a log file (best 2 s, 10 s, 5 x 10 s, 500 m, nautical mile, hour, alpha 500, "
                 "distance) as aligned text or CSV, then the records left out for each reason; --top N: the N best "
                 "(1-99) of 2 s, 10 s, 500 m, nautical mile and alpha 500 that do not overlap, ranked; the unit is "
                 "the device's when its settings were read, else knots") +
         kFilterHelp,
     65, false, [](const std::vector<std::string>& args) { return parse_results("results", args, true).error; },
     [](CliSession& s, const std::vector<std::string>& args) {
         return run(s, parse_results("results", args, true), print_speed_results);
     }});

const Registrar turns_action(
    {"turns", std::string("FILE [--unit kmh|mph|kts] [--csv] ") + kFilterArguments,
     std::string("the turns (gybes and tacks) of a log file, one row each: time, entry, minimum and exit speed, the "
                 "share kept, the alpha 500 through it; then the records left out for each reason") +
         kFilterHelp,
     66, false, [](const std::vector<std::string>& args) { return parse_results("turns", args, false).error; },
     [](CliSession& s, const std::vector<std::string>& args) {
         return run(s, parse_results("turns", args, false), print_turns);
     }});

}  // namespace

}  // namespace zr45::cli
