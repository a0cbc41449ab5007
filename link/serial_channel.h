#pragma once
// The one serial channel of the process: the open port, the receive ring the
// waits feed from, and the timed polling and message pumping every wait rests on.
// There is no reader thread; bytes are only taken from the port while a caller
// polls it.
#include "link/port.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace zr45 {

struct SerialChannel {
    int32_t ring_write = 0;
    int32_t ring_read = 0;
    std::vector<uint8_t> ring;
    int32_t ring_size = 0;
    std::vector<uint8_t> read_area;
    uint32_t read_area_size = 0;
    std::unique_ptr<Port> handle;  // null while closed
    uint16_t read_chunk = 16;
};

constexpr int kChannelBufferSize = 8320;

// The open channel, or nullptr while no port is open.
extern SerialChannel* active_channel;

// Opens the port at the bit rate of a mode text such as "921600,N,8,1".
// Returns the process's one channel, re-initialised, or nullptr.
SerialChannel* channel_open(const std::string& port_name, const std::string& mode_text,
                            int ring_size, int read_area_size);
void channel_close(SerialChannel* channel);
bool channel_write(SerialChannel* channel, const uint8_t* bytes, uint16_t count);
void channel_clear(SerialChannel* channel);
int channel_next_byte(SerialChannel* channel);
void channel_read_once();
void poll_port(uint16_t ms);

// The bit rate of a mode text ("%ld,N,8,1"); 0 when it has none.
long mode_text_baud(const std::string& mode_text);

// Window messages: the window passes a call that processes its pending events,
// the command line passes nothing.
void set_message_pump(std::function<void()> pump);
void pump_messages();
void sleep_pumping(uint32_t ms);

// A close request while an operation waits ends the wait as a time-out.
void request_wait_cancel();
void clear_wait_cancel();
bool wait_cancel_requested();

}  // namespace zr45
