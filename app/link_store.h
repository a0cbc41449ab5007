#pragma once
// The last port and baud rate, kept in the per-user settings store between
// runs: "COM" (the port number) and "BAUD" (the rate in bit/s) as decimal
// text, and "PATH", the port as it was typed or listed (a device path on Linux).
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

struct FormState;
struct LinkSettings;

// A per-user store of named text values (QSettings in the window).
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual std::optional<std::string> read(const std::string& name) = 0;
    virtual void write(const std::string& name, const std::string& value) = 0;
    // "<where>: <why>" when what the store holds could not be read (then
    // nothing of it is used); empty otherwise.
    virtual std::string problem() const { return {}; }
    // Where the values are kept, as a message names it.
    virtual std::string location() const { return "the settings store"; }
};

// A stored decimal text in [0, max], or fallback for anything else.
long stored_number(const std::optional<std::string>& text, long max, long fallback);

// Sets the port box and the baud position from the store: the stored path, or
// "COMn" for a stored port number, or else the first port of the list. Returns
// a line for each stored value that is there but cannot be used (it is then
// left out): "<location>: the stored BAUD "fast" is not a number, so it is not used".
std::vector<std::string> link_settings_load(SettingsStore& store, FormState& f);
// Writes the port of this run's last synchronised connection; nothing when
// there was none.
void link_settings_save(SettingsStore& store, const LinkSettings& link);

}  // namespace zr45
