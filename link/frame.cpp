/*
 * Builds and sends frames, rebuilds incoming ones byte by byte in a state machine, and waits for
 * an answer with a given id. Sent frames go out through channel_write; the receiver stores into
 * the channel's RxFrame; the waits draw bytes from the channel's ring, refill it from the port
 * between arrivals and run the message pump every 200 ms of waiting. A wait ends on the expected
 * id, a cancel, a hang-up or a spent budget; frames with other ids only count in frames_seen.
 */
#include "link/frame.h"

#include <algorithm>
#include <vector>

namespace zr45 {

uint16_t frame_checksum(const uint8_t* bytes, int count)
{
    uint32_t sum = 0;
    for (int i = 0; i < count; ++i)
        sum += bytes[i];
    // Only the low 15 bits are kept; for example 200 bytes of 0xFF sum to 51000 (0xC738) and give
    // 0x4738.
    return static_cast<uint16_t>(sum & 0x7FFF);
}

int build_frame(uint8_t id, const uint8_t* data, int count, uint8_t* out, bool big_endian)
{
    // The length field counts the id byte too, so a command with one argument byte carries L = 2.
    const uint16_t len = static_cast<uint16_t>(count + 1);
    // Summing in 16 bits and masking afterwards keeps the same low 15 bits as frame_checksum over
    // the id and data.
    uint16_t sum = id;
    for (int i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + data[i]);
    sum &= 0x7FFF;
    auto put16 = [big_endian](uint8_t* p, uint16_t v) {
        p[big_endian ? 1 : 0] = static_cast<uint8_t>(v);
        p[big_endian ? 0 : 1] = static_cast<uint8_t>(v >> 8);
    };
    out[0] = 0xA0;
    out[1] = 0xA2;
    put16(out + 2, len);
    out[4] = id;
    for (int i = 0; i < count; ++i)
        out[5 + i] = data[i];
    put16(out + 5 + count, sum);
    out[7 + count] = 0xB0;
    out[8 + count] = 0xB3;
    // Two start bytes, two length bytes, the id, two checksum bytes and two end bytes make the
    // nine bytes beyond the data.
    return count + 9;
}

void send_command(SerialChannel& channel, uint8_t id)
{
    uint8_t f[9];
    build_frame(id, nullptr, 0, f, false);
    channel_write(channel, f, sizeof f);
}

void send_command_arg(SerialChannel& channel, uint8_t id, uint8_t arg)
{
    uint8_t f[10];
    build_frame(id, &arg, 1, f, false);
    channel_write(channel, f, sizeof f);
}

void send_message(SerialChannel& channel, uint8_t id, const uint8_t* data, int count)
{
    // Sends header, data and trailer in three writes, with length and checksum always
    // little-endian.
    const uint16_t len = static_cast<uint16_t>(count + 1);
    const uint8_t head[5] = {0xA0, 0xA2, static_cast<uint8_t>(len), static_cast<uint8_t>(len >> 8), id};
    uint16_t sum = id;
    for (int i = 0; i < count; ++i)
        sum = static_cast<uint16_t>(sum + data[i]);
    sum &= 0x7FFF;
    const uint8_t tail[4] = {static_cast<uint8_t>(sum), static_cast<uint8_t>(sum >> 8), 0xB0, 0xB3};
    channel_write(channel, head, sizeof head);
    channel_write(channel, data, static_cast<uint16_t>(count));
    channel_write(channel, tail, sizeof tail);
}

bool receive_byte(SerialChannel& channel, uint8_t byte) { return channel.receiver.feed(byte, channel.RxFrame.data()); }

bool FrameReceiver::feed(uint8_t byte, uint8_t* record)
{
    FrameReceiver& r = *this;
    switch (r.state) {
    case 0:
        if (byte == 0xA0)
            r.state = 1;
        return false;
    case 1:
        // Garbage on the line may end in A0 just before a real start: the
        // later A0 is the one that counts.
        r.state = byte == 0xA2 ? 2 : byte == 0xA0 ? 1 : 0;
        return false;
    case 2:
        record[0] = 0xA0;
        record[1] = 0xA2;
        record[2] = byte;
        r.state = 3;
        return false;
    case 3: {
        record[3] = byte;
        const uint16_t len = static_cast<uint16_t>(record[2] | byte << 8);
        // A zero length cannot hold even the id, so the frame is dropped and the search starts
        // over.
        if (len == 0) {
            r.state = 0;
            return false;
        }
        r.running_sum = 0;
        r.payload_count = 0;
        r.remaining = len;
        r.state = 4;
        return false;
    }
    case 4:
        // A length beyond kMaxPayload abandons the frame once that many bytes are stored, so
        // writes stay inside the record's kRxFrameSize bytes.
        if (r.payload_count >= kMaxPayload) {
            r.state = 0;
            return false;
        }
        record[4 + r.payload_count] = byte;
        r.running_sum = static_cast<uint16_t>(r.running_sum + byte);
        ++r.payload_count;
        if (--r.remaining == 0) {
            r.running_sum &= 0x7FFF;
            r.state = 5;
        }
        return false;
    case 5:
        // A checksum mismatch drops the frame and the hunt for the next A0 begins.
        r.state = byte == (r.running_sum & 0xFF) ? 6 : 0;
        return false;
    case 6:
        r.state = byte == (r.running_sum >> 8) ? 7 : 0;
        return false;
    case 7:
        // The device may put stray bytes between checksum and end marker.
        if (byte == 0xB0)
            r.state = 8;
        return false;
    case 8:
        r.state = 0;
        return byte == 0xB3;
    default:
        r.state = 0;
        return false;
    }
}

namespace {

// The count is in milliseconds of waiting for bytes that do not come (the
// time spent on bytes that do is not counted); the window runs after every
// 200 of them. Between arrivals the wait sleeps in the port until the next
// byte, the end of the count or the window's turn, whichever comes first.
int wait_with_chunk(SerialChannel& channel, uint8_t expected_id, uint16_t count, uint16_t chunk)
{
    constexpr int64_t kPumpEveryUs = 200'000;
    Clock& clock = *channel.clock;
    channel.frames_seen = 0;
    channel.read_chunk = chunk;
    // The 100 ms initial poll fills the ring before any empty waiting is counted.
    poll_port(channel, 100);
    // For example a count of 2000 gives 2,000,000 µs of empty waiting, a 2 s time-out.
    int64_t empty_left_us = static_cast<int64_t>(count) * 1000;
    int64_t until_pump_us = kPumpEveryUs;
    for (;;) {
        if (wait_cancelled(channel))
            return 1;
        const int b = channel_next_byte(channel);
        if (b >= 0) {
            if (receive_byte(channel, static_cast<uint8_t>(b))) {
                ++channel.frames_seen;
                if (channel.RxFrame[4] == expected_id)
                    return 0;
            }
            continue;
        }
        // What came before a hang-up is taken; then nothing more will come.
        if (empty_left_us <= 0 || channel.hung_up)
            return 1;
        const int64_t wait_us = std::min(empty_left_us, until_pump_us);
        const int64_t start = clock.now_us();
        // The wait is rounded up to whole milliseconds: 1500 µs left asks the port for 2 ms.
        channel_read_waiting(channel, static_cast<int>((wait_us + 999) / 1000));
        const int64_t waited = clock.now_us() - start;
        empty_left_us -= waited;
        until_pump_us -= waited;
        if (until_pump_us <= 0) {
            until_pump_us = kPumpEveryUs;
            pump_messages(channel);
        }
    }
}

}  // namespace

int wait_response(SerialChannel& channel, uint8_t expected_id, uint16_t count)
{
    return wait_with_chunk(channel, expected_id, count, 128);
}

int wait_response_fine(SerialChannel& channel, uint8_t expected_id, uint16_t count)
{
    return wait_with_chunk(channel, expected_id, count, 9);
}

}  // namespace zr45
