// The serial port on Linux (and other POSIX systems): exclusive, raw 8N1.
//
// Exclusive means no second process may open the port while we hold it.
// TIOCEXCL refuses other opens, but root ignores it, so we also take an
// advisory flock that every instance of this program asks for.
// Reads wait in poll() for at most a millisecond, so a wait on a silent device
// sleeps instead of spinning. A hang-up (the device unplugged) is remembered
// and told through hung_up(), so no wait sleeps out its time on a dead port.
#include "host/serial_port.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace zr45 {
namespace {

speed_t speed_for(long baud)
{
    switch (baud) {
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    case 38400: return B38400;
    case 57600: return B57600;
    case 115200: return B115200;
    case 230400: return B230400;
    case 460800: return B460800;
    case 921600: return B921600;
    default: return B0;
    }
}

class PosixSerialPort final : public Port {
public:
    PosixSerialPort(int fd, bool have_saved, const termios& saved)
        : fd_(fd), have_saved_(have_saved), saved_(saved) {}
    ~PosixSerialPort() override { close(); }

    int read(uint8_t* buf, int max) override { return read_waiting(buf, max, 1); }

    // Sleeps in poll() until a byte arrives, the port hangs up or the time is up.
    int read_waiting(uint8_t* buf, int max, int timeout_ms) override
    {
        if (fd_ < 0 || max <= 0 || hung_up_)
            return 0;
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, timeout_ms) <= 0)
            return 0;
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(fd_, buf, static_cast<size_t>(max));
            if (n > 0)
                return static_cast<int>(n);
            if (n < 0)
                note_failure(errno);
        }
        // An unplugged device's port polls ready at once and for ever; say
        // so instead of reading it again.
        if (p.revents & (POLLHUP | POLLERR | POLLNVAL))
            hung_up_ = true;
        return 0;
    }

    bool write(const uint8_t* data, int count) override
    {
        if (fd_ < 0 || hung_up_)
            return false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int64_t>(count) + 10);
        int done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, data + done, static_cast<size_t>(count - done));
            if (n > 0) {
                done += static_cast<int>(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                note_failure(errno);
                return false;
            }
            const auto left_us =
                std::chrono::duration_cast<std::chrono::microseconds>(deadline - std::chrono::steady_clock::now()).count();
            if (left_us <= 0)
                return false;
            pollfd p{fd_, POLLOUT, 0};
            ::poll(&p, 1, static_cast<int>((left_us + 999) / 1000));
        }
        return true;
    }

    bool hung_up() override
    {
        if (!hung_up_ && fd_ >= 0) {
            // No events asked for: poll reports only a hang-up or an error.
            pollfd p{fd_, 0, 0};
            if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)))
                hung_up_ = true;
        }
        return hung_up_;
    }

    void close() override
    {
        if (fd_ < 0)
            return;
        ::tcflush(fd_, TCIFLUSH);
        if (have_saved_)
            ::tcsetattr(fd_, TCSANOW, &saved_);
        ::ioctl(fd_, TIOCNXCL);
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
        fd_ = -1;
    }

private:
    // The errors of a port whose device has gone away.
    void note_failure(int error)
    {
        if (error == EIO || error == ENXIO || error == ENODEV || error == EPIPE)
            hung_up_ = true;
    }

    int fd_;
    bool hung_up_ = false;
    bool have_saved_;
    termios saved_;
};

}  // namespace

std::unique_ptr<Port> open_serial_port(const std::string& name, long baud)
{
    int fd = ::open(name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    if (!::isatty(fd) || ::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        // The caller tells the user why: the close must not replace the cause.
        const int cause = errno;
        ::close(fd);
        errno = cause;
        return nullptr;
    }
    termios saved{};
    const bool have_saved = ::tcgetattr(fd, &saved) == 0;
    // Line settings that the port refuses are not fatal: the port counts as
    // open with whatever state it has.
    if (have_saved) {
        termios t = saved;
        ::cfmakeraw(&t);
        t.c_cflag &= ~(PARENB | CSTOPB | CSIZE | CRTSCTS);
        t.c_cflag |= CS8 | CLOCAL | CREAD;
        t.c_iflag &= ~(IXON | IXOFF | IXANY);
        t.c_cc[VMIN] = 0;
        t.c_cc[VTIME] = 0;
        if (speed_t s = speed_for(baud); s != B0)
            ::cfsetspeed(&t, s);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    return std::make_unique<PosixSerialPort>(fd, have_saved, saved);
}

}  // namespace zr45
