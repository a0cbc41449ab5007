#pragma once
// A serial channel to one device: the open port, the receive ring the waits
// feed from, the frame receiver with the last frame it took, and what every
// wait rests on (the clock, the message pump, the cancel request). There is no
// reader thread; bytes are only taken from the port while a caller polls it.
// Each session owns one channel; nothing here is shared between channels.
#include "host/serial_port.h"
#include "link/clock.h"
#include "link/frame_receiver.h"

#include <array>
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
    // Why the last open failed (an errno value; 0 when it opened or the
    // opener could not tell).
    int open_error = 0;
    uint16_t read_chunk = 16;

    // The receive record: A0 A2, L as received, then the payload from byte 4.
    std::array<uint8_t, kRxFrameSize> RxFrame{};
    FrameReceiver receiver;
    // Complete frames of any id seen during the current wait.
    int frames_seen = 0;

    // Where time comes from; tests put a fake clock here.
    Clock* clock = &system_clock();
    // How channel_open reaches a port: the platform's serial port unless a
    // test or the in-process simulator joins another.
    PortOpener opener = open_serial_port;
    // Window messages: the window passes a call that processes its pending
    // events, the command line passes nothing.
    std::function<void()> message_pump;
    // A close request while an operation waits ends the wait as a time-out.
    bool cancel_wait = false;
    // Asked at every step of a wait (an interrupt of the whole program):
    // true sets cancel_wait.
    std::function<bool()> stop_requested;
    // The port hung up (the device was unplugged) since it was opened: every
    // wait and pause ends at once, as a time-out. on_hang_up is told once,
    // the moment it is noticed.
    bool hung_up = false;
    std::function<void()> on_hang_up;
};

constexpr int kChannelBufferSize = 8320;

// Opens the port at the bit rate of a mode text such as "921600,N,8,1", with
// fresh ring and read area; false when the port cannot be opened.
bool channel_open(SerialChannel& channel, const std::string& port_name, const std::string& mode_text,
                  int ring_size, int read_area_size);
bool channel_is_open(const SerialChannel& channel);
// Whether the port has hung up; asks the port, and tells on_hang_up the
// first time.
bool channel_hung_up(SerialChannel& channel);
void channel_close(SerialChannel& channel);
bool channel_write(SerialChannel& channel, const uint8_t* bytes, uint16_t count);
// Drops the unread bytes and any half frame the receiver holds.
void channel_clear(SerialChannel& channel);
int channel_next_byte(SerialChannel& channel);
void channel_read_once(SerialChannel& channel);
// Reads into the ring what arrives within timeout_ms, returning as soon as
// anything has; the number of bytes read.
int channel_read_waiting(SerialChannel& channel, int timeout_ms);
void poll_port(SerialChannel& channel, uint16_t ms);

// The bit rate of a mode text ("%ld,N,8,1"); 0 when it has none.
long mode_text_baud(const std::string& mode_text);

// Whether the running wait is to end: cancel_wait, set by a close request,
// or set now because stop_requested answers true.
bool wait_cancelled(SerialChannel& channel);

void pump_messages(SerialChannel& channel);
// Sleeps on the channel's clock, letting the window run every 200 ms. Both
// sleeps end early when the port hangs up (there is no device to wait for)
// or the wait is cancelled.
void sleep_pumping(SerialChannel& channel, uint32_t ms);
// Sleeps without letting the window run (pauses the device needs).
void sleep_plain(SerialChannel& channel, uint32_t ms);

}  // namespace zr45
