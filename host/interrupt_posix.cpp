#include "host/interrupt.h"

#include <csignal>

namespace zr45 {

namespace {

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
volatile std::sig_atomic_t requested = 0;

// Notes the first request; any later one, of whichever kind, ends the
// program (sigaction is safe in a handler).
void note_request(int signal)
{
    requested = signal;
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    for (int s : kSignals)
        ::sigaction(s, &plain, nullptr);
}

}  // namespace

void catch_interrupts()
{
    struct sigaction action {};
    action.sa_handler = note_request;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    // No SA_RESTART: a read of the terminal (a question) returns at once.
    action.sa_flags = 0;
    for (int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

int interrupt_signal() { return requested; }

}  // namespace zr45
