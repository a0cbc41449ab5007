/*
 * Talks to the device over the session's serial channel to learn where its log lies, copy the
 * logged records into a file, clear the log and ask for the device's header. read_log_info fills
 * s.device.log_area, and download_log reads it again before every download, checks it, and hands
 * it to fetch_records. The records go through a ReplacingFile, so the named file is replaced only
 * when commit() runs after every chunk has arrived. A failed download goes through
 * keep_incomplete_file. A Quick clear may follow a successful download, and ask_and_clear_log
 * wraps a Full clear with a question.
 */
#include "log/download.h"

#include "connection/identity.h"
#include "core/session.h"
#include "link/frame.h"
#include "link/memory_read.h"
#include "link/messages.h"
#include "log/browse.h"
#include "log/output_file.h"
#include "model/text.h"

#include <cstring>

namespace zr45 {

std::string keep_incomplete_file(const std::string& kind, const std::string& name, ReplacingFile& file,
                                 bool stopped)
{
    // The stopped check comes first, so a stopped transfer leaves nothing behind even at a free
    // name.
    if (stopped) {
        file.discard();
        return format("Incomplete %s file not kept: the transfer was stopped", kind.c_str());
    }
    // Any target that is not a free name, an existing file included, keeps what stood there. Only
    // a fresh name receives the partial data.
    if (file.target_kind() != PathKind::Free) {
        file.discard();
        return format("Incomplete %s file not kept: %s is as it was", kind.c_str(), name.c_str());
    }
    // commit() puts the partial data at the name. When it fails, error() holds the errno whose
    // text goes into the line.
    if (!file.commit())
        return format("Incomplete %s file not kept: %s (%s)", kind.c_str(), name.c_str(), std::strerror(file.error()));
    return format("Incomplete %s file kept: %s (%llu bytes)", kind.c_str(), name.c_str(),
                  static_cast<unsigned long long>(file.size()));
}

int read_log_info(Session& s)
{
    SerialChannel& ch = s.device.channel;
    LogArea& area = s.device.log_area;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    send_command(ch, msg::LOG_INFO);
    // An answer too short to hold the four addresses is no answer: its
    // missing fields would be read from whatever an earlier frame left.
    if (wait_response(ch, msg::reply_to(msg::LOG_INFO), 2000) != 0 || rx_payload_length(ch) < 17) {
        s.log_line("Read Log Info failed !");
        return 5;
    }
    // The first payload byte is skipped and the four little-endian 32-bit fields follow it, so 1 +
    // 4 × 4 = 17 bytes is the least the length check above accepts.
    const uint8_t* p = rx_payload(ch) + 1;
    area = LogArea{get_u32le(p), get_u32le(p + 4), get_u32le(p + 8), get_u32le(p + 12)};
    s.log_line(log_area_line(area));
    return 0;
}

std::string log_area_line(const LogArea& area)
{
    return format("DLG addr=%08xh,size=%08xh,cyc_start=%08xh,cyc_blank=%08xh", area.dlg_addr, area.size,
                  area.cyc_start, area.cyc_blank);
}

namespace {

enum class Fetch { Done, NoAnswer, WrongLength, WriteFailed };

// Fetches the points from the device into the open file, chunk by chunk.
Fetch fetch_records(Session& s, ReplacingFile& out, uint32_t total)
{
    SerialChannel& ch = s.device.channel;
    const LogArea& area = s.device.log_area;
    FrontEnd& fe = s.ui();
    // The end is computed in 64 bits, so an area that ends at the top of the 32-bit range does not
    // wrap to a small number.
    const uint64_t area_end = uint64_t(area.dlg_addr) + area.size;
    // Reading starts at cyc_start and may run past the area's end, where it goes on from dlg_addr,
    // so the area is walked as a ring.
    uint32_t address = area.cyc_start;
    uint32_t remaining = total;
    uint32_t done = 0;
    // The same count serves a shorter last chunk.
    const uint16_t wait_count = kDownloadChunk / 4096 * 250 + 150;
    while (remaining > 0) {
        uint32_t length = std::min<uint32_t>(kDownloadChunk, remaining);
        // A chunk never crosses the area's end. With area_end 0x11000 and address 0x10800, the
        // chunk is cut to 0x800 bytes; address then reaches area_end and wraps to dlg_addr.
        if (length >= area_end - address)
            length = static_cast<uint32_t>(area_end - address);
        // wait_count is 8192 / 4096 × 250 + 150 = 650 for every chunk. The callback logs each
        // retry with the channel's frame count and repeats the current progress.
        const MemoryRead read =
            read_memory_block(ch, address, static_cast<uint16_t>(length), wait_count, [&] {
                s.log_line(format("Timeout:No ack,retry..%d", ch.frames_seen));
                fe.set_progress(done, total);
            });
        if (read == MemoryRead::NoAnswer)
            return Fetch::NoAnswer;
        if (read == MemoryRead::WrongLength)
            return Fetch::WrongLength;
        // The data starts after the payload's first byte, as in read_log_info. A failed write ends
        // the fetch with WriteFailed and leaves the file uncommitted.
        if (!out.write(rx_payload(ch) + 1, length))
            return Fetch::WriteFailed;
        address += length;
        if (address >= area_end)
            address = area.dlg_addr;
        done += length;
        remaining -= length;
        fe.set_progress(done, total);
    }
    return Fetch::Done;
}

}  // namespace

int download_log(Session& s)
{
    SerialChannel& ch = s.device.channel;
    const LogArea& area = s.device.log_area;
    FormState& f = s.form;
    FrontEnd& fe = s.ui();
    if (!channel_is_open(ch)) {
        fe.message_box("Com port error!");
        return 1;
    }
    // Going on with the addresses of an earlier answer would fetch whatever
    // the device holds there now (after a clear: erased memory) as records.
    if (read_log_info(s) != 0) {
        fe.message_box("Read Log Info failed, download stopped!");
        return 1;
    }
    if (!log_area_sane(area)) {
        s.log_line("Log area out of range!");
        fe.message_box("The device reported an invalid log area, download stopped!");
        return 1;
    }
    // Only whole records are counted, so a trailing part of a record is dropped. total is later
    // recomputed from points, which makes it a whole multiple of kSbpRecordSize.
    const uint32_t points = logged_bytes(area) / kSbpRecordSize;
    s.device.status.log_points = static_cast<int32_t>(points);
    if (points == 0) {
        fe.message_box("No log data!");
        return 0;
    }
    f.Label_convert_statistic.clear();
    if (!channel_is_open(ch)) {
        fe.message_box("Com Port Error!");
        return 1;
    }
    const std::string name = f.Edit_Filename;
    // may_write returns false both for a declined overwrite and for a name that is not a file, and
    // each case has already logged its line.
    if (!may_write(s, name, Overwrite::Ask))
        return 1;
    ReplacingFile file(name);
    if (!file.is_open()) {
        s.log_line(not_created_line(name, file));
        fe.message_box("Create file " + name + " failed!");
        return 1;
    }
    bool written = true;
    // The optional header is written before any record and is rebuilt first from the current
    // identity and settings. A failed header write skips the fetch through written.
    if (f.CheckBox_sbp_header) {
        rebuild_sbp_header(s);
        written = file.write(s.device.sbp_header.bytes.data(), s.device.sbp_header.bytes.size());
    }
    if (!channel_is_open(ch)) {
        fe.message_box("Com Port Error!");
        return 1;
    }
    channel_clear(ch);
    const uint32_t total = points * kSbpRecordSize;
    s.log_line(".........");
    fe.set_busy(true);
    fe.set_progress(0, total);
    s.browser.reset(points);
    s.log_line(format("Downloadng SBP log to file %s ...", name.c_str()));
    // window_enabled stays false through the whole fetch and is set back below on both outcomes.
    f.window_enabled = false;
    const Fetch result = written ? fetch_records(s, file, total) : Fetch::WriteFailed;
    // commit() is not tried after a failed fetch, so the failure branch still holds an uncommitted
    // file for keep_incomplete_file.
    const bool ok = result == Fetch::Done && file.commit();
    fe.set_busy(false);
    if (!ok) {
        if (result == Fetch::WrongLength)
            s.log_line("Wrong data length from the device!");
        else if (file.error() != 0)
            s.log_line(write_failed_line(name, file.error()));
        s.log_line("Failed to download log data!");
        // cancel_wait tells whether the wait was stopped, and that decides whether anything is
        // kept.
        s.log_line(keep_incomplete_file("log", name, file, ch.cancel_wait));
        fe.message_box("Download failed!");
    } else {
        // On success the downloaded file becomes the one named for conversion, and it is loaded at
        // once.
        f.Edit_StringGrid = f.Edit_Filename;
        s.log_line("SBP Log downloaded");
        load_log_file(s, name);
    }
    f.window_enabled = true;
    if (!ok)
        return 1;
    // The automatic clear uses Quick mode, not the Full mode of ask_and_clear_log. Any nonzero
    // clear status becomes 1.
    if (f.CheckBox_auto_log_clear_after_download)
        return clear_log(s, ClearMode::Quick) == 0 ? 0 : 1;
    return 0;
}

int clear_log(Session& s, ClearMode mode)
{
    SerialChannel& ch = s.device.channel;
    FrontEnd& fe = s.ui();
    // Progress runs on a scale of 100: one acknowledgement wait, then up to kMaximum - 2 = 98
    // polls of 1000 each, so the bar shows the poll count.
    constexpr long kMaximum = 100;
    fe.set_progress(0, kMaximum);
    pump_messages(ch);
    if (!channel_is_open(ch)) {
        fe.message_box("COM port access error");
        return 1;
    }
    fe.set_busy(true);
    channel_clear(ch);
    // The mode's value is sent as the SUB argument, and completion is awaited as reply_to of that
    // same value.
    const uint8_t sub = static_cast<uint8_t>(mode);
    send_command_arg(ch, msg::SUB, sub);
    s.log_line("Clearing log data...");
    if (wait_response(ch, msg::ACK, 2000) != 0) {
        s.log_line("Timeout:No ack!");
        fe.set_busy(false);
        return 3;
    }
    // After the acknowledgement the device is given a pause, with messages still pumped, before
    // completion is polled.
    sleep_pumping(ch, 1000);
    for (long poll = 1; poll <= kMaximum - 2; ++poll) {
        if (wait_response(ch, msg::reply_to(sub), 1000) == 0) {
            fe.set_progress(kMaximum, kMaximum);
            s.log_line("Log data cleared successfully");
            // A successful clear zeroes the point count before the identity and status are shown
            // again.
            s.device.status.log_points = 0;
            show_identity_and_status(s);
            fe.set_busy(false);
            return 0;
        }
        fe.set_progress(poll, kMaximum);
        pump_messages(ch);
    }
    // After 98 unanswered polls the bar is reset and status 4 is returned.
    fe.set_progress(0, kMaximum);
    s.log_line("Time out, Failed to clear data");
    fe.set_busy(false);
    return 4;
}

int ask_and_clear_log(Session& s, bool from_button)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port error!");
        return 1;
    }
    if (!s.ui().ask_yes_no(" Clear log data?"))
        return 0;
    FormState& f = s.form;
    // The button is disabled only for the clear itself. A declined question returns 0 and leaves
    // it untouched.
    if (from_button)
        f.Button_clearlog_enabled = false;
    const int status = clear_log(s, ClearMode::Full);
    if (from_button)
        f.Button_clearlog_enabled = true;
    return status;
}

void rebuild_sbp_header(Session& s)
{
    // The stored header is replaced wholesale. download_log calls this when CheckBox_sbp_header is
    // set.
    s.device.sbp_header = build_sbp_header(s.device.identity, s.device.settings);
}

int request_sbp_header(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port not open Error!");
        return 1;
    }
    channel_clear(ch);
    send_command(ch, msg::LOG_HEADER);
    if (wait_response(ch, msg::reply_to(msg::LOG_HEADER), 20000) != 0) {
        s.ui().message_box("configuration request failed!");
        return 5;
    }
    // Only the arrival is reported here; this function copies nothing into s.device.sbp_header.
    s.ui().message_box("SBP 64 bytes header received!");
    return 0;
}

}  // namespace zr45
