#pragma once
// The last port and baud rate, kept in the per-user settings store between
// runs: "COM" (the port number) and "BAUD" (the rate in bit/s) as decimal
// text, and "PATH", the port as it was typed or listed (a device path on Linux);
// and the window's place and size, "WINDOW".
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

// The line for a stored value that is there but cannot be used: "<location>:
// the stored NAME "value" <why>, so it is not used" (the value quoted only
// when it is short and printable).
std::string unused_line(const SettingsStore& store, const char* name, const std::string& value, const char* why);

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

// Where the window stood on the desktop and its size (of its inside, without
// the frame), and whether it was maximized (then the place is the one it
// returns to). Stored as "X,Y,WIDTH,HEIGHT", then ",maximized" when it was.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};
// The stored place; none when none is stored, or when what is stored is not
// a place (then with a line in unused, as link_settings_load gives).
std::optional<WindowPlace> window_place_load(SettingsStore& store, std::vector<std::string>& unused);
void window_place_save(SettingsStore& store, const WindowPlace& place);

}  // namespace zr45
