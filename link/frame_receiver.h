#pragma once
// The frame receiver's state: it takes bytes one at a time from reads that may
// split a frame anywhere, pass over leading garbage, and tolerate stray bytes
// between the checksum and the end marker (the device sends some). Its state
// outlives a wait, so an answer that spans two waits is still taken; but a
// new request clears the channel, and with it a half frame left by a
// time-out, which would otherwise swallow the bytes of the next answer. The
// PC's channel and the simulated device each hold their own.
#include <cstdint>

namespace zr45 {

constexpr int kRxFrameSize = 32768;
constexpr int kMaxPayload = 32764;

struct FrameReceiver {
    uint8_t state = 0;
    uint16_t remaining = 0;
    uint16_t running_sum = 0;
    uint16_t payload_count = 0;

    // Feeds one byte, storing the frame into record (kRxFrameSize bytes laid
    // out as the receive record: A0 A2, L, payload); true when the byte
    // completed a valid frame.
    bool feed(uint8_t byte, uint8_t* record);
};

}  // namespace zr45
