#pragma once
// FIT activity files, read through GPSBabel (its garmin_fit format, written
// out as GPX 1.0 with each point's speed and course, then read as GPX). The
// logger's name comes from the file's own file_id message: its manufacturer
// and product.
#include "tracks/track_file.h"

#include <cstdint>
#include <optional>

namespace zr45 {

class FitReader final : public TrackReader {
public:
    bool recognises(std::string_view head) const override;
    TrackRead read(const std::string& path, const std::string& bytes) const override;
};

// The manufacturer and product numbers of a FIT file's file_id message; none
// when the file has none before its data ends.
struct FitMaker {
    uint16_t manufacturer = 0;
    uint16_t product = 0;
};
std::optional<FitMaker> fit_maker(std::string_view bytes);
// "Garmin 3121", "Suunto 42", "manufacturer 999 product 1".
std::string fit_device_name(const FitMaker& maker);

}  // namespace zr45
