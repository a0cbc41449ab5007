#pragma once
// Finding the device when it is mounted as a USB drive: among the mounted
// volumes, the first (by mount point) whose disk reports the device's SCSI
// vendor and model, and its log file "GPSLOG.SBP" in the volume's root.
#include "host/drives.h"

#include <optional>
#include <string>

namespace zr45 {

class Session;

// The inquiry identification the device's disk answers with: vendor "STM...",
// product "SD FLa..." or "SD FLA...", compared on those characters only.
bool is_device_signature(const std::string& vendor, const std::string& product);

// The device's volume: its mount point, or nothing when no mounted volume is
// the device.
std::optional<std::string> find_device_volume(const DriveRoots& roots);

// Looks for the device's volume and its log file. When the file is there, it
// becomes the name the log-file open dialog starts with, a box shows its path,
// and the result is 1; otherwise 0 and nothing is shown.
int detect_log_drive(Session& s, const DriveRoots& roots);

}  // namespace zr45
