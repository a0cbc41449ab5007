#pragma once
// Web map tiles as the usual tile services cut the world: squares of 256
// pixels in the Web Mercator projection, 2^z by 2^z of them at zoom z, x
// counting east from 180 degrees west and y south from about 85 degrees
// north, named {z}/{x}/{y}. The track view lays them under a track drawn in
// its local frame (speed_track.h): each edge of a tile is one longitude or one
// latitude, and so is each axis of the frame, so a tile's corners give it its
// rectangle there.
#include "analysis/speed_plot.h"

#include <cstdint>
#include <vector>

namespace zr45 {

constexpr int kTileSize = 256;    // pixels
constexpr int kMaxTileZoom = 19;  // the deepest zoom the usual services serve

struct TileId {
    int z = 0, x = 0, y = 0;
    bool operator==(const TileId&) const = default;
    // The tile levels zooms lower that holds this one.
    TileId ancestor(int levels) const { return {z - levels, x >> levels, y >> levels}; }
    // One number for each tile up to zoom 24.
    uint64_t key() const { return uint64_t(z) << 48 | uint64_t(uint32_t(x)) << 24 | uint64_t(uint32_t(y)); }
};

// Where a longitude and a latitude (degrees) lie among the tiles of zoom z,
// in tiles from the west and the north edge of the world; and back: the
// longitude and latitude of a place given in tiles.
double tile_x_at(double lon, int z);
double tile_y_at(double lat, int z);
double lon_at_tile_x(double x, int z);
double lat_at_tile_y(double y, int z);

// The metres a tile's pixel spans at a latitude at zoom z, on the earth of
// the track's local frame.
double tile_metres_per_pixel(int z, double lat);
// The zoom whose pixels come nearest to metres_per_pixel at a latitude (a
// tile is then drawn between 0.71 and 1.41 times its size), kept within
// 0 and kMaxTileZoom.
int tile_zoom_for(double metres_per_pixel, double lat);

// Longitudes and latitudes in degrees.
struct GeoBox {
    double west = 0, south = 0, east = 0, north = 0;
};
// The tiles of zoom z that the box touches, row by row from its north-west
// corner; none where it lies outside the world's tiles.
std::vector<TileId> tiles_covering(const GeoBox& box, int z);

// An area of a local frame in longitudes and latitudes.
GeoBox geo_box_of(const LocalFrame& frame, const TrackArea& area);

// A tile's edges in a local frame, in metres east and north of its middle.
struct FrameEdges {
    double west = 0, east = 0, south = 0, north = 0;
};
FrameEdges tile_in_frame(const LocalFrame& frame, const TileId& tile);

}  // namespace zr45
