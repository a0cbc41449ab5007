// Arbitrary bytes into the frame receiver, as a port may deliver them. Every
// frame it reports complete must fit the receive record and carry a length
// that a payload can have.
#include "link/frame_receiver.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::array<uint8_t, zr45::kRxFrameSize> record;
    zr45::FrameReceiver receiver;
    for (size_t i = 0; i < size; ++i) {
        if (!receiver.feed(data[i], record.data()))
            continue;
        const int length = record[2] | record[3] << 8;
        if (record[0] != 0xA0 || record[1] != 0xA2 || length < 1 || length > zr45::kMaxPayload)
            std::abort();
    }
    return 0;
}
