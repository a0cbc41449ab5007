// Arbitrary bytes as a NMEA file (track_reader_target.h).
#include "track_reader_target.h"
#include "tracks/nmea_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    zr45::fuzz::read_and_analyse(zr45::NmeaReader(), data, size);
    return 0;
}
