#pragma once
// The user or the system asking the program to end (Ctrl-C, the terminal
// closed, a polite kill). The handler only notes the request: the running
// step sees it at its next wait, stops, and the program cleans up (the
// device let go, the port closed, no file half-written) before it ends.
// A second request is not caught: it ends the program at once.
#include <string>

namespace zr45 {

// From now on, an interrupt request is noted instead of ending the program.
void catch_interrupts();
// The signal number of the first request (SIGINT, SIGTERM or SIGHUP), 0
// while none came.
int interrupt_signal();
// Its name for a line that tells of it ("SIGINT").
std::string interrupt_name(int signal);

}  // namespace zr45
