#include "sim/pty_server.h"

#include "link/clock.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace zr45::sim {

PtyServer::~PtyServer() { unplug(); }

std::string PtyServer::open()
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return {};
    const char* name = ::ptsname(master_);
    if (!name)
        return {};
    std::string path = name;
    slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ >= 0) {
        // Raw from the start, so nothing the PC sends is echoed or translated
        // even before it sets the line up.
        termios t{};
        if (::tcgetattr(slave_, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(slave_, TCSANOW, &t);
        }
    }
    return path;
}

void PtyServer::unplug()
{
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
    slave_ = master_ = -1;
}

void PtyServer::serve(const std::atomic<bool>& stop)
{
    Clock& clk = system_clock();
    std::vector<uint8_t> in(4096);
    std::vector<uint8_t> pending;
    size_t pending_pos = 0;
    int64_t next_release_check = 0;
    while (!stop && master_ >= 0) {
        const int64_t now = clk.now_us();
        int timeout_ms = 50;
        const int64_t due = model_.next_output_us();
        if (pending_pos < pending.size())
            timeout_ms = 1;
        else if (due >= 0)
            timeout_ms = static_cast<int>(std::max<int64_t>(0, (due - now + 999) / 1000));
        pollfd p{master_, POLLIN, 0};
        if (pending_pos < pending.size())
            p.events |= POLLOUT;
        ::poll(&p, 1, std::min(timeout_ms, 50));
        if (p.revents & POLLIN) {
            const ssize_t n = ::read(master_, in.data(), in.size());
            if (n > 0)
                model_.receive(in.data(), static_cast<size_t>(n), clk.now_us());
        }
        if (pending_pos >= pending.size()) {
            pending.resize(65536);
            pending.resize(model_.take_output(clk.now_us(), pending.data(), pending.size()));
            pending_pos = 0;
        }
        while (pending_pos < pending.size()) {
            const ssize_t n = ::write(master_, pending.data() + pending_pos, pending.size() - pending_pos);
            if (n <= 0)
                break;
            pending_pos += static_cast<size_t>(n);
        }
        if (model_.unplug_requested() && pending_pos >= pending.size() && !unread_by_pc())
            unplug();
        // A few times a second is soon enough for a program opening the port.
        if (clk.now_us() >= next_release_check) {
            release_abandoned_port();
            next_release_check = clk.now_us() + 100'000;
        }
    }
}

// A program that holds the port marks it exclusive (TIOCEXCL) and locks it
// (flock). Its close clears the mark; a kill does not, and the mark outlives
// it here because the pseudo-terminal stands, where a real device's port is
// released with its last close. So a mark that no lock backs is what a
// killed holder left: cleared, the next program opens the port.
void PtyServer::release_abandoned_port()
{
    int exclusive = 0;
    if (slave_ < 0 || ::ioctl(slave_, TIOCGEXCL, &exclusive) != 0 || !exclusive)
        return;
    if (::flock(slave_, LOCK_EX | LOCK_NB) != 0)
        return;  // its holder still runs
    // The lock goes first: while the mark stands, no other program gets in
    // between to find the port locked.
    ::flock(slave_, LOCK_UN);
    ::ioctl(slave_, TIOCNXCL);
}

// A hang-up throws away what the port holds unread: the cable goes once the
// PC has taken every byte sent before it, however long the PC takes. (A poll
// of the port counts the bytes still on their way into it too, which a
// FIONREAD would miss.)
bool PtyServer::unread_by_pc() const
{
    pollfd p{slave_, POLLIN, 0};
    return slave_ >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

}  // namespace zr45::sim
