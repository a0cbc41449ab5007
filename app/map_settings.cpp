/*
 * Checks and expands tile-service addresses and loads the map settings from a settings store.
 * map_settings_load takes the address from a non-empty tiles_env, else the stored TILES, else
 * kDefaultTiles. It checks that address with tiles_problem; on a problem it adds a line naming the
 * source and empties the address. tile_address fills a usable address's placeholders for each
 * tile, and tile_cache_folder builds the cache folder from the environment.
 */
#include "app/map_settings.h"

#include "app/link_store.h"

#include <algorithm>
#include <cstdlib>

namespace zr45 {

namespace {

// A value as a message quotes it: printable text of an address's length only.
std::string quoted(const std::string& text)
{
    // A control character or DEL, or more than 200 characters, leaves the value out of the
    // message, which then names only its source.
    const bool printable = std::none_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
    });
    return printable && text.size() <= 200 ? " \"" + text + "\"" : std::string();
}

std::string env(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

}  // namespace

std::string tiles_problem(const std::string& tiles)
{
    if (tiles.rfind("http://", 0) != 0 && tiles.rfind("https://", 0) != 0)
        return "is not an http:// or https:// address";
    for (const char* part : {"{z}", "{x}", "{y}"})
        if (tiles.find(part) == std::string::npos)
            return std::string("has no ") + part;
    return {};
}

std::string tile_address(const std::string& tiles, const TileId& tile)
{
    std::string address = tiles;
    // Every occurrence is replaced. The search resumes at the inserted digits, which hold no
    // placeholder, so it moves on: z=3, x=5, y=2 turn ".../{z}/{x}/{y}.png" into ".../3/5/2.png".
    for (const auto& [part, value] : {std::pair{"{z}", tile.z}, {"{x}", tile.x}, {"{y}", tile.y}})
        for (size_t at = address.find(part); at != std::string::npos; at = address.find(part, at))
            address.replace(at, 3, std::to_string(value));
    return address;
}

MapSettings map_settings_load(SettingsStore& store, const char* tiles_env, std::vector<std::string>& problems)
{
    MapSettings m;
    const bool from_env = tiles_env && *tiles_env;
    const std::optional<std::string> stored = store.read("TILES");
    m.tiles = from_env ? tiles_env : stored.value_or(kDefaultTiles);
    if (const std::string why = tiles_problem(m.tiles); !why.empty()) {
        const std::string where = from_env ? "ZR45_TILES" : store.location() + ": the stored TILES";
        problems.push_back(where + quoted(m.tiles) + " " + why + ", so no map is drawn");
        m.tiles.clear();
    }
    m.attribution = store.read("TILES_ATTRIBUTION").value_or(kDefaultAttribution);
    // Only a stored "off" hides the map; a missing or any other value shows it.
    m.shown = store.read("MAP") != std::optional<std::string>("off");
    return m;
}

void map_shown_save(SettingsStore& store, bool shown) { store.write("MAP", shown ? "on" : "off"); }

std::string tile_cache_folder()
{
    if (const std::string cache = env("XDG_CACHE_HOME"); !cache.empty())
        return cache + "/zr45/tiles";
    if (const std::string home = env("HOME"); !home.empty())
        return home + "/.cache/zr45/tiles";
    return {};
}

}  // namespace zr45
