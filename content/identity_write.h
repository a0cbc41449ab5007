#pragma once
// Writing the user name and the serial number into the device: the request
// data, the checks of the typed text and of the device's echo, and the two
// "Update" operations.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace zr45 {

// The text with every blank (0x20) removed, wherever it stands.
std::string without_blanks(const std::string& text);

constexpr int kUserNameWriteMax = 15;
// A name the device takes: 1 to 15 characters.
bool user_name_acceptable(const std::string& name);
// The request data after the id 0x05: the sub-code 0x03, then the 16-byte
// name field (the name, zero bytes after it; byte 16 always 0).
std::array<uint8_t, 17> user_name_request(const std::string& name);
// Whether the answer's payload (byte 0 the id) echoes the name from byte 1.
bool user_name_echoed(const uint8_t* payload, int length, const std::string& name);

constexpr int32_t kSerialNumberMax = 999999999;
// The serial number box's text (blanks already removed): the number, or the
// text of the box that refuses it.
struct SerialNumberText {
    std::optional<int32_t> value;
    std::string refusal;
};
SerialNumberText parse_serial_number(const std::string& text);
// The request data after the id 0x05: the sub-code 0x02, then the number as
// u32 little-endian.
std::array<uint8_t, 5> serial_number_request(int32_t serial_number);
// Whether payload bytes 1-4 echo the number.
bool serial_number_echoed(const uint8_t* payload, int length, int32_t serial_number);

class Session;

// The user name's "Update": writes Edit_username without its blanks; on a
// matching echo the identity takes it over and is shown again. 0 written,
// 1 no port, refused, no answer or a wrong echo.
int write_user_name(Session& s);
// "Update SNo": writes MaskEdit_sno without its blanks; on a matching echo the
// identity takes it over and is shown again. Then, whatever the outcome of the
// write, the log clear and the power off when their boxes are checked.
// 0 when the write and what followed it succeeded, 1 otherwise.
int write_serial_number(Session& s);

}  // namespace zr45
