// Interrupt requests on Windows: the console's control events, noted as the
// POSIX signals they stand for (so the exit status is 128 plus the same
// number). The handler runs on a thread of its own and only notes the event.
#include "host/interrupt.h"

#include <windows.h>

namespace zr45 {

namespace {

volatile LONG requested = 0;

BOOL WINAPI note_request(DWORD event)
{
    const LONG signal = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? 2   // SIGINT
                        : event == CTRL_CLOSE_EVENT                         ? 1   // SIGHUP: the console went
                                                                            : 15;  // SIGTERM: logoff, shutdown
    // A second request goes on to the default handler, which ends the program.
    return InterlockedCompareExchange(&requested, signal, 0) == 0 ? TRUE : FALSE;
}

}  // namespace

void catch_interrupts() { SetConsoleCtrlHandler(note_request, TRUE); }

int interrupt_signal() { return static_cast<int>(requested); }

}  // namespace zr45
