#pragma once
// Frames, both ways: A0 A2, payload length L (16 bits, little-endian), the
// payload (byte 0 is the message id), a checksum (payload sum & 0x7FFF,
// little-endian) and B0 B3.
#include "link/serial_channel.h"

#include <array>
#include <cstdint>

namespace zr45 {

uint16_t frame_checksum(const uint8_t* bytes, int count);

void send_command(SerialChannel& channel, uint8_t id);
void send_command_arg(SerialChannel& channel, uint8_t id, uint8_t arg);
void send_message(SerialChannel& channel, uint8_t id, const uint8_t* data, int count);
// Writes the frame into out (count + 9 bytes) and returns its length.
int build_frame(uint8_t id, const uint8_t* data, int count, uint8_t* out, bool big_endian);

// Feeds one byte to the channel's receiver; true when it completed a valid
// frame, now in the channel's RxFrame.
bool receive_byte(SerialChannel& channel, uint8_t byte);

// 0 when a frame with the expected id arrived, 1 on time-out. The count is in
// empty 1 ms polls after a 100 ms initial read.
int wait_response(SerialChannel& channel, uint8_t expected_id, uint16_t count);
// The same with 9-byte port reads, the size of an acknowledgement.
int wait_response_fine(SerialChannel& channel, uint8_t expected_id, uint16_t count);

// The payload length and the payload bytes of the frame in the channel's RxFrame.
inline int rx_payload_length(const SerialChannel& channel) { return channel.RxFrame[2] | (channel.RxFrame[3] << 8); }
inline const uint8_t* rx_payload(const SerialChannel& channel) { return channel.RxFrame.data() + 4; }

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

}  // namespace zr45
