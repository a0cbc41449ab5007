#include "app/link_store.h"

#include "connection/connection.h"
#include "core/form_state.h"
#include "core/text.h"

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

void link_settings_load(SettingsStore& store, FormState& f)
{
    f.ComboBox_COM_Baud = baud_index_of(stored_number(store.read("BAUD"), 999999999, 0));
    const long port = stored_number(store.read("COM"), 255, 0);
    const std::string path = store.read("PATH").value_or("");
    if (!path.empty())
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
