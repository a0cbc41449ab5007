// The logbook: adding log files, the lists, exporting and removing sessions.
#include "cli/cli.h"

#include "log/results.h"
#include "logbook/logbook_ops.h"

#include <cstdlib>

namespace zr45::cli {

namespace {

// A session id: a whole number of digits only.
std::optional<int64_t> parse_id(const std::string& word)
{
    // Only digits are allowed, so signs, blanks and empty words are refused. At most 18 digits
    // keeps the value below the int64_t maximum of about 9.22e18, so strtoll cannot overflow.
    // Example: "0042" gives 42, and "-1" gives none.
    if (word.empty() || word.size() > 18 || word.find_first_not_of("0123456789") != std::string::npos)
        return std::nullopt;
    return std::strtoll(word.c_str(), nullptr, 10);
}

std::string check_ids(const std::string& action, const std::vector<std::string>& words, size_t first, size_t last)
{
    // Checks words[first, last), clipped to the size of words, and reports the first one that is
    // not an ID.
    for (size_t i = first; i < last && i < words.size(); ++i)
        if (!parse_id(words[i]))
            return action + ": not a session ID: " + words[i];
    return {};
}

// logbook-bests takes --top N as results does.
ResultsWords list_words(const std::string& action) { return {false, action == "logbook-bests", false}; }

std::string check_list(const std::string& action, const std::vector<std::string>& args)
{
    // parse_unit_csv collects words that are not options as files, and the lists take none.
    // Example: "logbook x" gives "logbook takes no file: x".
    const ResultsArgs r = parse_unit_csv(action, args, list_words(action));
    if (r.error.empty() && !r.files.empty())
        return action + " takes no file: " + r.files.front();
    return r.error;
}

int run_list(CliSession& s, const std::vector<std::string>& args, bool bests)
{
    const std::string action = bests ? "logbook-bests" : "logbook";
    const ResultsArgs r = parse_unit_csv(action, args, list_words(action));
    // Without --unit, the unit comes from results_unit(s).
    const SpeedUnit unit = r.unit.value_or(results_unit(s));
    // The same parse gives the csv flag and, for bests, the --top value; both lists read the
    // session's logbook.
    return bests ? print_logbook_bests(s, s.logbook, unit, r.options.csv, r.options.top)
                 : print_logbook(s, s.logbook, unit, r.options.csv);
}

const Registrar add_action({"logbook-add", "FILE ...",
                            "add the sessions of track files (the device's log, GPX, NMEA, FIT) to the logbook (a line per session: added, already "
                            "kept, updated, or too short, not kept)",
                            80, false,
                            [](const std::vector<std::string>& args) {
                                // Any number of words, at least one, is accepted here;
                                // add_to_logbook deals with each file.
                                return args.empty() ? std::string("logbook-add: FILE is missing") : std::string();
                            },
                            [](CliSession& s, const std::vector<std::string>& args) {
                                return add_to_logbook(s, s.logbook, args);
                            }});

const Registrar list_action({"logbook", "[--unit kmh|mph|kts] [--csv]",
                             "list the logbook's sessions, newest first, with their results", 81, false,
                             [](const std::vector<std::string>& args) { return check_list("logbook", args); },
                             [](CliSession& s, const std::vector<std::string>& args) {
                                 return run_list(s, args, false);
                             }});

const Registrar bests_action({"logbook-bests", "[--unit kmh|mph|kts] [--csv] [--top N]",
                              "the personal best of each result, and the session it comes from; --top N: the N "
                              "fastest sessions (1-99) of each result, ranked",
                              82, false,
                              [](const std::vector<std::string>& args) { return check_list("logbook-bests", args); },
                              [](CliSession& s, const std::vector<std::string>& args) {
                                  return run_list(s, args, true);
                              }});

const Registrar export_action({"logbook-export", "ID FILE", "write a kept session as a log file, or as GPX 1.1 when FILE ends in .gpx", 83, false,
                               [](const std::vector<std::string>& args) {
                                   if (args.size() != 2)
                                       return std::string("logbook-export takes ID FILE");
                                   // Only the first word must be an ID. The second is the file
                                   // name and is not checked here.
                                   return check_ids("logbook-export", args, 0, 1);
                               },
                               [](CliSession& s, const std::vector<std::string>& args) {
                                   // The ID parse is dereferenced directly, since the checker
                                   // refuses the arguments when args[0] is not an ID.
                                   // Overwrite::Ask is passed for the export.
                                   return export_logbook_session(s, s.logbook, *parse_id(args[0]), args[1],
                                                                 Overwrite::Ask);
                               }});

const Registrar remove_action({"logbook-remove", "ID ...", "remove kept sessions (none when an ID is not kept)", 84,
                               false,
                               [](const std::vector<std::string>& args) {
                                   if (args.empty())
                                       return std::string("logbook-remove: ID is missing");
                                   // Every word is checked as an ID, which is what lets the runner
                                   // dereference each parse.
                                   return check_ids("logbook-remove", args, 0, args.size());
                               },
                               [](CliSession& s, const std::vector<std::string>& args) {
                                   // All the IDs are gathered first and handed over in one call.
                                   std::vector<int64_t> ids;
                                   for (const std::string& a : args)
                                       ids.push_back(*parse_id(a));
                                   return remove_logbook_sessions(s, s.logbook, ids);
                               }});

}  // namespace

}  // namespace zr45::cli
