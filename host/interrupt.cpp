#include "host/interrupt.h"

namespace zr45 {

// The POSIX numbers, which Windows' requests are given too.
std::string interrupt_name(int signal)
{
    switch (signal) {
    case 1: return "SIGHUP";
    case 2: return "SIGINT";
    case 15: return "SIGTERM";
    default: return "signal " + std::to_string(signal);
    }
}

}  // namespace zr45
