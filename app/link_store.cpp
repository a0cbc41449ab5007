/*
 * Loads and saves the link's port and baud rate and the window's place through a SettingsStore.
 * Every stored text is checked before it is used. Each value that is present but unusable adds one
 * line, built by unused_line, and the load falls back to a default. The saves write the same text
 * forms the loads parse.
 */
#include "app/link_store.h"

#include "connection/connection.h"
#include "core/form_state.h"
#include "model/text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace zr45 {

long stored_number(const std::optional<std::string>& text, long max, long fallback)
{
    // At most nine digits, so the value stays below 10^9 and fits in long. There is no sign, space
    // or other character.
    if (!text || text->empty() || text->size() > 9)
        return fallback;
    long n = 0;
    for (char c : *text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return fallback;
        n = n * 10 + (c - '0');
    }
    return n <= max ? n : fallback;
}

namespace {

// A stored port path that could name a port: printable and of a path's length.
// Anything else was not written by us and is not shown.
bool could_be_a_port(const std::string& path)
{
    // The store's values are not trusted to be sensible: control characters and DEL are refused,
    // as is anything of path-like length or longer.
    constexpr size_t kPathMax = 4096;
    return !path.empty() && path.size() < kPathMax && std::none_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

// A stored value as a message quotes it: short printable text only.
std::string quoted(const std::string& text)
{
    // A long or unprintable value gives an empty string, so the message names the setting without
    // quoting it.
    return text.size() <= 32 && could_be_a_port(text) ? " \"" + text + "\"" : std::string();
}

}  // namespace

std::string unused_line(const SettingsStore& store, const char* name, const std::string& value, const char* why)
{
    return store.location() + ": the stored " + name + quoted(value) + " " + why + ", so it is not used";
}

std::vector<std::string> link_settings_load(SettingsStore& store, FormState& f)
{
    std::vector<std::string> unused;
    const auto note = [&](const char* name, const std::string& value, const char* why) {
        unused.push_back(unused_line(store, name, value, why));
    };
    const std::optional<std::string> baud = store.read("BAUD");
    const std::optional<std::string> com = store.read("COM");
    const std::optional<std::string> path = store.read("PATH");
    constexpr long kNone = -1;
    // The checks only collect lines; the values are then read again below with their fallbacks.
    if (baud && stored_number(baud, 999999999, kNone) == kNone)
        note("BAUD", *baud, "is not a number");
    if (com && stored_number(com, 255, kNone) == kNone)
        note("COM", *com, "is not a port number");
    // An empty PATH counts as no path and gets no line.
    if (path && !path->empty() && !could_be_a_port(*path))
        note("PATH", *path, "is not a port name");

    // A missing or unusable BAUD reads as 0 here.
    f.ComboBox_COM_Baud = baud_index_of(stored_number(baud, 999999999, 0));
    const long port = stored_number(com, 255, 0);
    // The port is chosen in this order: a usable path, then "COMn" for a stored number above 0,
    // then the list's first port. When none of these applies, the box keeps what it held.
    if (path && could_be_a_port(*path))
        f.ComboBox_COM = *path;
    else if (port > 0)
        f.ComboBox_COM = format("COM%ld", port);
    else if (!f.ComboBox_COM_items.empty())
        f.ComboBox_COM = f.ComboBox_COM_items.front();
    return unused;
}

void link_settings_save(SettingsStore& store, const LinkSettings& link)
{
    // When there is neither a port number nor a path, the store keeps the previous run's values.
    if (link.port_number == 0 && link.port_path.empty())
        return;
    store.write("COM", format("%d", link.port_number));
    store.write("BAUD", format("%ld", baud_rate_at(link.baud_index)));
    store.write("PATH", link.port_path);
}

namespace {

// "X,Y,WIDTH,HEIGHT" with an optional ",maximized"; a size of at least one
// pixel, and nothing beyond any desktop.
std::optional<WindowPlace> parse_window_place(const std::string& text)
{
    constexpr int kFar = 100000;
    WindowPlace place;
    int* numbers[] = {&place.x, &place.y, &place.width, &place.height};
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (size_t i = 0; i < 4; ++i) {
        // Every number after the first must follow a comma.
        if (i > 0 && (p == end || *p++ != ','))
            return std::nullopt;
        // from_chars reads an optional minus sign and digits, but no plus sign or spaces. For
        // "10,20,800,600,maximized" it reads 10, 20, 800 and 600, leaving ",maximized".
        const auto [next, error] = std::from_chars(p, end, *numbers[i]);
        // Width and height (i 2 and 3) must be at least 1, and no value may lie beyond 100000
        // either way.
        if (error != std::errc() || std::abs(*numbers[i]) > kFar || (i >= 2 && *numbers[i] < 1))
            return std::nullopt;
        p = next;
    }
    const std::string rest(p, end);
    // Any other trailing text, even a lone comma, makes the whole value unusable.
    if (!rest.empty() && rest != ",maximized")
        return std::nullopt;
    place.maximized = !rest.empty();
    return place;
}

}  // namespace

std::optional<WindowPlace> window_place_load(SettingsStore& store, std::vector<std::string>& unused)
{
    const std::optional<std::string> text = store.read("WINDOW");
    if (!text)
        return std::nullopt;
    const std::optional<WindowPlace> place = parse_window_place(*text);
    // An unusable value still returns none, so the window takes its default place.
    if (!place)
        unused.push_back(unused_line(store, "WINDOW", *text, "is not a place and size"));
    return place;
}

void window_place_save(SettingsStore& store, const WindowPlace& place)
{
    // This writes the form that parse_window_place reads.
    store.write("WINDOW", format("%d,%d,%d,%d%s", place.x, place.y, place.width, place.height,
                                 place.maximized ? ",maximized" : ""));
}

}  // namespace zr45
