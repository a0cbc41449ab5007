/*
 * Writes coordinates in degrees x 10^7 as text with seven fixed decimals, and parses that text
 * back exactly using integer arithmetic only. parse_position splits the text at its first comma
 * and applies the latitude and longitude limits to the two halves.
 */
#include "model/position.h"

#include "model/text.h"

namespace zr45 {

namespace {

constexpr int32_t kScale = 10000000;  // degrees x 10^7
constexpr int kDecimals = 7;

}  // namespace

std::string coordinate_text(int32_t v)
{
    // Widened before the sign is taken off: -2147483648 has no 32-bit magnitude.
    const int64_t a = v < 0 ? -static_cast<int64_t>(v) : v;
    // The quotient and remainder of the magnitude give the degrees and seven zero-padded decimals:
    // 123456789 gives "12.3456789".
    return format("%s%lld.%07lld", v < 0 ? "-" : "", static_cast<long long>(a / kScale),
                  static_cast<long long>(a % kScale));
}

std::string position_text(const PoiPosition& p) { return coordinate_text(p.lat) + "," + coordinate_text(p.lon); }

std::optional<int32_t> parse_coordinate(std::string_view text, int32_t limit)
{
    // Only a leading minus is accepted; a plus sign fails the digit check.
    const bool negative = !text.empty() && text.front() == '-';
    if (negative)
        text.remove_prefix(1);
    const size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view decimals = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    // This rejects "", "-", ".5", "5." and anything with more than seven decimals.
    if (whole.empty() || (point != std::string_view::npos && decimals.empty()) ||
        decimals.size() > static_cast<size_t>(kDecimals))
        return std::nullopt;
    auto is_digit = [](char c) { return c >= '0' && c <= '9'; };
    int64_t value = 0;
    for (char c : whole) {
        if (!is_digit(c))
            return std::nullopt;
        // Each whole digit is added already scaled by 10^7, so "12" builds 120000000.
        value = value * 10 + (c - '0') * int64_t{kScale};
        if (value > limit)  // also keeps a long run of digits from overflowing
            return std::nullopt;
    }
    int64_t unit = kScale;
    for (char c : decimals) {
        if (!is_digit(c))
            return std::nullopt;
        unit /= 10;
        // Each decimal digit weighs a tenth of the one before: in "12.34", 3 adds 3000000 and 4
        // adds 400000.
        value += (c - '0') * unit;
    }
    // Checked again because decimals can push the value past the limit: "90.1" fails as a
    // latitude.
    if (value > limit)
        return std::nullopt;
    return static_cast<int32_t>(negative ? -value : value);
}

std::optional<PoiPosition> parse_position(std::string_view text)
{
    // A second comma stays in the longitude text, which then fails the digit check.
    const size_t comma = text.find(',');
    if (comma == std::string_view::npos)
        return std::nullopt;
    const auto lat = parse_coordinate(text.substr(0, comma), kLatitudeLimit);
    const auto lon = parse_coordinate(text.substr(comma + 1), kLongitudeLimit);
    if (!lat || !lon)
        return std::nullopt;
    return PoiPosition{*lat, *lon};
}

}  // namespace zr45
