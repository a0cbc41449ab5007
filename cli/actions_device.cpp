// Connection and settings actions.
#include "cli/cli.h"

#include "connection/connection.h"
#include "connection/settings.h"

#include <algorithm>
#include <cctype>

namespace zr45::cli {

namespace {

std::string trimmed_upper(const std::string& s)
{
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    std::string t = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
    for (char& c : t)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return t;
}

std::string label_word(const char* label)
{
    std::string w = label;
    std::replace(w.begin(), w.end(), ' ', '_');
    return w;
}

// LABEL=ITEM -> the box and the item's index, or an error text.
struct BoxChoice {
    const OptionBox* box = nullptr;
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
    const std::string label = trimmed_upper(arg.substr(0, eq));
    const std::string item = arg.substr(eq + 1);
    for (const OptionBox& box : option_boxes())
        if (label_word(box.label) == label)
            c.box = &box;
    if (!c.box) {
        c.error = "settings-update: no option box " + label;
        return c;
    }
    const int count = static_cast<int>(c.box->items.size());
    if (!item.empty() && item[0] == '#') {
        char* end = nullptr;
        const long n = std::strtol(item.c_str() + 1, &end, 10);
        if (end && *end == '\0' && item.size() > 1 && n >= 0 && n < count)
            c.index = static_cast<int>(n);
    } else {
        const std::string want = trimmed_upper(item);
        for (int i = 0; i < count && c.index < 0; ++i)
            if (trimmed_upper(c.box->items[static_cast<size_t>(i)]) == want)
                c.index = i;
    }
    if (c.index < 0)
        c.error = "settings-update: " + label + " has no item " + item;
    return c;
}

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
     "choose items in the option boxes (LOGGING=5HZ, GMT=+05:30, SPEED_AVG=#9), then write the settings", 21, true,
     [](const std::vector<std::string>& args) {
         for (const auto& a : args)
             if (BoxChoice c = parse_choice(a); !c.error.empty())
                 return c.error;
         return std::string();
     },
     [](CliSession& s, const std::vector<std::string>& args) {
         for (const auto& a : args) {
             const BoxChoice c = parse_choice(a);
             s.form.*c.box->index = c.index;
         }
         return write_settings(s);
     }});

const Registrar factory_reset_action({"factory-reset", "", "restore the device's factory settings", 22, true,
                                      none("factory-reset"), [](CliSession& s, const auto&) { return factory_reset(s); }});

}  // namespace

}  // namespace zr45::cli
