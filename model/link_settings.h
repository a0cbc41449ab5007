#pragma once
#include <cstdint>
#include <string>

namespace zr45 {

// The port and baud position of the last connection that synchronised.
struct LinkSettings {
    uint8_t port_number = 0;  // the "COMn" number; 0 = none
    uint8_t baud_index = 6;
    std::string port_path;    // the port as typed or listed (a device path on Linux)
};

}  // namespace zr45
