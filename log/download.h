#pragma once
// The device's log: where its circular area lies, the download into a log
// file in chunks with retries, the clears, and the device's own header.
#include <cstdint>
#include <string>

#include "model/log_area.h"

namespace zr45 {


constexpr uint16_t kDownloadChunk = 8192;

class Session;

class ReplacingFile;

// What becomes of the file of a failed download, and the line that says so:
// at a name that was free, what arrived is put in place ("Incomplete log file
// kept: NAME (N bytes)"); a file that stood there stays as it was ("...
// not kept: NAME is as it was"). A transfer that was stopped (an interrupt,
// the window closed) keeps nothing: the user asked for it to end.
std::string keep_incomplete_file(const std::string& kind, const std::string& name, ReplacingFile& file,
                                 bool stopped);

// The log information request; 0 answered, 1 no port, 5 no answer. The
// answer is the device's log area, and log_area_line() of it in the log.
int read_log_info(Session& s);
// "DLG addr=...h,size=...h,cyc_start=...h,cyc_blank=...h".
std::string log_area_line(const LogArea& area);
// Downloads the log into the file named in Edit_Filename; 0 when done or
// when there was nothing to do (no data), 1 on failure or when the file there
// was kept (overwrite declined).
int download_log(Session& s);

enum class ClearMode : uint8_t { Full = 0x0B, Quick = 0x04 };
// 0 cleared, 1 no port, 3 no acknowledgement, 4 not completed in time.
int clear_log(Session& s, ClearMode mode);
// "Clear Log": asks first, then a full clear with the button disabled (other
// operations call it with from_button false). 0 cleared or declined, 1 no
// port, else clear_log's status.
int ask_and_clear_log(Session& s, bool from_button = true);

// "SBP Header" clicked: the header of the next log file is rebuilt from the
// identity and settings; the download reads the box.
void rebuild_sbp_header(Session& s);
// Asks the device for its own 64-byte header; 0 received, 1 no port, 5 no answer.
int request_sbp_header(Session& s);

}  // namespace zr45
