// The speed results and the turns of a log file.
#include "cli/cli.h"

#include "log/results.h"
#include "service/self_test.h"

#include <cmath>
#include <cstdlib>

namespace zr45::cli {

namespace {

// A decimal number, the whole word; none for anything else.
std::optional<double> decimal_number(const std::string& text)
{
    // Words holding a blank or a tab are refused up front, because strtod skips leading whitespace
    // and would accept " 5".
    if (text.empty() || text.find_first_of(" \t") != std::string::npos)
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // end points at the first character strtod did not use, so "5x" is refused. isfinite refuses
    // "inf", "nan" and values such as "1e999" that overflow to infinity.
    if (*end != '\0' || !std::isfinite(v))
        return std::nullopt;
    return v;
}

// The options that change which records count, with the range each takes.
struct FilterOption {
    // Each option carries its name, the range text used in its error, whether only whole numbers
    // are taken, the inclusive bounds lo and hi, and the function that stores the value in the
    // RecordFilter.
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

}  // namespace

ResultsArgs parse_unit_csv(const std::string& action, const std::vector<std::string>& args, ResultsWords words)
{
    ResultsArgs r;
    // The loop stops at the first error, so the action's first problem is the one reported.
    auto fail = [&](const std::string& text) { r.error = action + ": " + text; };
    for (size_t i = 0; i < args.size() && r.error.empty(); ++i) {
        const std::string& a = args[i];
        // value is the next word, or nullptr at the end. Options that take a value skip it with
        // ++i even when it is missing or bad.
        const std::string* value = i + 1 < args.size() ? &args[i + 1] : nullptr;
        const FilterOption* filter = nullptr;
        // The filter options are recognised only when words.filter is set; otherwise "--max-hdop"
        // falls through to "unknown option".
        for (const FilterOption& f : kFilterOptions)
            if (words.filter && a == f.name)
                filter = &f;
        if (a == "--csv") {
            r.options.csv = true;
        } else if (a == "--unit") {
            // A trailing "--unit" with no word after it leaves unit empty, and the option fails.
            r.unit = value ? parse_speed_unit(*value) : std::nullopt;
            ++i;
            if (!r.unit)
                fail("--unit takes kmh, mph or kts");
        } else if (a == "--session" && words.session) {
            // --session is taken only when words.session allows it; elsewhere it is an unknown
            // option. It must be 1 or more.
            const std::optional<long> n = value ? whole_number(*value) : std::nullopt;
            ++i;
            if (!n || *n < 1)
                fail("--session takes a whole number from 1");
            else
                r.options.session = static_cast<size_t>(*n);
        } else if (a == "--top" && words.top) {
            const std::optional<long> n = value ? whole_number(*value) : std::nullopt;
            ++i;
            // --top must lie within 1..99: "--top 99" is kept, while "--top 100" or "--top 0"
            // fails.
            if (!n || *n < 1 || *n > 99)
                fail("--top takes a whole number from 1 to 99");
            else
                r.options.top = static_cast<size_t>(*n);
        } else if (filter) {
            std::optional<double> v;
            // A whole-number option goes through whole_number, and the others go through
            // decimal_number.
            if (value && filter->whole) {
                if (const std::optional<long> n = whole_number(*value))
                    v = double(*n);
            } else if (value) {
                v = decimal_number(*value);
            }
            ++i;
            // The bounds are inclusive: "--min-sats 32" is accepted, while "--min-sats 33" or
            // "--max-hdop 0.1" fails with the option's range text.
            if (!v || *v < filter->lo || *v > filter->hi)
                fail(std::string(filter->name) + " takes " + filter->takes);
            else
                filter->set(r.options.filter, *v);
        } else if (a.size() > 2 && a.compare(0, 2, "--") == 0) {
            fail("unknown option " + a);
        } else {
            // Every word that is not an option is collected as a file; the caller decides how many
            // it takes.
            r.files.push_back(a);
        }
    }
    return r;
}

namespace {

// The words of `sessions`, `results`, `turns` or `runs`: one FILE.
ResultsArgs parse_file_action(const char* action, const std::vector<std::string>& args, ResultsWords words)
{
    ResultsArgs r = parse_unit_csv(action, args, words);
    auto fail = [&](const std::string& text) { r.error = std::string(action) + ": " + text; };
    // The file count is checked only when the options parsed cleanly. Example: "turns" alone gives
    // "turns: FILE is missing".
    if (r.error.empty() && r.files.size() != 1)
        fail(r.files.empty() ? "FILE is missing" : "more than one FILE given");
    return r;
}

using Print = int (*)(Session&, const std::string&, const ResultsOptions&);

// An action on one file that prints a table for it.
Action file_action(const char* name, const std::string& arguments, const std::string& help, int order,
                   ResultsWords words, Print print)
{
    // Both closures capture name, words and print by value. The runner parses again, since the
    // checker keeps only the error text, and passes false as the Action's flag.
    return {name, arguments, help, order, false,
            [name, words](const std::vector<std::string>& args) { return parse_file_action(name, args, words).error; },
            [name, words, print](CliSession& s, const std::vector<std::string>& args) {
                const ResultsArgs r = parse_file_action(name, args, words);
                ResultsOptions options = r.options;
                // Without --unit, the device's unit when a settings read came before.
                options.unit = r.unit.value_or(results_unit(s));
                // The checker refuses any argument list without exactly one file, so front() is
                // the file.
                return print(s, r.files.front(), options);
            }};
}

// These texts are appended to the synopsis and to the help of results, turns and runs, which are
// the actions that accept the filter options.
const char* const kFilterArguments = " [--max-hdop X] [--min-sats N] [--max-accel A] [--max-speed S]";
const char* const kFilterHelp =
    "; records count with HDOP at most X (5), at least N satellites (5), and no speed spike: a speed more than A "
    "m/s^2 (5) times the time to each usable neighbour away from both, or above S m/s (50)";
const char* const kSessionHelp =
    "; --session N: the N-th session (from 1) of the file alone, else each session in turn (a line \"Session N of "
    "M: START to END UTC\" before each table; in CSV a Session column)";
// Filters and --session are accepted, but not --top. The fields are read as filter, top and
// session in that order, matching their use in parse_unit_csv.
constexpr ResultsWords kSessionResults{true, false, true};

// The {} words turn off the filters, --session and --top, so sessions takes only --unit and --csv.
const Registrar sessions_action(file_action(
    "sessions", "FILE [--unit kmh|mph|kts] [--csv]",
    "the sessions of a track file (the device's log, GPX, NMEA or FIT; cut where more than an hour passes between two records), one row each: number, "
    "start and end (UTC), records, duration, distance and best 10 s",
    64, {}, print_sessions));

// Results is the only file action that accepts --top alongside the filters and --session.
const Registrar results_action(file_action(
    "results", std::string("FILE [--unit kmh|mph|kts] [--csv] [--top N] [--session N]") + kFilterArguments,
    std::string("the speed results of a track file (the device's log, GPX, NMEA or FIT: best 2 s, 10 s, 5 x 10 s, 500 m, nautical mile, hour, alpha 500, "
                "distance) as aligned text or CSV, then the records left out for each reason; --top N: the N best "
                "(1-99) of 2 s, 10 s, 500 m, nautical mile and alpha 500 that do not overlap, ranked; the unit is "
                "the device's when its settings were read, else knots") +
        kSessionHelp + kFilterHelp,
    65, {true, true, true}, print_speed_results));

const Registrar turns_action(file_action(
    "turns", std::string("FILE [--unit kmh|mph|kts] [--csv] [--session N]") + kFilterArguments,
    std::string("the turns (gybes and tacks) of a track file, one row each: time, entry, minimum and exit speed, the "
                "share kept, the alpha 500 through it; then the records left out for each reason") +
        kSessionHelp + kFilterHelp,
    66, kSessionResults, print_turns));

const Registrar runs_action(file_action(
    "runs", std::string("FILE [--unit kmh|mph|kts] [--csv] [--session N]") + kFilterArguments,
    std::string("the runs of a track file (the reaches between turns and stops that stay above 5 knots for 10 s or "
                "more), one row each: time, duration (s), distance (m), best 2 s and average speed") +
        kSessionHelp + kFilterHelp,
    67, kSessionResults, print_runs));

}  // namespace

}  // namespace zr45::cli
