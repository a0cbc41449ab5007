#pragma once
// A serial port as the serial channel uses it: a read that waits about a
// millisecond for bytes and returns what has arrived, a bounded write, word
// of a hang-up, and a close that puts the port back as it was found. The
// system's port is opened here (on POSIX systems a tty); tests and the
// simulator join the channel to a device model through MemoryPort.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zr45 {

class Port {
public:
    virtual ~Port() = default;
    // Waits up to about 1 ms for input and returns the number of bytes read
    // (0 when nothing arrived or the port failed).
    virtual int read(uint8_t* buf, int max) = 0;
    // Waits up to timeout_ms for input and returns what has arrived as soon as
    // anything has (0 when nothing came in that time, or at once after a
    // hang-up). A port that can block in the system overrides it; by default
    // it reads a millisecond at a time.
    virtual int read_waiting(uint8_t* buf, int max, int timeout_ms)
    {
        int n = 0;
        for (int waited = 0; n == 0 && waited < timeout_ms && !hung_up(); ++waited)
            n = read(buf, max);
        return n;
    }
    // Writes all bytes or gives up after count + 10 ms; true when all went out.
    virtual bool write(const uint8_t* data, int count) = 0;
    // True once the port has hung up or failed (a USB device pulled out):
    // nothing more will come in and writes fail. Asking does not wait.
    virtual bool hung_up() { return false; }
    // Drops pending input, restores the settings found at open and closes.
    virtual void close() = 0;
};

// Opens a port by name at the given bit rate (8N1); nullptr when it cannot be
// opened (absent, not the user's to open, or held by another process), with
// errno saying why (an opener that cannot tell leaves it alone).
using PortOpener = std::function<std::unique_ptr<Port>(const std::string& name, long baud)>;

// The platform's serial port (on Linux a tty device path).
std::unique_ptr<Port> open_serial_port(const std::string& name, long baud);

}  // namespace zr45
