#include "app/link_store.h"

#include "connection/connection.h"
#include "core/form_state.h"
#include "core/text.h"

#include <algorithm>
#include <cctype>

namespace zr45 {

long stored_number(const std::optional<std::string>& text, long max, long fallback)
{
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
    constexpr size_t kPathMax = 4096;
    return !path.empty() && path.size() < kPathMax && std::none_of(path.begin(), path.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
}

}  // namespace

void link_settings_load(SettingsStore& store, FormState& f)
{
    f.ComboBox_COM_Baud = baud_index_of(stored_number(store.read("BAUD"), 999999999, 0));
    const long port = stored_number(store.read("COM"), 255, 0);
    const std::string path = store.read("PATH").value_or("");
    if (could_be_a_port(path))
        f.ComboBox_COM = path;
    else if (port > 0)
        f.ComboBox_COM = format("COM%ld", port);
    else if (!f.ComboBox_COM_items.empty())
        f.ComboBox_COM = f.ComboBox_COM_items.front();
}

void link_settings_save(SettingsStore& store, const LinkSettings& link)
{
    if (link.port_number == 0 && link.port_path.empty())
        return;
    store.write("COM", format("%d", link.port_number));
    store.write("BAUD", format("%ld", baud_rate_at(link.baud_index)));
    store.write("PATH", link.port_path);
}

}  // namespace zr45
