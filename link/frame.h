#pragma once
// Frames, both ways: A0 A2, payload length L (16 bits, little-endian), the
// payload (byte 0 is the message id), a checksum (payload sum & 0x7FFF,
// little-endian) and B0 B3.
//
// The receiver takes bytes one at a time from reads that may split a frame
// anywhere, pass over leading garbage, and tolerate stray bytes between the
// checksum and the end marker (the device sends some). Its state outlives a
// wait: a frame cut by a time-out continues with the next wait's bytes and then
// fails its checksum, and the receiver goes back to hunting for A0.
#include "link/serial_channel.h"

#include <array>
#include <cstdint>

namespace zr45 {

constexpr int kRxFrameSize = 32768;
constexpr int kMaxPayload = 32764;

// The receive record: A0 A2, L as received, then the payload from byte 4.
extern std::array<uint8_t, kRxFrameSize> RxFrame;

struct FrameReceiver {
    uint8_t state = 0;
    uint16_t remaining = 0;
    uint16_t running_sum = 0;
    uint16_t payload_count = 0;

    // Feeds one byte, storing the frame into record (kRxFrameSize bytes laid
    // out as RxFrame); true when the byte completed a valid frame.
    bool feed(uint8_t byte, uint8_t* record);
};
extern FrameReceiver frame_receiver;

// Complete frames of any id seen during the current wait.
extern int frames_seen;

uint16_t frame_checksum(const uint8_t* bytes, int count);

void send_command(SerialChannel* channel, uint8_t id);
void send_command_arg(SerialChannel* channel, uint8_t id, uint8_t arg);
void send_message(SerialChannel* channel, uint8_t id, const uint8_t* data, int count);
// Writes the frame into out (count + 9 bytes) and returns its length.
int build_frame(uint8_t id, const uint8_t* data, int count, uint8_t* out, bool big_endian);

// Feeds one byte; true when it completed a valid frame, now in RxFrame.
bool receive_byte(uint8_t byte);

// 0 when a frame with the expected id arrived, 1 on time-out. The count is in
// empty 1 ms polls after a 100 ms initial read.
int wait_response(SerialChannel* channel, uint8_t expected_id, uint16_t count);
// The same with 9-byte port reads, the size of an acknowledgement.
int wait_response_fine(SerialChannel* channel, uint8_t expected_id, uint16_t count);

// The payload length and the payload bytes of the frame in RxFrame.
inline int rx_payload_length() { return RxFrame[2] | (RxFrame[3] << 8); }
inline const uint8_t* rx_payload() { return RxFrame.data() + 4; }

// Little-endian field readers and writers for payloads.
inline uint32_t get_u32le(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t get_u16le(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline void put_u32le(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); p[2] = uint8_t(v >> 16); p[3] = uint8_t(v >> 24);
}
inline void put_u16le(uint8_t* p, uint16_t v) { p[0] = uint8_t(v); p[1] = uint8_t(v >> 8); }

// Back to the start of the process: receiver hunting, RxFrame zeroed.
void reset_receiver();

}  // namespace zr45
