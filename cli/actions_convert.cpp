// The log conversion action.
#include "cli/cli.h"

#include "core/form_state.h"
#include "log/convert.h"

#include <array>
#include <string_view>

namespace zr45::cli {

namespace {

// The boxes that `convert` options check.
struct ConvertBox {
    // The option word and a pointer to the bool member of FormState that it sets. One table
    // therefore serves both the checker and the runner.
    std::string_view option;
    bool FormState::*box;
};
const std::array<ConvertBox, 6> kConvertBoxes = {{
    {"--gpx", &FormState::CheckBox_GPX},
    {"--kml", &FormState::CheckBox_KML},
    {"--plt", &FormState::CheckBox_PLT},
    {"--csv", &FormState::CheckBox_CSV},
    {"--earth", &FormState::CheckBox_Google_Earth_View},
    {"--split", &FormState::CheckBox_split_sbp},
}};

// A linear search of the six entries; nullptr means the word is not one of convert's options.
const ConvertBox* find_box(const std::string& word)
{
    for (const ConvertBox& b : kConvertBoxes)
        if (word == b.option)
            return &b;
    return nullptr;
}

std::string check_convert(const std::vector<std::string>& args)
{
    int files = 0;
    for (const std::string& a : args) {
        if (find_box(a))
            continue;
        // Only a word longer than two characters that starts with "--" is an option, so "--" alone
        // or "-x" counts as a FILE.
        if (a.size() > 2 && a.compare(0, 2, "--") == 0)
            return "convert: unknown option " + a;
        ++files;
    }
    // Example: "convert a.sbp b.sbp" counts two files and is refused with "more than one FILE
    // given".
    if (files != 1)
        return files == 0 ? "convert: FILE is missing" : "convert: more than one FILE given";
    return {};
}

int run_convert(CliSession& s, const std::vector<std::string>& args)
{
    FormState& f = s.form;
    // With no output box named, the window's defaults: "*.GPX" only.
    f.CheckBox_GPX = true;
    // Every box is assigned before the arguments are applied, so boxes set by an earlier action in
    // the session do not carry over.
    f.CheckBox_KML = f.CheckBox_PLT = f.CheckBox_CSV = f.CheckBox_Google_Earth_View = false;
    f.CheckBox_split_sbp = false;
    // The first format option clears the default GPX once. --split is not a format, so "convert x
    // --split" keeps GPX. "convert x --kml --gpx" clears GPX at --kml and sets it again at --gpx.
    bool output_named = false;
    for (const std::string& a : args) {
        if (const ConvertBox* b = find_box(a)) {
            if (b->box != &FormState::CheckBox_split_sbp && !output_named) {
                f.CheckBox_GPX = false;
                output_named = true;
            }
            f.*(b->box) = true;
        } else {
            // The checker accepts exactly one word that is not an option, and that word is the
            // file.
            f.Edit_Filename = a;
        }
    }
    return convert_log(s);
}

const Registrar convert_action({"convert", "FILE [--gpx] [--kml] [--plt] [--csv] [--earth] [--split]",
                                "convert the log file FILE to NMEA and to the formats named: GPX and KML "
                                "(through GPSBabel), OziExplorer PLT, CSV (none named: GPX); --earth makes the KML "
                                "and opens it; --split instead cuts FILE at gaps of over an hour into NAME_X000.SBP, "
                                "NAME_X001.SBP, ... (NAME: FILE without its extension)",
                                60, false, check_convert, run_convert});

}  // namespace

}  // namespace zr45::cli
