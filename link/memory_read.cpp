/*
 * Fetches one block of device memory with a read request, retrying silent attempts and asking
 * again after answers of the wrong length.
 */
#include "link/memory_read.h"

#include "link/frame.h"
#include "link/messages.h"

namespace zr45 {

MemoryRead read_memory_block(SerialChannel& ch, uint32_t address, uint16_t length, uint16_t wait_count,
                             const std::function<void()>& on_timeout)
{
    uint8_t request[6];
    put_u32le(request, address);
    put_u16le(request + 4, length);
    // The outer loop counts wrong-length answers; each one earns a fresh set of kReadAttempts
    // requests.
    for (int wrong = 0; wrong < kWrongLengthLimit; ++wrong) {
        channel_clear(ch);
        bool answered = false;
        for (int attempt = 0; attempt < kReadAttempts && !answered; ++attempt) {
            send_message(ch, msg::READ_MEMORY, request, sizeof request);
            answered = wait_response(ch, msg::READ_MEMORY_REPLY, wait_count) == 0;
            // A device that is gone is not asked again.
            if (!answered && ch.hung_up)
                return MemoryRead::NoAnswer;
            if (!answered) {
                if (on_timeout)
                    on_timeout();
                channel_clear(ch);
            }
        }
        if (!answered)
            return MemoryRead::NoAnswer;
        // The payload holds the reply id plus the bytes, so a 256-byte block expects a payload
        // length of 257.
        if (rx_payload_length(ch) == length + 1)
            return MemoryRead::Done;
    }
    return MemoryRead::WrongLength;
}

}  // namespace zr45
