/*
 * Converts between degrees and Web Mercator tile coordinates, picks a zoom for a scale, lists the
 * tiles over a box and maps between tiles and a track's local frame. Tile coordinates are real
 * numbers: the whole part is the tile's index and the fraction is the place within it. geo_box_of
 * and tile_in_frame both go through the frame's linear scale of metres per 1e-7 degree.
 */
#include "analysis/map_tiles.h"

#include <algorithm>
#include <cmath>

namespace zr45 {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The latitude of the world's top and bottom edges: the square's.
const double kEdgeLatitude = std::atan(std::sinh(kPi)) * 180 / kPi;
// The equator's length, of the sphere the local frame uses.
constexpr double kEquatorMetres = kMetresPerLatUnit * 1e7 * 360;

double tiles_at(int z) { return std::ldexp(1.0, z); }

}  // namespace

double tile_x_at(double lon, int z) { return (lon + 180) / 360 * tiles_at(z); }

double tile_y_at(double lat, int z)
{
    // The clamp keeps tan finite at the poles, so a latitude beyond the edge lands on row 0 or row
    // 2^z.
    const double phi = std::clamp(lat, -kEdgeLatitude, kEdgeLatitude) * kPi / 180;
    // Latitude 0 gives tan 0 and so y = 2^z / 2, the middle row boundary.
    return (1 - std::asinh(std::tan(phi)) / kPi) / 2 * tiles_at(z);
}

double lon_at_tile_x(double x, int z) { return x / tiles_at(z) * 360 - 180; }

// The inverse of tile_y_at: y = 0 gives the edge latitude and y = 2^z / 2 the equator.
double lat_at_tile_y(double y, int z) { return std::atan(std::sinh(kPi * (1 - 2 * y / tiles_at(z)))) * 180 / kPi; }

double tile_metres_per_pixel(int z, double lat)
{
    // Each zoom doubles the tiles, so it halves the metres per pixel; cos shrinks them away from
    // the equator.
    return kEquatorMetres * std::cos(lat * kPi / 180) / (kTileSize * tiles_at(z));
}

int tile_zoom_for(double metres_per_pixel, double lat)
{
    // Zero, negative and NaN scales all fail this test and get the deepest zoom.
    if (!(metres_per_pixel > 0))
        return kMaxTileZoom;
    // A wanted scale 128 times finer than zoom 0's gives log2 = 7, zoom 7; rounding the log keeps
    // the drawn tile between 2^-0.5 and 2^0.5 of its size.
    const double z = std::round(std::log2(tile_metres_per_pixel(0, lat) / metres_per_pixel));
    return static_cast<int>(std::clamp(z, 0.0, double(kMaxTileZoom)));
}

std::vector<TileId> tiles_covering(const GeoBox& box, int z)
{
    // Inverted boxes, and boxes lying wholly outside the world's longitudes or tile latitudes,
    // cover no tile.
    if (box.west > box.east || box.south > box.north || box.east <= -180 || box.west >= 180 ||
        box.north <= -kEdgeLatitude || box.south >= kEdgeLatitude)
        return {};
    const double n = tiles_at(z);
    const double x0 = tile_x_at(box.west, z), x1 = tile_x_at(box.east, z);
    // The north edge gives the smaller y, because y counts southward.
    const double y0 = tile_y_at(box.north, z), y1 = tile_y_at(box.south, z);
    // A box that ends on a tile's edge does not reach into the next one.
    const auto first = [&](double v) { return static_cast<int>(std::clamp(std::floor(v), 0.0, n - 1)); };
    // ceil - 1 turns an edge at exactly 3.0 into tile 2. The max keeps one tile for a box of zero
    // width: x0 = x1 = 3.0 gives first 3 and ceil - 1 = 2, and the result is raised to 3.
    const auto last = [&](double v, int from) {
        return std::max(from, static_cast<int>(std::clamp(std::ceil(v) - 1, 0.0, n - 1)));
    };
    const int tx0 = first(x0), tx1 = last(x1, tx0), ty0 = first(y0), ty1 = last(y1, ty0);
    std::vector<TileId> tiles;
    tiles.reserve(size_t(tx1 - tx0 + 1) * size_t(ty1 - ty0 + 1));
    for (int y = ty0; y <= ty1; ++y)
        for (int x = tx0; x <= tx1; ++x)
            tiles.push_back({z, x, y});
    return tiles;
}

GeoBox geo_box_of(const LocalFrame& frame, const TrackArea& area)
{
    // The frame is linear in both: metres east for each 1e-7 degree of
    // longitude, metres north for each of latitude.
    const double lon_unit = std::max(frame.metres_per_lon_unit, 1e-12);
    // The frame's linear mapping run backwards; the floor on lon_unit avoids dividing by zero.
    const auto lon = [&](double east) { return (frame.lon0 + east / lon_unit) * 1e-7; };
    const auto lat = [&](double north) { return (frame.lat0 + north / kMetresPerLatUnit) * 1e-7; };
    return {lon(area.x - area.half_width), lat(area.y - area.half_height), lon(area.x + area.half_width),
            lat(area.y + area.half_height)};
}

FrameEdges tile_in_frame(const LocalFrame& frame, const TileId& tile)
{
    const auto east = [&](int x) { return (lon_at_tile_x(x, tile.z) * 1e7 - frame.lon0) * frame.metres_per_lon_unit; };
    const auto north = [&](int y) { return (lat_at_tile_y(y, tile.z) * 1e7 - frame.lat0) * kMetresPerLatUnit; };
    // Row y is the tile's north edge and row y + 1 its south edge.
    return {east(tile.x), east(tile.x + 1), north(tile.y + 1), north(tile.y)};
}

}  // namespace zr45
