// Connection and settings actions.
#include "cli/cli.h"

#include "connection/connection.h"
#include "connection/identity.h"
#include "connection/settings.h"
#include "core/session.h"

#include <algorithm>
#include <cstdlib>

namespace zr45::cli {

namespace {

// Turns a box label into one word by replacing each blank with an underscore, so a label such as
// "A B" becomes "A_B".
std::string label_word(const char* label)
{
    std::string w = label;
    std::replace(w.begin(), w.end(), ' ', '_');
    return w;
}

// The words after "label: ", blanks between them.
std::string word_list(const std::string& label, const std::vector<std::string>& words)
{
    // Example: word_list("the boxes", {"A", "B"}) gives "the boxes: A B", and an empty list gives
    // "the boxes:".
    std::string list = label + ":";
    for (const std::string& w : words)
        list += " " + w;
    return list;
}

// The firmware's version as the device gives it, without the blanks around it.
std::string firmware_name(const Session& s)
{
    const std::string& v = s.device.identity.firmware_version;
    const size_t first = v.find_first_not_of(' ');
    // Example: "  1.2 " gives first = 2 and last = 4, hence substr(2, 3) = "1.2". A version that
    // is empty or made only of blanks is returned unchanged.
    return first == std::string::npos ? v : v.substr(first, v.find_last_not_of(' ') - first + 1);
}

// LABEL=ITEM -> the box and the item's index, or an error text.
struct BoxChoice {
    const OptionBox* box = nullptr;
    // -1 stands for no item found, and the error check relies on it.
    int index = -1;
    std::string error;
};

BoxChoice parse_choice(const std::string& arg)
{
    BoxChoice c;
    const auto eq = arg.find('=');
    if (eq == std::string::npos) {
        c.error = "settings-update: expected LABEL=ITEM, got " + arg;
        return c;
    }
    // Only the label goes through setting_word here. The item is kept as typed for find_item or
    // for the "#N" parse.
    const std::string label = setting_word(arg.substr(0, eq));
    const std::string item = arg.substr(eq + 1);
    std::vector<std::string> labels;
    // Every label is collected while searching, so the error text can list all the boxes.
    for (const OptionBox& box : option_boxes()) {
        labels.push_back(label_word(box.label));
        if (labels.back() == label)
            c.box = &box;
    }
    if (!c.box) {
        c.error = "settings-update: no option box " + label + "; " + word_list("the boxes", labels);
        return c;
    }
    const int count = static_cast<int>(c.box->items.size());
    // "#N" picks an item by its zero-based position in the box's list. The rest of the word must
    // be fully consumed by strtol, hold at least one character, and give 0 <= N < count. With 10
    // items, "#9" gives index 9, while "#10", "#" and "#3x" leave -1.
    if (!item.empty() && item[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(item.c_str() + 1, &end, 10);
        if (end && *end == '\0' && item.size() > 1 && n >= 0 && n < count)
            c.index = static_cast<int>(n);
    } else {
        c.index = find_item(*c.box, item);
    }
    if (c.index < 0) {
        // The items are listed through setting_word, the same form that show_settings prints.
        std::vector<std::string> items;
        for (const std::string& i : c.box->items)
            items.push_back(setting_word(i));
        c.error = "settings-update: " + label + " has no item " + item + "; " + word_list("its items", items);
    }
    return c;
}

// The device's settings as settings-update takes them back: the boxes its
// firmware has, each with the item the device holds, written without blanks
// so that each line is one word (a value outside the box's list has no item
// to name and is left out).
int show_settings(Session& s)
{
    // Settings are read only if no read has happened yet. A failed read ends the action with 1
    // before anything is printed.
    if (!s.device.settings_read && read_settings(s) != 0)
        return 1;
    const DeviceSettings& settings = s.device.settings;
    for (const OptionBox& box : option_boxes()) {
        // Boxes the firmware lacks are skipped, so every line printed names a setting the device
        // has.
        if (!firmware_has(box, settings))
            continue;
        const int i = box.to_index(settings);
        // The index is bounds-checked, so a held value outside the box's list prints no line.
        if (i >= 0 && i < static_cast<int>(box.items.size()))
            s.print_line(label_word(box.label) + "=" + setting_word(box.items[static_cast<size_t>(i)]));
    }
    return 0;
}

int show_identity(Session& s)
{
    // Prints the values already held in the session without a new read. The GPS version comes from
    // the form, not from the identity.
    if (!s.device.connected) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    const DeviceIdentity& id = s.device.identity;
    s.print_line("FIRMWARE=" + id.firmware_version);
    s.print_line("GPS_VERSION=" + s.form.Edit_log_data_gps_ver);
    s.print_line("SERIAL_NUMBER=" + std::to_string(id.serial_number));
    s.print_line("USER_NAME=" + id.user_name);
    s.print_line("LOG_POINTS=" + std::to_string(s.device.status.log_points));
    s.print_line("MAX_POINTS=" + std::to_string(max_points(s.device.status)));
    return 0;
}

// A checker that refuses any argument. It captures the name by value, so its error names the
// action.
std::function<std::string(const std::vector<std::string>&)> none(const std::string& name)
{
    return [name](const std::vector<std::string>& args) { return no_arguments(name, args); };
}

const Registrar connect_action({"connect", "", "connect to the device", 10, false, none("connect"),
                                [](CliSession& s, const auto&) { return s.device.connected ? 0 : toggle_connection(s); }});

const Registrar disconnect_action({"disconnect", "", "disconnect from the device", 11, false, none("disconnect"),
                                   [](CliSession& s, const auto&) { return s.device.connected ? toggle_connection(s) : 0; }});

const Registrar settings_action({"settings", "", "read the device settings", 20, true, none("settings"),
                                 [](CliSession& s, const auto&) { return read_settings(s); }});

const Registrar settings_update_action(
    {"settings-update", "LABEL=ITEM ...",
     "write the settings named to the device, each as LABEL=ITEM (an item with or without its blanks, in any "
     "case: SCROLL_SEC=1.5sec) or by the item's number (LOGGING=5HZ, GMT=+05:30, SPEED_AVG=#9); the others keep "
     "the values read on connecting",
     21, true,
     [](const std::vector<std::string>& args) {
         // Each argument is checked in turn, and the first bad one's error is returned.
         for (const auto& a : args)
             if (BoxChoice c = parse_choice(a); !c.error.empty())
                 return c.error;
         return std::string();
     },
     [](CliSession& s, const std::vector<std::string>& args) {
         // A setting the firmware lacks would be dropped by the write: so
         // nothing is written, and the line says which and why.
         if (s.device.settings_read)
             for (const auto& a : args)
                 if (const BoxChoice c = parse_choice(a); !firmware_has(*c.box, s.device.settings)) {
                     s.log_line("settings-update: firmware " + firmware_name(s) + " has no setting " +
                                label_word(c.box->label) + "; nothing written");
                     return 1;
                 }
         // Each argument stores its item index in the form through the box's member pointer, so a
         // box named twice keeps the later value. The write is made once, after all the edits.
         for (const auto& a : args) {
             const BoxChoice c = parse_choice(a);
             s.form.*c.box->index = c.index;
         }
         return write_settings(s);
     }});

const Registrar factory_reset_action({"factory-reset", "", "restore the device's factory settings", 22, true,
                                      none("factory-reset"), [](CliSession& s, const auto&) { return factory_reset(s); }});

const Registrar show_settings_action(
    {"show-settings", "", "print the device's settings, one LABEL=ITEM line each, ITEM without blanks, as settings-update takes them", 24,
     true, none("show-settings"), [](CliSession& s, const auto&) { return show_settings(s); }});

const Registrar show_identity_action(
    {"show-identity", "",
     "print the device's firmware, GPS version, serial number, user name, log points and maximum points, one "
     "NAME=VALUE line each",
     25, true, none("show-identity"), [](CliSession& s, const auto&) { return show_identity(s); }});

}  // namespace

}  // namespace zr45::cli
