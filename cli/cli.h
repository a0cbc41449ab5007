#pragma once
// The zr45 command line: actions run in order over one session, through the
// same operations as the window's buttons.
#include "analysis/results_table.h"
#include "core/session.h"
#include "log/results.h"

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zr45::cli {

enum class Answer { Ask, Yes, No };

// Message boxes and questions on standard error, the progress bar there too
// when it is a terminal; the open dialog answers with a file named on the
// command line.
class CliFrontEnd final : public FrontEnd {
public:
    explicit CliFrontEnd(Answer answer);
    void message_box(const std::string& text) override;
    bool ask_yes_no(const std::string& question) override;
    void set_busy(bool) override {}
    void set_progress(long position, long maximum) override;
    // Ends a progress bar's line where it stands, so that the next text
    // starts on a line of its own.
    void close_progress_line();
    std::optional<std::string> choose_open_file(const std::string& filter, const std::string& initial) override;
    bool open_with_desktop(const std::string& target) override;

    std::optional<std::string> next_file;  // the next open dialog's answer

private:
    void clear_progress();

    Answer answer_;
    bool tty_;
    bool drawn_ = false;
};

// The command line's one session, with its front end. The message log and
// the printing operations' lines go to standard output; when quiet, the
// message log is held back (and shown only if the run fails).
struct CliSession : Session {
    CliSession(Answer answer, bool quiet);
    CliFrontEnd front;
    std::string logbook;  // the logbook file's path
    bool quiet;
};

struct Action {
    std::string name;
    std::string arguments;    // for the usage text, e.g. "[--no-header] [FILE]"
    std::string description;
    int order;                // place in the usage text
    bool talks_to_device;     // connects first when --port is given
    // A usage error for these arguments, or empty when they are fine.
    std::function<std::string(const std::vector<std::string>& args)> check;
    // Runs the action; 0 when it completed, 1 when it reported a failure.
    std::function<int(CliSession& s, const std::vector<std::string>& args)> run;
};

// Each group of actions registers itself from its own file.
struct Registrar {
    explicit Registrar(Action action);
};

const std::vector<Action>& actions();
// The actions in the order of the usage text.
std::vector<Action> actions_in_order();

// A global option, for the usage text and the manual page.
struct GlobalOption {
    std::string short_name;  // "-p", or empty
    std::string long_name;   // "--port"
    std::string value;       // "PORT", or empty
    std::string description;
};
const std::vector<GlobalOption>& global_options();

// The manual page (roff, section 1) and the bash completion, made from the
// action table and the global options so that every action is in both.
std::string manual_page();
std::string bash_completion();

// What the words after the program's name ask for, found without doing any of
// it: the global options and the actions to run with their arguments, or the
// outcome when the words alone decide it.
struct Invocation {
    // Set for --help and --version (0, with output_text for standard output)
    // and for a usage error (2, with error_text for standard error).
    std::optional<int> status;
    std::string output_text;
    std::string error_text;
    std::optional<std::string> port;
    std::optional<std::string> dir;
    std::optional<std::string> logbook;
    Answer answer = Answer::No;
    bool quiet = false;
    std::vector<std::pair<const Action*, std::vector<std::string>>> plan;
};
// default_answer is the answer when neither -y nor -n is given.
Invocation parse_command_line(const std::vector<std::string>& words, Answer default_answer);

int run(int argc, char** argv);

// The words of an action that takes [--unit kmh|mph|kts] [--csv] and
// files, and which of the further options it takes: those that change which
// records count, --top N, --session N. error is the usage error, empty when
// the words are fine.
struct ResultsArgs {
    std::vector<std::string> files;
    std::optional<SpeedUnit> unit;
    ResultsOptions options;
    std::string error;
};
struct ResultsWords {
    bool filter = false;
    bool top = false;
    bool session = false;
};
ResultsArgs parse_unit_csv(const std::string& action, const std::vector<std::string>& args, ResultsWords words = {});

// Checks for arguments.
std::string no_arguments(const std::string& action, const std::vector<std::string>& args);

}  // namespace zr45::cli
