#pragma once
// NMEA 0183 text: a point for each fix time that has an RMC sentence (time,
// date, position, speed over ground, course), with the GGA (satellites,
// HDOP, altitude) and GSA (HDOP) of the same time. Every sentence's checksum
// is checked: a sentence without one, with a wrong one, or cut short is
// skipped and counted.
#include "tracks/track_file.h"

namespace zr45 {

class NmeaReader final : public TrackReader {
public:
    bool recognises(std::string_view head) const override;
    TrackRead read(const std::string& path, const std::string& bytes) const override;
};

}  // namespace zr45
