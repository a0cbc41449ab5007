#pragma once
// Where the map under the track comes from, kept in the settings store:
// "TILES", the address of a tile service with {z}, {x} and {y} standing for
// a tile's zoom, column and row (OpenStreetMap's standard tiles until another
// is set; ZR45_TILES in the environment, when set, stands for it);
// "TILES_ATTRIBUTION", the credit its tiles are shown with (OpenStreetMap's,
// whose data most tile services draw, until another is set; empty for none);
// and "MAP", "off" when the rider turned the map off.
#include "analysis/map_tiles.h"

#include <string>
#include <vector>

namespace zr45 {

class SettingsStore;

inline constexpr char kDefaultTiles[] = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
inline constexpr char kDefaultAttribution[] = "\u00a9 OpenStreetMap contributors";

struct MapSettings {
    std::string tiles;  // empty when the address set cannot be used: then no map is drawn
    std::string attribution;
    bool shown = true;
};

// Why a tile address cannot be used ("is not an http:// or https://
// address", "has no {y}"); empty when it can.
std::string tiles_problem(const std::string& tiles);
// The address of one tile.
std::string tile_address(const std::string& tiles, const TileId& tile);

// The settings, with the tile address from tiles_env when it is set and not
// empty. A line for an address that cannot be used goes to problems:
// "ZR45_TILES "ftp://x" is not an http:// or https:// address, so no map is drawn".
MapSettings map_settings_load(SettingsStore& store, const char* tiles_env, std::vector<std::string>& problems);
void map_shown_save(SettingsStore& store, bool shown);

// Where tiles are kept between runs: $XDG_CACHE_HOME/zr45/tiles, else
// ~/.cache/zr45/tiles; empty without either variable.
std::string tile_cache_folder();

}  // namespace zr45
