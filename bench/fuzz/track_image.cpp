// A track image made of arbitrary bytes through the track sentences: the
// input is dealt in four equal parts to the starts of the four track areas,
// the rest of the image is erased memory (0xFF).
#include "model/track_image.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace zr45;
    static const auto image = std::make_unique<TrackImage>();
    image->fill(0xFF);
    const size_t part = std::min<size_t>(size / kTrackCount, kTrackAreaSize);
    for (int t = 0; t < kTrackCount; ++t)
        std::copy_n(data + static_cast<size_t>(t) * part, part, image->data() + static_cast<size_t>(t) * kTrackAreaSize);
    for (int t = 0; t < kTrackCount; ++t)
        track_nmea(track_points(*image, t));
    return 0;
}
