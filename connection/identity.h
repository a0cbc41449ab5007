#pragma once
// The identity and status queries, the boxes that show them, and the name
// proposed for the next downloaded log file.
#include <cstdint>
#include <ctime>
#include <string>

#include "model/identity.h"

namespace zr45 {

class Session;

// Firmware version, settings read and logger status; 0 on success, 5 on a time-out.
int query_firmware_and_status(Session& s);
// Copies identity and status into the "Settings" and "Log Data" boxes.
void show_identity_and_status(Session& s);
// The window caption naming the connected device: the program's caption,
// then " (%09d::%s)" with the serial number and the user name.
std::string device_caption(const DeviceIdentity& id);

// The session's local date as YYYYMMDD and time as HHMMSS (the PC's clock
// unless the session has another source).
std::string date_text(const Session& s);
std::string time_text(const Session& s);

// The current directory joined with USER_SERIAL_DATE_TIME.sbp.
std::string default_log_file_name(const Session& s);

}  // namespace zr45
