// The device content actions: the top-speed tables, the user name and the
// serial number.
#include "cli/cli.h"

#include "content/identity_write.h"
#include "content/top_speeds.h"

namespace zr45::cli {

namespace {

// The set-serial arguments once parsed. error is empty when they are acceptable, and number holds
// the last word that is not an option.
struct SerialArgs {
    std::string number;
    bool clear_log = false;
    bool power_off = false;
    std::string error;
};

// N, --clear-log, --power-off in any order. N must be a number the device's
// field holds: the device would refuse anything else, so nothing is sent.
SerialArgs parse_serial(const std::vector<std::string>& args)
{
    SerialArgs a;
    // Counts the words that are not options, so that after the loop both a missing N and a second
    // N can be caught; a.number only keeps the last of them.
    int numbers = 0;
    for (const std::string& w : args) {
        if (w == "--clear-log") {
            a.clear_log = true;
        } else if (w == "--power-off") {
            a.power_off = true;
        } else if (w.compare(0, 2, "--") == 0) {
            // The loop goes on after this, so a later unknown option's text replaces an earlier
            // one.
            a.error = "set-serial: unknown option " + w;
        } else {
            a.number = w;
            ++numbers;
        }
    }
    // The count is checked only when no unknown option was found, so an unknown option is the one
    // reported. Example: "set-serial 5 7" gives numbers = 2 and "more than one N given".
    if (a.error.empty() && numbers != 1)
        a.error = numbers ? "set-serial: more than one N given" : "set-serial: N is missing";
    // The range check works on the word with its blanks removed, but the message quotes the word
    // as it was typed.
    if (a.error.empty() && !parse_serial_number(without_blanks(a.number)).value)
        a.error = "set-serial: N must be a whole number from 0 to " + std::to_string(kSerialNumberMax) + ", not " +
                  a.number;
    return a;
}

// Each Registrar takes the action's name, its argument synopsis, its help text, an order number, a
// flag, a checker and a runner. The checker returns an error text, empty when the arguments are
// acceptable. The runner returns an int status.
const Registrar top10_action({"top10", "", "list the top-ten speed tables and write them to ZR45.SPD", 36, true,
                              [](const auto& args) { return no_arguments("top10", args); },
                              [](CliSession& s, const auto&) { return read_top_speeds(s); }});

const Registrar top10_clear_action({"top10-clear", "", "clear the top-ten speed tables (asks first)", 37, true,
                                    [](const auto& args) { return no_arguments("top10-clear", args); },
                                    [](CliSession& s, const auto&) { return clear_top_speeds(s); }});

const Registrar username_action(
    {"username", "NAME", "write NAME (blanks removed, 1 to 15 characters) as the device's user name", 23, true,
     [](const std::vector<std::string>& args) {
         // The checks run in this order: too many words, then none, then length. A quoted name
         // such as "Jo Ann" arrives as one word, and its blank is removed before its length is
         // judged.
         if (args.size() > 1)
             return std::string("username: NAME must be one word (quote a name with blanks)");
         if (args.empty())
             return std::string("username: NAME is missing");
         if (!user_name_acceptable(without_blanks(args.front())))
             return "username: NAME must have 1 to " + std::to_string(kUserNameWriteMax) +
                    " characters besides blanks, not \"" + args.front() + "\"";
         return std::string();
     },
     [](CliSession& s, const std::vector<std::string>& args) {
         // The name is stored as typed, blanks included, in the session's form, and the write is
         // called after that.
         s.form.Edit_username = args.front();
         return write_user_name(s);
     }});

const Registrar set_serial_action(
    {"set-serial", "N [--clear-log] [--power-off]",
     "write N (0 to 999999999) as the device's serial number; then --clear-log clears the log (asks first), "
     "--power-off switches the device off, whatever became of the write",
     24, true, [](const std::vector<std::string>& args) { return parse_serial(args).error; },
     [](CliSession& s, const std::vector<std::string>& args) {
         // The arguments are parsed a second time here, since the checker hands back only its
         // error text.
         const SerialArgs a = parse_serial(args);
         s.form.MaskEdit_sno = a.number;
         // Both flags are assigned on every run, so a flag set by an earlier action in the same
         // session is cleared when it is not given.
         s.form.CheckBox_auto_log_clear = a.clear_log;
         s.form.CheckBox_auto_poweroff = a.power_off;
         return write_serial_number(s);
     }});

}  // namespace

}  // namespace zr45::cli
