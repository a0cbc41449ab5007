// The points of interest: download, upload and delete of chosen slots.
#include "cli/cli.h"

#include "content/poi.h"

#include <array>

namespace zr45::cli {

namespace {

// "1".."4" -> the slot number, 0 for anything else.
int slot_number(const std::string& word)
{
    return word.size() == 1 && word[0] >= '1' && word[0] < '1' + kPoiSlots ? word[0] - '0' : 0;
}

// A usage error unless every argument is a slot number.
std::string check_slots(const std::string& action, const std::vector<std::string>& args)
{
    for (const std::string& a : args)
        if (!slot_number(a))
            return action + ": expected a slot number 1-4, got " + a;
    return {};
}

// Checks the slots named, the others unchecked; none named: all four checked.
void check_only_slots(FormState& f, const std::vector<std::string>& args)
{
    for (const PoiSlotControls& c : poi_slot_controls)
        f.*c.check = args.empty();
    for (const std::string& a : args)
        f.*poi_slot_controls[static_cast<size_t>(slot_number(a) - 1)].check = true;
}

// N=TEXT: the slot, and the text typed into its edit, which must be a
// position the device takes (or empty, for 0,0).
struct SlotEdit {
    int slot = 0;
    std::string text;
};

std::vector<SlotEdit> parse_slot_edits(const std::vector<std::string>& args, std::string& error)
{
    std::vector<SlotEdit> edits;
    std::array<bool, kPoiSlots> named{};
    for (const std::string& a : args) {
        const auto eq = a.find('=');
        const int n = eq == std::string::npos ? 0 : slot_number(a.substr(0, eq));
        if (!n) {
            error = "poi-upload: expected N=LAT,LON with N 1-4, got " + a;
        } else if (named[static_cast<size_t>(n - 1)]) {
            error = "poi-upload: slot " + std::to_string(n) + " named twice";
        } else if (!position_to_upload(a.substr(eq + 1))) {
            error = "poi-upload: slot " + std::to_string(n) + ": " + a.substr(eq + 1) +
                    " is not LAT,LON in degrees within -90..90 and -180..180";
        } else {
            named[static_cast<size_t>(n - 1)] = true;
            edits.push_back({n, a.substr(eq + 1)});
        }
        if (!error.empty())
            break;
    }
    return edits;
}

const Registrar poi_download_action(
    {"poi-download", "[N ...]", "read points of interest N (1-4; none named: all four) and print them", 60, true,
     [](const std::vector<std::string>& args) { return check_slots("poi-download", args); },
     [](CliSession& s, const std::vector<std::string>& args) {
         check_only_slots(s.form, args);
         return download_pois(s);
     }});

const Registrar poi_upload_action(
    {"poi-upload", "[N=LAT,LON ...]",
     "write POI slot N with LAT,LON in degrees as the download prints them (12.3456789,-98.7654321); "
     "slots not named are left alone; none named: all four slots with 0,0",
     61, true,
     [](const std::vector<std::string>& args) {
         std::string error;
         parse_slot_edits(args, error);
         return error;
     },
     [](CliSession& s, const std::vector<std::string>& args) {
         std::string error;
         const std::vector<SlotEdit> edits = parse_slot_edits(args, error);
         // None named: the window's "Upload" as it starts, all four slots
         // checked with empty edits, which write 0,0.
         for (const PoiSlotControls& c : poi_slot_controls)
             s.form.*c.check = edits.empty();
         for (const SlotEdit& e : edits) {
             const PoiSlotControls& c = poi_slot_controls[static_cast<size_t>(e.slot - 1)];
             s.form.*c.check = true;
             s.form.*c.edit = e.text;
         }
         return upload_pois(s);
     }});

const Registrar poi_delete_action(
    {"poi-delete", "[N ...]", "delete POI slots N (1-4; none named: all four)", 62, true,
     [](const std::vector<std::string>& args) { return check_slots("poi-delete", args); },
     [](CliSession& s, const std::vector<std::string>& args) {
         check_only_slots(s.form, args);
         return delete_pois(s);
     }});

}  // namespace

}  // namespace zr45::cli
