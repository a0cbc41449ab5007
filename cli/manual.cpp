// The manual page and the bash completion of zr45, made from the action
// table and the global options at build time, so that an action added to the
// table is documented and completed without anyone editing them.
#include "cli/cli.h"

#include "model/roff.h"
#include "model/version.h"

#include <set>
#include <sstream>

namespace zr45::cli {

namespace {

// Splits on runs of whitespace, so leading, trailing and repeated blanks give no empty words, and
// every returned word has at least one character.
std::vector<std::string> words_of(const std::string& text)
{
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;)
        words.push_back(w);
    return words;
}

// "[--unit" -> "--unit", "kmh|mph|kts]" -> "kmh|mph|kts".
std::string bare(const std::string& word)
{
    // Strips leading '[' and trailing ']' and '.', so "[FILE...]" gives "FILE"; a word made only
    // of those characters, such as "[]" or "...", gives an empty string.
    const auto b = word.find_first_not_of("[");
    const auto e = word.find_last_not_of("].");
    return b == std::string::npos || e == std::string::npos || e < b ? std::string() : word.substr(b, e - b + 1);
}

// What an action's arguments offer to complete: its options, the fixed
// values of those that take one, and whether it names files.
struct ArgumentShape {
    // Each bare word of the argument text that begins with "--", in the order written, repeats
    // included.
    std::vector<std::string> options;
    std::vector<std::pair<std::string, std::string>> choices;  // option, "a b c"
    // Set when any word of the arguments contains FILE, which makes the completion offer file
    // names for the action.
    bool files = false;
};

// Reads the action's argument synopsis word by word. An option whose bracket stays open takes the
// next word as its value, and that value counts as a fixed choice only when it holds a '|'. So
// "[--unit kmh|mph|kts]" yields option "--unit" with choices "kmh mph kts".
ArgumentShape shape_of(const std::string& arguments)
{
    ArgumentShape shape;
    const std::vector<std::string> words = words_of(arguments);
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string w = bare(words[i]);
        if (w.find("FILE") != std::string::npos)
            shape.files = true;
        // rfind at position 0 tests only for a leading "--".
        if (w.rfind("--", 0) != 0)
            continue;
        shape.options.push_back(w);
        // The test uses the raw word: "[--gpx]" closes its bracket and takes no value, while
        // "[--unit" leaves it open. Words from words_of are never empty, so front and back are
        // defined.
        if (i + 1 < words.size() && words[i].front() == '[' && words[i].back() != ']') {
            std::string values = bare(words[i + 1]);
            if (values.find('|') != std::string::npos) {
                // The bars become spaces so the list can go straight into compgen -W.
                for (char& c : values)
                    if (c == '|')
                        c = ' ';
                shape.choices.push_back({w, values});
            }
        }
    }
    return shape;
}

// Joins with single spaces and no trailing one; an empty list gives an empty string.
std::string joined(const std::vector<std::string>& words)
{
    std::string out;
    for (const std::string& w : words)
        out += (out.empty() ? "" : " ") + w;
    return out;
}

}  // namespace

// Builds the page as roff source in the usual section order. Every text from the option and action
// tables and every prose paragraph passes through roff_text, while the macros and the bold, italic
// and roman font escapes are written raw.
std::string manual_page()
{
    std::string m;
    m += ".TH ZR45 1 \"\" \"zr45 " + roff_text(program_version()) + "\" \"User Commands\"\n";
    m += ".SH NAME\nzr45 \\- command line of the ZR45 GPS speed logger utility\n";
    m += ".SH SYNOPSIS\n.B zr45\n[\\fIGLOBAL OPTIONS\\fR] \\fIACTION\\fR [\\fIARGS\\fR] [\\fIACTION\\fR [\\fIARGS\\fR] .\\|.\\|.]\n";
    m += ".SH DESCRIPTION\n" +
         roff_text("zr45 talks to the ZR45 GPS speed logger over its USB serial port, and works on the log files it "
                   "downloads and on the logbook, from the command line and from scripts. zr45util(1) does the "
                   "same in a window.\n") +
         ".PP\n" +
         roff_text("The actions run in the order given, in one process, over one connection. A word that is the name "
                   "of an action starts the next action; every other word belongs to the action before it. Every "
                   "action and its arguments are checked before anything is sent to the device.\n") +
         ".PP\n" +
         roff_text("An action that talks to the device, given while not connected and with --port set, connects "
                   "first. When the actions are done and a connection stands, zr45 disconnects; \"Device "
                   "disconnected.\" is then the last line.\n");
    m += ".SH OPTIONS\n" + roff_text("The global options stand before the first action.\n");
    // One tagged paragraph per global option: the short name and a comma when there is one, the
    // bold long name, an italic value placeholder when the option takes a value, then its
    // description.
    for (const GlobalOption& o : global_options()) {
        m += ".TP\n";
        if (!o.short_name.empty())
            m += "\\fB" + roff_text(o.short_name) + "\\fR, ";
        m += "\\fB" + roff_text(o.long_name) + "\\fR";
        if (!o.value.empty())
            m += " \\fI" + roff_text(o.value) + "\\fR";
        m += "\n" + roff_text(o.description) + "\n";
    }
    m += ".SH ACTIONS\n";
    // Actions appear in the order actions_in_order gives them, the same order the completion
    // script lists them in.
    for (const Action& a : actions_in_order()) {
        m += ".TP\n\\fB" + roff_text(a.name) + "\\fR";
        if (!a.arguments.empty())
            m += " " + roff_text(a.arguments);
        m += "\n" + roff_text(a.description) + "\n";
    }
    m += ".SH OUTPUT\n" +
         roff_text("Standard output carries the message log, a line at a time as the operations write it (not with "
                   "--quiet), and the output of the actions whose job is to print (ports, results, show-settings, "
                   "show-identity and the like). Standard error carries the error and notice texts and the "
                   "questions, each with the answer taken; a progress bar is drawn there only when it is a "
                   "terminal.\n") +
         ".PP\n" +
         roff_text("A port that cannot be opened gets a line that says why: the port does not exist (and which ports "
                   "do), the user may not open it (its group, and how to join it), or another program holds it. A "
                   "port that opened where nothing answered gets a line that says so.\n");
    m += ".SH EXIT STATUS\n.TP\n0\n" + roff_text("Every action completed.\n") + ".TP\n1\n" +
         roff_text("An action reported a failure; the actions after it were not run.\n") + ".TP\n2\n" +
         roff_text("A usage error (unknown action or option, a missing or wrong argument); nothing was sent to the "
                   "device.\n");
    m += ".SH FILES\n.TP\n.I $XDG_DATA_HOME/zr45/logbook.sqlite\n" +
         roff_text("The logbook of kept sessions ($ZR45_LOGBOOK names another; without XDG_DATA_HOME, "
                   "~/.local/share/zr45/logbook.sqlite).\n");
    m += ".SH EXAMPLES\n.nf\n" +
         roff_text("zr45 ports\n"
                   "zr45 --port /dev/ttyACM0 show-identity show-settings\n"
                   "zr45 --port /dev/ttyACM0 settings-update LOGGING=5HZ GMT=+01:00\n"
                   "zr45 -q --port /dev/ttyACM0 show-settings > settings.txt\n"
                   "zr45 --port /dev/ttyACM1 settings-update $(cat settings.txt)\n"
                   "zr45 --port /dev/ttyACM0 download-log ride.sbp\n"
                   "zr45 convert ride.sbp --gpx --kml\n"
                   "zr45 results ride.sbp --unit kmh\n") +
         ".fi\n";
    m += ".SH NOTES\n" +
         roff_text("A serial port belongs to the group dialout on a stock system; a user who is not in it cannot open "
                   "the port. \"sudo usermod -aG dialout $USER\" adds the user, from the next login on.\n");
    m += ".SH SEE ALSO\n.BR zr45util (1),\n.BR zr45sim (1),\n.BR gpsbabel (1)\n";
    return m;
}

// Emits a bash script that defines _zr45 and registers it for zr45. The action names and global
// options are baked in as space-separated word lists at the time the script is generated.
std::string bash_completion()
{
    std::vector<std::string> names, globals;
    for (const Action& a : actions_in_order())
        names.push_back(a.name);
    for (const GlobalOption& o : global_options()) {
        if (!o.short_name.empty())
            globals.push_back(o.short_name);
        globals.push_back(o.long_name);
    }
    // The first case statement completes the value of a global option from the previous word.
    // Every branch returns, so the action logic below runs only when the previous word is not a
    // value-taking global option.
    std::string c =
        "# bash completion for zr45 (made by zr45 --completion)\n"
        "_zr45()\n"
        "{\n"
        "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        "    local actions='" + joined(names) + "'\n"
        "    local globals='" + joined(globals) + "'\n"
        "    case $prev in\n";
    // A global option's value: a port from the port list, a folder, or a file.
    for (const GlobalOption& o : global_options()) {
        if (o.value.empty())
            continue;
        // PORT asks zr45 itself for the port list at completion time, with its errors discarded;
        // DIR completes directories; any other value placeholder completes files.
        const std::string source =
            o.value == "PORT" ? "-W \"$(zr45 ports 2>/dev/null)\"" : o.value == "DIR" ? "-d" : "-f";
        // When the option has a short name, both names share one case pattern joined by '|'.
        c += "    " + (o.short_name.empty() ? "" : o.short_name + "|") + o.long_name + ") COMPREPLY=($(compgen " +
             source + " -- \"$cur\")); return ;;\n";
    }
    // The loop keeps the last action name before the cursor, since actions may follow one another
    // on one line. The spaces around both sides of the match keep a name from matching inside a
    // longer word.
    c += "    esac\n"
         "    local i action=\n"
         "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "        [[ \" $actions \" == *\" ${COMP_WORDS[i]} \"* ]] && action=${COMP_WORDS[i]}\n"
         "    done\n"
         "    local options= files=\n"
         "    case $action in\n";
    // Keys of the form action:option; an action that lists the same option twice gets its choice
    // branch only once.
    std::set<std::string> value_options;
    std::string choice_cases;
    for (const Action& a : actions_in_order()) {
        const ArgumentShape shape = shape_of(a.arguments);
        // Actions with neither options nor file arguments get no branch, which leaves options and
        // files empty.
        if (shape.options.empty() && !shape.files)
            continue;
        c += "    " + a.name + ") options='" + joined(shape.options) + "'" + (shape.files ? " files=1" : "") + " ;;\n";
        for (const auto& [option, values] : shape.choices)
            if (value_options.insert(a.name + ":" + option).second)
                choice_cases += "    " + a.name + ":" + option + ") COMPREPLY=($(compgen -W '" + values +
                                "' -- \"$cur\")); return ;;\n";
    }
    c += "    esac\n";
    // Value choices are matched on the action and the previous word together, so one option can
    // offer different choices under different actions. The statement is left out entirely when no
    // action has choices.
    if (!choice_cases.empty())
        c += "    case $action:$prev in\n" + choice_cases + "    esac\n";
    // Before any action, a dash word completes global options and any other word completes action
    // names. After an action, a dash word completes that action's options, and other words
    // complete action names, plus file names when the action takes files.
    c += "    if [[ -z $action ]]; then\n"
         "        if [[ $cur == -* ]]; then\n"
         "            COMPREPLY=($(compgen -W \"$globals\" -- \"$cur\"))\n"
         "        else\n"
         "            COMPREPLY=($(compgen -W \"$actions\" -- \"$cur\"))\n"
         "        fi\n"
         "    elif [[ $cur == -* ]]; then\n"
         "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "    else\n"
         "        COMPREPLY=($(compgen -W \"$actions\" -- \"$cur\"))\n"
         "        [[ -n $files ]] && COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
         "    fi\n"
         "}\n"
         "complete -o filenames -F _zr45 zr45\n";
    return c;
}

}  // namespace zr45::cli
