/*
 * Runs the zr45 command line. Each actions file adds its actions to a shared list through
 * Registrar. parse_command_line reads the global options up to the first action name, groups the
 * later words into a plan of actions with their arguments, and checks every action's arguments
 * before anything runs. run then carries out the plan over one CliSession, connecting before
 * device actions when a port was given. It stops at the first failure, lost device or interrupt,
 * and disconnects at the end. CliFrontEnd sends boxes, questions and the progress bar to standard
 * error.
 */
#include "cli/cli.h"

#include "connection/connection.h"
#include "connection/port_list.h"
#include "host/desktop.h"
#include "host/interrupt.h"
#include "host/path.h"
#include "host/process.h"
#include "host/terminal.h"
#include "logbook/logbook_ops.h"
#include "model/version.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>

namespace zr45::cli {

namespace {

// A function-local static, so Registrar objects built during other files' static initialisation
// find the list already made, whatever order those files initialise in.
std::vector<Action>& registry()
{
    static std::vector<Action> all;
    return all;
}

std::string usage()
{
    std::string u =
        "usage: zr45 [GLOBAL OPTIONS] ACTION [ARGS] [ACTION [ARGS] ...]\n"
        "\n"
        "Global options:\n";
    for (const GlobalOption& o : global_options()) {
        std::string head = "  " + (o.short_name.empty() ? "    " : o.short_name + ", ") + o.long_name +
                           (o.value.empty() ? "" : " " + o.value);
        // The head is padded to at least 20 columns and always keeps one trailing space. For
        // example, "  -p, --port PORT" is 17 characters and becomes 20; "      --logbook PATH" is
        // 20 and becomes 21.
        head.resize(std::max<size_t>(head.size() + 1, 20), ' ');
        u += head + o.description + "\n";
    }
    u += "\nActions:\n";
    for (const Action& a : actions_in_order()) {
        std::string head = "  " + a.name + (a.arguments.empty() ? "" : " " + a.arguments);
        // Heads shorter than 34 columns are padded to 34; longer ones put the description on the
        // next line, indented 34 columns.
        if (head.size() < 34)
            head.resize(34, ' ');
        else
            head += "\n" + std::string(34, ' ');
        u += head + a.description + "\n";
    }
    return u;
}

// An exact name match; with a duplicate name, the first one registered wins.
const Action* find_action(const std::string& word)
{
    for (const Action& a : registry())
        if (a.name == word)
            return &a;
    return nullptr;
}

Invocation usage_error(const std::string& text)
{
    Invocation inv;
    // Status 2 marks a usage error, as opposed to 1 for an action that failed.
    inv.status = 2;
    inv.error_text = "zr45: " + text + "\nTry 'zr45 --help'.\n";
    return inv;
}

}  // namespace

Registrar::Registrar(Action action) { registry().push_back(std::move(action)); }

const std::vector<Action>& actions() { return registry(); }

std::vector<Action> actions_in_order()
{
    std::vector<Action> sorted = registry();
    // stable_sort keeps registration order among actions that share an order value.
    std::stable_sort(sorted.begin(), sorted.end(), [](const Action& a, const Action& b) { return a.order < b.order; });
    return sorted;
}

const std::vector<GlobalOption>& global_options()
{
    static const std::vector<GlobalOption> all = {
        {"-p", "--port", "PORT", "the serial port (a device path such as /dev/ttyACM0)"},
        {"-y", "--yes", "", "answer Yes to every question"},
        {"-n", "--no", "", "answer No to every question (the answer when standard input is not a terminal)"},
        {"-C", "--dir", "DIR", "take relative file names and write output files there"},
        {"-q", "--quiet", "",
         "hold the message log back: what the printing actions print, the error and notice texts and the "
         "questions still appear; a run that fails prints its whole message log on standard error"},
        {"", "--logbook", "PATH",
         "the logbook file (default $ZR45_LOGBOOK, else $XDG_DATA_HOME/zr45/logbook.sqlite, else "
         "~/.local/share/zr45/logbook.sqlite)"},
        {"-h", "--help", "", "this text"},
        {"", "--version", "", "the program's version"},
    };
    return all;
}

CliFrontEnd::CliFrontEnd(Answer answer) : answer_(answer), tty_(standard_error_is_terminal()) {}

void CliFrontEnd::message_box(const std::string& text)
{
    clear_progress();  // the box's text starts a line of its own
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

bool CliFrontEnd::ask_yes_no(const std::string& question)
{
    clear_progress();
    // Yes and No answer every question without reading input; Ask reads one line, and only a reply
    // starting with y or Y is Yes, so an empty line or end of input is No.
    bool yes = answer_ == Answer::Yes;
    if (answer_ == Answer::Ask) {
        std::fprintf(stderr, "%s [y/N] ", question.c_str());
        std::fflush(stderr);
        std::string reply;
        std::getline(std::cin, reply);
        yes = !reply.empty() && (reply[0] == 'y' || reply[0] == 'Y');
    }
    // The question and its answer are echoed in every mode, so a script's error output records
    // what was decided.
    std::fprintf(stderr, "%s -> %s\n", question.c_str(), yes ? "Yes" : "No");
    std::fflush(stderr);
    return yes;
}

void CliFrontEnd::set_progress(long position, long maximum)
{
    if (!tty_)
        return;
    if (maximum <= 0) {
        clear_progress();
        return;
    }
    const int width = 40;
    // The clamp keeps the bar within bounds. For example, position 30 of maximum 120 gives
    // 30*40/120 = 10 '#' characters and 25%.
    const long p = std::clamp(position, 0L, maximum);
    const int filled = static_cast<int>(p * width / maximum);
    std::fprintf(stderr, "\r[%s%s] %3ld%%", std::string(static_cast<size_t>(filled), '#').c_str(),
                 std::string(static_cast<size_t>(width - filled), ' ').c_str(), p * 100 / maximum);
    std::fflush(stderr);
    drawn_ = true;
}

std::optional<std::string> CliFrontEnd::choose_open_file(const std::string&, const std::string&)
{
    // The queued answer is given once; a second dialog gets nullopt unless next_file is set again.
    auto f = next_file;
    next_file.reset();
    return f;
}

bool CliFrontEnd::open_with_desktop(const std::string& target) { return zr45::open_with_desktop(target); }

void CliFrontEnd::close_progress_line()
{
    if (drawn_) {
        std::fputc('\n', stderr);
        std::fflush(stderr);
        drawn_ = false;
    }
}

void CliFrontEnd::clear_progress()
{
    if (drawn_) {
        // 48 blanks cover the 47-character bar: '\r', '[', 40 cells, "] " and "100%".
        std::fprintf(stderr, "\r%*s\r", 48, "");
        drawn_ = false;
    }
}

CliSession::CliSession(Answer answer, bool quiet) : front(answer), quiet(quiet)
{
    // The session's front end is this object's own member, so it lives exactly as long as the
    // session.
    set_front_end(&front);
    serial_ports = [] { return port_list_items(); };
    on_print = [](const std::string& line) {
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    };
    // When not quiet, each message log line also goes to standard output as it is appended; when
    // quiet, lines stay only in the log for run to replay on failure.
    if (!quiet)
        log.on_append = on_print;
}

std::string no_arguments(const std::string& action, const std::vector<std::string>& args)
{
    // Only the first surplus word is named in the error.
    return args.empty() ? std::string() : action + " takes no arguments: " + args.front();
}

Invocation parse_command_line(const std::vector<std::string>& words, Answer default_answer)
{
    Invocation inv;
    inv.answer = default_answer;
    size_t i = 0;
    // The option loop ends at the first word that names an action, so any option after that word
    // becomes an argument of that action. --help, --version, --man and --completion return at
    // once, even when later words are wrong.
    for (; i < words.size() && !find_action(words[i]); ++i) {
        const std::string& w = words[i];
        if (w == "-h" || w == "--help") {
            inv.status = 0;
            inv.output_text = usage();
            return inv;
        }
        if (w == "--version") {
            inv.status = 0;
            inv.output_text = std::string("zr45 ") + program_version() + "\n";
            return inv;
        }
        // For the package's build: its manual page and completion.
        if (w == "--man" || w == "--completion") {
            inv.status = 0;
            inv.output_text = w == "--man" ? manual_page() : bash_completion();
            return inv;
        }
        if (w == "-y" || w == "--yes") {
            inv.answer = Answer::Yes;
        } else if (w == "-n" || w == "--no") {
            inv.answer = Answer::No;
        } else if (w == "-q" || w == "--quiet") {
            inv.quiet = true;
        } else if ((w == "-p" || w == "--port" || w == "-C" || w == "--dir")) {
            if (i + 1 >= words.size())
                return usage_error(w + " needs a value");
            (w == "-p" || w == "--port" ? inv.port : inv.dir) = words[++i];
        } else if (w == "--logbook") {
            if (i + 1 >= words.size())
                return usage_error(w + " needs a value");
            inv.logbook = words[++i];
        } else {
            return usage_error("unknown option or action: " + w);
        }
    }
    if (i >= words.size())
        return usage_error("no action given");

    // Every action and its arguments are checked before anything is sent.
    for (; i < words.size(); ++i) {
        // The loop above stopped on an action name, so plan is never empty when a non-action word
        // reaches back().
        if (const Action* a = find_action(words[i]))
            inv.plan.push_back({a, {}});
        else
            inv.plan.back().second.push_back(words[i]);
    }
    // Every action's check runs before any action does, so a bad word anywhere stops the whole run
    // with nothing sent.
    for (const auto& [action, args] : inv.plan)
        if (action->check)
            if (std::string err = action->check(args); !err.empty())
                return usage_error(err);
    return inv;
}

int run(int argc, char** argv)
{
    // Without -y or -n, questions are asked only when standard input is a terminal; otherwise the
    // answer is No.
    const Invocation inv = parse_command_line(std::vector<std::string>(argv + 1, argv + argc),
                                              standard_input_is_terminal() ? Answer::Ask : Answer::No);
    if (inv.status) {
        std::fputs(inv.output_text.c_str(), stdout);
        std::fputs(inv.error_text.c_str(), stderr);
        return *inv.status;
    }
    // The directory is changed before the session exists, so relative paths, the logbook included,
    // resolve inside it.
    if (inv.dir) {
        std::error_code ec;
        std::filesystem::current_path(native_path(*inv.dir), ec);
        if (ec) {
            std::fprintf(stderr, "zr45: cannot change to %s\n", inv.dir->c_str());
            return 1;
        }
    }
    CliSession s(inv.answer, inv.quiet);
    if (inv.port)
        s.form.ComboBox_COM = *inv.port;
    // A relative path is taken from the working directory, -C included.
    s.logbook = inv.logbook.value_or(default_logbook_path());

    // An interrupt ends the running step at its next wait; the rest of
    // the run is skipped, and the device is let go as below.
    catch_interrupts();
    s.device.channel.stop_requested = [] { return interrupt_signal() != 0; };

    int status = 0;
    // The plan stops at the first action that fails, or after an interrupt.
    for (size_t k = 0; k < inv.plan.size() && status == 0 && !interrupt_signal(); ++k) {
        const auto& [action, args] = inv.plan[k];
        // A connection is made only for a device action, with --port given and no connection open
        // yet. Without a port the action runs unconnected, and the service actions then report
        // that no port is open.
        if (action->talks_to_device && !s.device.connected && inv.port && toggle_connection(s) != 0)
            status = 1;
        else if (action->run(s, args) != 0)
            status = 1;
        // An unplugged device drops the connection, and nothing after it runs.
        if (drop_lost_connection(s)) {
            status = 1;
            if (k + 1 < inv.plan.size())
                std::fprintf(stderr, "zr45: the device is gone; the actions after %s are not run\n",
                             action->name.c_str());
        }
    }
    if (interrupt_signal()) {
        s.front.close_progress_line();
        // The leave-PC-link request and its answer are awaited as usual.
        s.device.channel.stop_requested = nullptr;
        s.device.channel.cancel_wait = false;
    }
    if (s.device.connected)
        toggle_connection(s);
    // Also one that came during that last disconnect, which it cut short.
    const int interrupted = interrupt_signal();
    // In quiet mode, a failed or interrupted run replays the whole held-back message log on
    // standard error.
    if (inv.quiet && (status != 0 || interrupted))
        for (const std::string& line : s.log.lines())
            std::fprintf(stderr, "%s\n", line.c_str());
    if (interrupted) {
        std::fprintf(stderr, "zr45: interrupted by %s; the run stopped\n", interrupt_name(interrupted).c_str());
        // The shell convention of 128 plus the signal number; for example, signal 2 gives 130.
        return 128 + interrupted;
    }
    return status;
}

}  // namespace zr45::cli
