// Web map tiles: the tile of a place, the zoom that fits a scale, the tiles
// an area touches, and a tile's place in a track's local frame.
#include "analysis/map_tiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace zr45 {
namespace {

TileId tile_at(double lat, double lon, int z)
{
    return {z, static_cast<int>(std::floor(tile_x_at(lon, z))), static_cast<int>(std::floor(tile_y_at(lat, z)))};
}

TEST(MapTiles, PlacesFallInTheirKnownTiles)
{
    struct Case {
        const char* legend;
        double lat, lon;
        TileId tile;
    };
    const Case cases[] = {
        {"London at zoom 10", 51.5074, -0.1278, {10, 511, 340}},
        {"Sydney at zoom 12", -33.8688, 151.2093, {12, 3768, 2457}},
        {"Liberty Island at zoom 16", 40.6892, -74.0445, {16, 19288, 24645}},
        {"Tokyo Tower at zoom 18", 35.6586, 139.7454, {18, 232831, 103246}},
        {"anywhere at zoom 0", -60, 100, {0, 0, 0}},
        {"0, 0 starts the south-east quarter", 0, 0, {1, 1, 1}},
        {"north of the world's edge: its top row", 89, -179.99, {3, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile_at(c.lat, c.lon, c.tile.z), c.tile) << c.legend;
}

TEST(MapTiles, TileEdgesGiveTheirPlacesBack)
{
    EXPECT_DOUBLE_EQ(lon_at_tile_x(0, 5), -180);
    EXPECT_DOUBLE_EQ(lon_at_tile_x(16, 5), 0);
    EXPECT_NEAR(lat_at_tile_y(0, 7), 85.0511287798, 1e-9);
    EXPECT_NEAR(lat_at_tile_y(64, 7), 0, 1e-12);
    for (const double lat : {-70.5, -12.25, 0.0, 43.1, 84.9})
        EXPECT_NEAR(lat_at_tile_y(tile_y_at(lat, 15), 15), lat, 1e-9) << lat;
    EXPECT_EQ(TileId({12, 3768, 2457}).ancestor(3), TileId({9, 471, 307}));
}

TEST(MapTiles, TheZoomThatFitsAScale)
{
    // A pixel at zoom 0 spans the equator over 256; each zoom halves it, and
    // the latitude's cosine shortens it.
    EXPECT_NEAR(tile_metres_per_pixel(0, 0), 40030229.0 / 256, 0.1);
    EXPECT_NEAR(tile_metres_per_pixel(16, 60), tile_metres_per_pixel(0, 0) / 65536 / 2, 1e-9);
    struct Case {
        const char* legend;
        double metres_per_pixel, lat;
        int zoom;
    };
    const Case cases[] = {
        {"a zoom's own scale", tile_metres_per_pixel(14, 45), 45, 14},
        {"a little finer still takes it", tile_metres_per_pixel(14, 45) / 1.35, 45, 14},
        {"half again as fine takes the next", tile_metres_per_pixel(14, 45) / 1.5, 45, 15},
        {"coarser by 1.35 keeps it", tile_metres_per_pixel(14, 45) * 1.35, 45, 14},
        {"the same metres nearer a pole: a zoom less", tile_metres_per_pixel(14, 0), 60, 13},
        {"closer than the deepest zoom: the deepest", 0.01, 45, kMaxTileZoom},
        {"farther than the whole world: zoom 0", 1e7, 45, 0},
        {"no scale at all: the deepest", 0, 45, kMaxTileZoom},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tile_zoom_for(c.metres_per_pixel, c.lat), c.zoom) << c.legend;
}

TEST(MapTiles, TheTilesAnAreaTouchesRowByRow)
{
    using Tiles = std::vector<TileId>;
    // Zoom 2: tiles of 90 degrees of longitude; rows end at 66.51, 0 and -66.51.
    struct Case {
        const char* legend;
        GeoBox box;
        Tiles tiles;
    };
    const Case cases[] = {
        {"inside one tile", {10, 10, 20, 20}, {{2, 2, 1}}},
        {"a point", {10, 10, 10, 10}, {{2, 2, 1}}},
        {"across the equator and 0", {-10, -10, 10, 10}, {{2, 1, 1}, {2, 2, 1}, {2, 1, 2}, {2, 2, 2}}},
        {"ending on an edge stops there", {0, 0, 90, 10}, {{2, 2, 1}}},
        {"past the world's west edge: from its first column", {-200, 10, -170, 20}, {{2, 0, 1}}},
        {"over the pole: from the top row", {10, 70, 20, 89}, {{2, 2, 0}}},
        {"east of the world", {181, 10, 190, 20}, {}},
        {"north of the world's edge", {10, 85.06, 20, 89}, {}},
        {"turned inside out", {20, 10, 10, 20}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tiles_covering(c.box, 2), c.tiles) << c.legend;
}

TEST(MapTiles, TilesLieInALocalFrameAroundThePlacesTheyHold)
{
    // A frame around a place on the water at 53.5 N, 9.9 E.
    LocalFrame frame;
    frame.lat0 = 535000000;
    frame.lon0 = 99000000;
    frame.metres_per_lon_unit = metres_per_lon_unit(frame.lat0);
    const int z = 15;
    for (const auto& [lat, lon] : {std::pair{53.5, 9.9}, {53.512, 9.871}, {53.49, 9.93}}) {
        const TileId t = tile_at(lat, lon, z);
        const FrameEdges e = tile_in_frame(frame, t);
        const double east = (lon * 1e7 - frame.lon0) * frame.metres_per_lon_unit;
        const double north = (lat * 1e7 - frame.lat0) * kMetresPerLatUnit;
        EXPECT_LE(e.west, east);
        EXPECT_GT(e.east, east);
        EXPECT_LE(e.south, north);
        EXPECT_GT(e.north, north);
        // About the metres of a tile at this zoom, square on the ground.
        EXPECT_NEAR(e.east - e.west, kTileSize * tile_metres_per_pixel(z, lat), 1);
        EXPECT_NEAR(e.north - e.south, e.east - e.west, 1);
        // Tiles beside each other share their edges exactly.
        EXPECT_EQ(tile_in_frame(frame, {z, t.x + 1, t.y}).west, e.east);
        EXPECT_EQ(tile_in_frame(frame, {z, t.x, t.y + 1}).north, e.south);
    }
    // An area of the frame and back: 2 km by 1 km north-east of its middle.
    const GeoBox box = geo_box_of(frame, {1000, 500, 1000, 500});
    EXPECT_NEAR(box.west, 9.9, 1e-9);
    EXPECT_NEAR(box.south, 53.5, 1e-9);
    EXPECT_NEAR((box.east - 9.9) * 1e7 * frame.metres_per_lon_unit, 2000, 1e-6);
    EXPECT_NEAR((box.north - 53.5) * 1e7 * kMetresPerLatUnit, 1000, 1e-6);
}

}  // namespace
}  // namespace zr45
