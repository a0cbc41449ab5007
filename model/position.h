#pragma once
// A position in degrees x 10^7 and its text "lat,lon", as the points of
// interest and the web map link write it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zr45 {

// Latitude and longitude in degrees x 10^7, north and east positive.
struct PoiPosition {
    int32_t lat = 0;
    int32_t lon = 0;
    bool operator==(const PoiPosition&) const = default;
};

// "-" for a negative value, the whole degrees, "." and seven decimals:
// -5000000 gives "-0.5000000".
std::string coordinate_text(int32_t v);
// "lat,lon", each as coordinate_text writes it: what the download puts in an edit.
std::string position_text(const PoiPosition& p);

// A coordinate in the form coordinate_text writes, with up to seven decimals
// (none at all is fine), and at most limit in magnitude; nothing otherwise.
// Parsed digit by digit, so "12.3456789" is exactly 123456789.
std::optional<int32_t> parse_coordinate(std::string_view text, int32_t limit);
constexpr int32_t kLatitudeLimit = 900000000;    // 90 degrees
constexpr int32_t kLongitudeLimit = 1800000000;  // 180 degrees
// "lat,lon" as position_text writes it, latitude within 90 and longitude
// within 180 degrees; nothing for any other text.
std::optional<PoiPosition> parse_position(std::string_view text);

}  // namespace zr45
