#include "link/serial_channel.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace zr45 {

long mode_text_baud(const std::string& mode_text)
{
    return std::strtol(mode_text.c_str(), nullptr, 10);
}

bool channel_open(SerialChannel& ch, const std::string& port_name, const std::string& mode_text,
                  int ring_size, int read_area_size)
{
    ch.ring.assign(static_cast<size_t>(ring_size), 0);
    ch.ring_size = ring_size;
    ch.read_area.assign(static_cast<size_t>(read_area_size), 0);
    ch.read_area_size = static_cast<uint32_t>(read_area_size);
    ch.ring_read = ch.ring_write = 0;
    ch.read_chunk = 16;
    ch.hung_up = false;
    errno = 0;
    ch.handle = ch.opener ? ch.opener(port_name, mode_text_baud(mode_text)) : nullptr;
    ch.open_error = ch.handle ? 0 : errno;
    return ch.handle != nullptr;
}

bool channel_is_open(const SerialChannel& channel) { return channel.handle != nullptr; }

bool channel_hung_up(SerialChannel& channel)
{
    if (!channel.hung_up && channel.handle && channel.handle->hung_up()) {
        channel.hung_up = true;
        if (channel.on_hang_up)
            channel.on_hang_up();
    }
    return channel.hung_up;
}

void channel_close(SerialChannel& channel)
{
    if (channel.handle) {
        channel.handle->close();
        // The device needs a moment before the port may be opened again (a
        // device that is gone needs none).
        if (!channel.hung_up)
            channel.clock->sleep_us(250'000);
        channel.handle.reset();
    }
    channel.ring_read = channel.ring_write = 0;
}

bool channel_write(SerialChannel& channel, const uint8_t* bytes, uint16_t count)
{
    if (!channel.handle)
        return false;
    if (channel.handle->write(bytes, count))
        return true;
    channel_hung_up(channel);
    return false;
}

void channel_clear(SerialChannel& channel)
{
    channel.ring_read = channel.ring_write = 0;
    // The half frame of an earlier answer is no start for the next one.
    channel.receiver.state = 0;
}

int channel_next_byte(SerialChannel& channel)
{
    if (channel.ring_read == channel.ring_write)
        return -1;
    uint8_t& slot = channel.ring[static_cast<size_t>(channel.ring_read)];
    const int b = slot;
    slot = 0;
    if (++channel.ring_read >= channel.ring_size)
        channel.ring_read = 0;
    return b;
}

namespace {

// One read of up to read_chunk bytes into the ring, waiting up to timeout_ms
// for them; the number of bytes read.
int read_into_ring(SerialChannel& ch, int timeout_ms)
{
    if (!ch.handle)
        return 0;
    const int want = std::min<int>(ch.read_chunk, static_cast<int>(ch.read_area_size));
    const int n = timeout_ms <= 1 ? ch.handle->read(ch.read_area.data(), want)
                                  : ch.handle->read_waiting(ch.read_area.data(), want, timeout_ms);
    if (n <= 0) {
        channel_hung_up(ch);
        return 0;
    }
    // More than a ring of unread bytes overwrites the oldest ones; no answer
    // the device gives comes near that size.
    for (int i = 0; i < n; ++i) {
        ch.ring[static_cast<size_t>(ch.ring_write)] = ch.read_area[static_cast<size_t>(i)];
        if (++ch.ring_write >= ch.ring_size)
            ch.ring_write = 0;
    }
    return n;
}

}  // namespace

void channel_read_once(SerialChannel& ch) { read_into_ring(ch, 1); }

int channel_read_waiting(SerialChannel& ch, int timeout_ms) { return read_into_ring(ch, timeout_ms); }

void poll_port(SerialChannel& channel, uint16_t ms)
{
    // Reads all that comes in for ms milliseconds, sleeping in the port's
    // wait between arrivals.
    Clock& c = *channel.clock;
    const int64_t end = c.now_us() + static_cast<int64_t>(ms) * 1000;
    do {
        const int64_t left_ms = (end - c.now_us() + 999) / 1000;
        read_into_ring(channel, static_cast<int>(std::max<int64_t>(left_ms, 1)));
    } while (c.now_us() < end && !wait_cancelled(channel) && !channel.hung_up);
}

bool wait_cancelled(SerialChannel& channel)
{
    if (!channel.cancel_wait && channel.stop_requested && channel.stop_requested())
        channel.cancel_wait = true;
    return channel.cancel_wait;
}

void pump_messages(SerialChannel& channel)
{
    if (channel.message_pump)
        channel.message_pump();
}

namespace {

// Sleeps ms on the channel's clock in short steps, looking for a hang-up
// between them; between is called after every 200 ms slept.
void sleep_watching(SerialChannel& channel, uint32_t ms, const std::function<void()>& between)
{
    constexpr int64_t kStepUs = 20'000;
    constexpr int64_t kBetweenUs = 200'000;
    int64_t left_us = static_cast<int64_t>(ms) * 1000;
    int64_t until_between_us = kBetweenUs;
    while (left_us > 0 && !channel_hung_up(channel) && !wait_cancelled(channel)) {
        const int64_t step = std::min({kStepUs, left_us, until_between_us});
        channel.clock->sleep_us(step);
        left_us -= step;
        until_between_us -= step;
        if (until_between_us == 0) {
            until_between_us = kBetweenUs;
            if (between && left_us > 0)
                between();
        }
    }
}

}  // namespace

void sleep_pumping(SerialChannel& channel, uint32_t ms)
{
    sleep_watching(channel, ms, [&channel] { pump_messages(channel); });
}

void sleep_plain(SerialChannel& channel, uint32_t ms) { sleep_watching(channel, ms, nullptr); }

}  // namespace zr45
