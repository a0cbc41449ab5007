#include "link/serial_channel.h"

#include "link/clock.h"

#include <cstdlib>

namespace zr45 {

SerialChannel* active_channel = nullptr;

namespace {
SerialChannel the_channel;
std::function<void()> message_pump;
bool cancel_wait = false;
}  // namespace

long mode_text_baud(const std::string& mode_text)
{
    return std::strtol(mode_text.c_str(), nullptr, 10);
}

SerialChannel* channel_open(const std::string& port_name, const std::string& mode_text,
                            int ring_size, int read_area_size)
{
    SerialChannel& ch = the_channel;
    ch.ring.assign(static_cast<size_t>(ring_size), 0);
    ch.ring_size = ring_size;
    ch.read_area.assign(static_cast<size_t>(read_area_size), 0);
    ch.read_area_size = static_cast<uint32_t>(read_area_size);
    ch.ring_read = ch.ring_write = 0;
    ch.handle = port_opener()(port_name, mode_text_baud(mode_text));
    if (!ch.handle)
        return nullptr;
    ch.read_chunk = 16;
    return &ch;
}

void channel_close(SerialChannel* channel)
{
    if (!channel)
        return;
    if (channel->handle) {
        channel->handle->close();
        // The device needs a moment before the port may be opened again.
        clock().sleep_us(250'000);
        channel->handle.reset();
    }
    channel->ring_read = channel->ring_write = 0;
}

bool channel_write(SerialChannel* channel, const uint8_t* bytes, uint16_t count)
{
    if (!channel || !channel->handle)
        return false;
    return channel->handle->write(bytes, count);
}

void channel_clear(SerialChannel* channel)
{
    if (channel)
        channel->ring_read = channel->ring_write = 0;
}

int channel_next_byte(SerialChannel* channel)
{
    if (!channel || channel->ring_read == channel->ring_write)
        return -1;
    uint8_t& slot = channel->ring[static_cast<size_t>(channel->ring_read)];
    const int b = slot;
    slot = 0;
    if (++channel->ring_read >= channel->ring_size)
        channel->ring_read = 0;
    return b;
}

void channel_read_once()
{
    SerialChannel* ch = active_channel;
    if (!ch || !ch->handle)
        return;
    const int want = std::min<int>(ch->read_chunk, static_cast<int>(ch->read_area_size));
    const int n = ch->handle->read(ch->read_area.data(), want);
    // More than a ring of unread bytes overwrites the oldest ones; no answer
    // the device gives comes near that size.
    for (int i = 0; i < n; ++i) {
        ch->ring[static_cast<size_t>(ch->ring_write)] = ch->read_area[static_cast<size_t>(i)];
        if (++ch->ring_write >= ch->ring_size)
            ch->ring_write = 0;
    }
}

void poll_port(uint16_t ms)
{
    Clock& c = clock();
    const int64_t end = c.now_us() + static_cast<int64_t>(ms) * 1000;
    do {
        channel_read_once();
    } while (c.now_us() < end && !cancel_wait);
}

void set_message_pump(std::function<void()> pump) { message_pump = std::move(pump); }

void pump_messages()
{
    if (message_pump)
        message_pump();
}

void sleep_pumping(uint32_t ms)
{
    while (ms > 200) {
        clock().sleep_us(200'000);
        pump_messages();
        ms -= 200;
    }
    clock().sleep_us(static_cast<int64_t>(ms) * 1000);
}

void request_wait_cancel() { cancel_wait = true; }
void clear_wait_cancel() { cancel_wait = false; }
bool wait_cancel_requested() { return cancel_wait; }

}  // namespace zr45
