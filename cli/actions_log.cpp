// The position log actions: log information, download, clear, the device's
// header, loading a log file into the table and writing the table as CSV.
#include "cli/cli.h"

#include "connection/identity.h"
#include "core/form_state.h"
#include "log/browse.h"
#include "log/download.h"

namespace zr45::cli {

namespace {

// The same argument-refusing checker as the device actions use, so each action's error text names
// it.
std::function<std::string(const std::vector<std::string>&)> none(const std::string& name)
{
    return [name](const std::vector<std::string>& args) { return no_arguments(name, args); };
}

std::function<std::string(const std::vector<std::string>&)> one_file(const std::string& name)
{
    return [name](const std::vector<std::string>& args) {
        // Example: "load a b" gives "load: more than one FILE given", and "load" alone gives
        // "load: FILE is missing".
        if (args.size() != 1)
            return args.empty() ? name + ": FILE is missing" : name + ": more than one FILE given";
        return std::string();
    };
}

struct DownloadArgs {
    // Defaults: the header is written and the log is not cleared afterwards.
    bool header = true;
    bool auto_clear = false;
    std::vector<std::string> files;
    std::string error;
};

DownloadArgs parse_download(const std::vector<std::string>& args)
{
    DownloadArgs d;
    // Only words longer than two characters that start with "--" are options, so "--" alone is
    // taken as a FILE.
    for (const std::string& a : args) {
        if (a == "--no-header")
            d.header = false;
        else if (a == "--auto-clear")
            d.auto_clear = true;
        else if (a.size() > 2 && a.compare(0, 2, "--") == 0)
            d.error = "download-log: unknown option " + a;
        else
            d.files.push_back(a);
    }
    // This assignment replaces an earlier unknown-option error, so with both problems the file
    // count is the one reported.
    if (d.files.size() > 1)
        d.error = "download-log: more than one FILE given";
    return d;
}

int run_download(CliSession& s, const std::vector<std::string>& args)
{
    const DownloadArgs d = parse_download(args);
    FormState& f = s.form;
    // Both boxes are assigned on every run, so options from an earlier download in the session do
    // not carry over.
    f.CheckBox_sbp_header = d.header;
    f.CheckBox_auto_log_clear_after_download = d.auto_clear;
    // Without FILE, the name the connection proposed.
    if (!d.files.empty())
        f.Edit_Filename = d.files.front();
    else if (f.Edit_Filename.empty())
        f.Edit_Filename = default_log_file_name(s);
    // Any nonzero result of download_log becomes 1.
    return download_log(s) == 0 ? 0 : 1;
}

const Registrar log_info_action({"log-info", "", "read where the device's log lies", 30, true, none("log-info"),
                                 [](CliSession& s, const auto&) {
                                     // A failed read returns 1 before the line is printed.
                                     if (read_log_info(s) != 0)
                                         return 1;
                                     // The line the action is run for, which
                                     // the message log held back.
                                     if (s.quiet)
                                         s.print_line(log_area_line(s.device.log_area));
                                     return 0;
                                 }});

const Registrar download_action(
    {"download-log", "[--no-header] [--auto-clear] [FILE]",
     "download the device's log into FILE (default: the proposed name); --no-header leaves out the 64-byte "
     "header, --auto-clear clears the log after a successful download",
     31, true, [](const std::vector<std::string>& args) { return parse_download(args).error; }, run_download});

const Registrar clear_action({"clear-log", "", "clear the device's log (asks first)", 32, true, none("clear-log"),
                              [](CliSession& s, const auto&) { return ask_and_clear_log(s) == 0 ? 0 : 1; }});

const Registrar header_action({"sbp-header-request", "", "ask the device for its log file header", 33, true,
                               none("sbp-header-request"),
                               [](CliSession& s, const auto&) { return request_sbp_header(s) == 0 ? 0 : 1; }});

const Registrar load_action({"load", "FILE", "read a log file, or another logger's GPX, NMEA or FIT file, into the record table", 34, false, one_file("load"),
                             [](CliSession& s, const std::vector<std::string>& args) {
                                 // The file goes into the session's front state, and open_log_file
                                 // is called after that.
                                 s.front.next_file = args.front();
                                 return open_log_file(s);
                             }});

// Writes whatever record table the session holds at the time, for example one filled by an earlier
// load.
const Registrar csv_action({"csv", "FILE", "write the record table as CSV to FILE", 35, false, one_file("csv"),
                            [](CliSession& s, const std::vector<std::string>& args) { return export_browser_csv(s, args.front()); }});

}  // namespace

}  // namespace zr45::cli
