/*
 * Turns a failed port open into one line of advice, built from the port name, the errno the open
 * reported and the list of serial ports. Errors for a missing device name the ports there are, and
 * permission errors look at the device file's owner and mode. Busy errors name the kinds of
 * program that may hold the port.
 */
#include "connection/port_advice.h"

#include "host/file_owner.h"
#include "model/text.h"

#include <cerrno>
#include <cstring>

namespace zr45 {

namespace {

// The end of a line: which ports there are, with its closing mark.
std::string ports_there(const std::optional<std::vector<std::string>>& ports)
{
    // No list at all differs from an empty list: the first means the listing failed, the second
    // that no port exists.
    if (!ports)
        return "the serial ports cannot be listed.";
    if (ports->empty())
        return "there is no serial port: is the device plugged in?";
    std::string list;
    for (const std::string& p : *ports)
        list += (list.empty() ? "" : ", ") + p;
    return "the serial ports are " + list + ".";
}

// A port the user may not open: the device file's group grants it on a stock
// system (dialout), and membership counts only from the next login.
std::string permission_advice(const std::string& port)
{
    const std::optional<FileOwner> owner = file_owner(port);
    if (!owner)
        return format("You may not open %s (permission denied).", port.c_str());
    // Joining the group is suggested only when the group may read and write the file and is not
    // the superuser group; otherwise the owner, group and octal mode are shown.
    if (!owner->group_may_read_write || owner->group_is_superuser)
        return format("You may not open %s: it belongs to user %s, group %s (mode %04o); ask the administrator for "
                      "access to it.",
                      port.c_str(), owner->user.c_str(), owner->group.c_str(), owner->mode);
    return format("You may not open %s: only members of group %s may. Add yourself with \"sudo usermod -aG %s "
                  "$USER\", then log out and in again (the membership counts from the next login).",
                  port.c_str(), owner->group.c_str(), owner->group.c_str());
}

}  // namespace

std::string port_open_advice(const std::string& port, int error,
                             const std::optional<std::vector<std::string>>& ports)
{
    // An empty port is checked before the error, since there is no file to report on.
    if (port.empty())
        return "No port is chosen: " + ports_there(ports);
    switch (error) {
    // Error 0 gives an empty text, which the caller treats as nothing to log.
    case 0:
        return {};
    case ENOENT:
    case ENODEV:
    case ENXIO:
        return format("Port %s does not exist; %s", port.c_str(), ports_there(ports).c_str());
    case EACCES:
    case EPERM:
        return permission_advice(port);
    case EBUSY:
    case EWOULDBLOCK:
        return format("Port %s is in use by another program (another zr45 or zr45util, a terminal program, "
                      "ModemManager): end it, then try again.",
                      port.c_str());
    case ENOTTY:
        return format("%s is not a serial port; %s", port.c_str(), ports_there(ports).c_str());
    // Any other errno falls back to the system's message for it.
    default:
        return format("Port %s cannot be opened: %s.", port.c_str(), std::strerror(error));
    }
}

std::string no_answer_advice(const std::string& port)
{
    return format("Port %s opened, but nothing answered: is the device switched on and in ZRLink mode?",
                  port.c_str());
}

}  // namespace zr45
