// zr45sim's manual page, made from its option table when the package is
// built, so that every option the simulator takes is in it.
#include "sim/options.h"

#include "model/roff.h"
#include "model/version.h"

namespace zr45::sim {

// Builds the page as one roff string: header, name, synopsis and description, then a tagged
// paragraph for each entry of sim_options() in table order, then exit status, examples and
// see-also. All free text goes through roff_text, while macros and font escapes such as \fB and
// \fR are written directly.
std::string manual_page()
{
    std::string m;
    m += ".TH ZR45SIM 1 \"\" \"zr45sim " + roff_text(program_version()) + "\" \"User Commands\"\n";
    m += ".SH NAME\nzr45sim \\- a simulated ZR45 GPS speed logger on a pseudo\\-terminal\n";
    m += ".SH SYNOPSIS\n.B zr45sim\n[\\fIOPTIONS\\fR]\n";
    m += ".SH DESCRIPTION\n" +
         roff_text("zr45sim serves a simulated ZR45 on a pseudo-terminal: it prints the port's path as its first "
                   "line, then answers the requests of zr45 or zr45util on it until it is ended (SIGTERM, SIGINT). "
                   "It holds a generated speed-sailing session in its log, and tracks, settings and points of interest. "
                   "Its options choose who the device is, what it holds, and which faults it and its link have.\n");
    m += ".SH OPTIONS\n";
    for (const SimOption& o : sim_options()) {
        m += ".TP\n\\fB" + roff_text(o.name) + "\\fR";
        // An option that takes no value shows only its bold name. One that does adds its
        // placeholder in italics, and option_text puts the default in parentheses when the table
        // has one.
        if (!o.value.empty())
            m += " \\fI" + roff_text(o.value) + "\\fR";
        m += "\n" + roff_text(option_text(o)) + "\n";
    }
    // These statuses match main: 0 after serving or printing, 1 when the pseudo-terminal or the
    // final track dump fails, and 2 when apply_options reports an error.
    m += ".SH EXIT STATUS\n.TP\n0\n" + roff_text("Ended by SIGTERM or SIGINT; or --help, --version.\n") +
         ".TP\n1\n" +
         roff_text("The pseudo-terminal could not be made, or the track area could not be written at the end.\n") +
         ".TP\n2\n" +
         roff_text("An unknown option, an option without its value or with a wrong one, or a file named by an "
                   "option that could not be written at start.\n");
    m += ".SH EXAMPLES\n.nf\n" +
         roff_text("zr45sim --points 4500 &\n"
                   "zr45 --port /dev/pts/3 show-identity show-settings\n") +
         ".fi\n" +
         roff_text("(with the port path that zr45sim printed). --firmware V1.2 answers like older firmware, "
                   "without the extended settings.\n");
    m += ".SH SEE ALSO\n.BR zr45 (1),\n.BR zr45util (1)\n";
    return m;
}

}  // namespace zr45::sim
