#pragma once
// What a user can do about a connection that failed: after the generic lines,
// one line that names the cause the system gave for a port that did not open,
// or says that a port opened but nothing answered.
#include <optional>
#include <string>
#include <vector>

namespace zr45 {

// Why the port could not be opened and what to do, from the error the open
// gave (an errno value; 0 when it is not known, and then the text is empty).
// ports are the serial ports there are, when known.
std::string port_open_advice(const std::string& port, int error,
                             const std::optional<std::vector<std::string>>& ports);

// The port opened, but no device answered.
std::string no_answer_advice(const std::string& port);

}  // namespace zr45
