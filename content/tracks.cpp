// The track image between the device and the PC: download, erase, upload and
// tag invalidation. The image's conversion is in track_convert.cpp.
#include "content/tracks.h"

#include "core/session.h"
#include "link/frame.h"
#include "link/memory_read.h"
#include "link/messages.h"
#include "log/download.h"
#include "log/output_file.h"
#include "model/text.h"
#include "model/track_image.h"

#include <algorithm>

namespace zr45 {

namespace {

// Track indexes run from 0 to 3 and pick the matching element of track_controls.
bool track_checked(const FormState& f, int track)
{
    return f.*track_controls[static_cast<size_t>(track)].check;
}

enum class Fetch { Done, NoAnswer, WrongLength, WriteFailed };

// The image, block by block, into the open file; the progress bar follows.
Fetch fetch_image(Session& s, ReplacingFile& out)
{
    SerialChannel& ch = s.device.channel;
    uint32_t address = 0;
    while (address < kTrackImageSize) {
        // Each read takes a whole block, or whatever is left when less than a block remains.
        const uint16_t length = static_cast<uint16_t>(std::min<uint32_t>(kTrackReadBlock, kTrackImageSize - address));
        const MemoryRead read = read_memory_block(ch, address, length, kTrackReadWait, nullptr);
        if (read == MemoryRead::NoAnswer)
            return Fetch::NoAnswer;
        if (read == MemoryRead::WrongLength)
            return Fetch::WrongLength;
        // The +1 skips the reply's id byte, and exactly `length` bytes go to the file.
        if (!out.write(rx_payload(ch) + 1, length))
            return Fetch::WriteFailed;
        address += length;
        // Progress is updated after each block, so it is only ever set to block boundaries or the
        // image's end.
        s.ui().set_progress(address, kTrackImageSize);
    }
    return Fetch::Done;
}

// One memory write of the upload, sent again after each time-out.
bool write_block(Session& s, uint32_t address, const uint8_t* bytes, int length)
{
    SerialChannel& ch = s.device.channel;
    // The message is a u32 address, a u16 length, then the bytes themselves. A 48-byte block
    // therefore makes a 54-byte message.
    std::vector<uint8_t> data(6 + static_cast<size_t>(length));
    put_u32le(data.data(), address);
    put_u16le(data.data() + 4, static_cast<uint16_t>(length));
    std::copy_n(bytes, length, data.begin() + 6);
    // The same message is sent up to kTrackWriteAttempts times. Only a time-out leads to another
    // attempt.
    for (int attempt = 0; attempt < kTrackWriteAttempts; ++attempt) {
        send_message(ch, msg::WRITE_MEMORY, data.data(), static_cast<int>(data.size()));
        if (wait_response_fine(ch, msg::ACK, 800) == 0)
            return true;
        if (ch.hung_up)
            return false;  // a device that is gone is not asked again
        s.log_line("Timeout:No ack");
        // A late acknowledgement of this attempt must not pass for the next one's.
        channel_clear(ch);
    }
    return false;
}

}  // namespace

int download_tracks(Session& s)
{
    SerialChannel& ch = s.device.channel;
    FrontEnd& fe = s.ui();
    if (!channel_is_open(ch)) {
        fe.message_box("Com Port Error!");
        return 1;
    }
    const std::string name = kTrackImageFile;
    // The file is written as the image arrives and only takes the name's place when commit
    // succeeds.
    ReplacingFile file(name);
    if (!file.is_open()) {
        s.log_line(not_created_line(name, file));
        fe.message_box("Create file " + name + " failed!");
        return 1;
    }
    channel_clear(ch);
    s.log_line(".........");
    fe.set_busy(true);
    channel_clear(ch);
    s.log_line(format("Start downloading(%d bytes)...", static_cast<int>(kTrackImageSize)));
    fe.set_progress(0, kTrackImageSize);
    const Fetch result = fetch_image(s, file);
    int status = 0;
    // Conversion runs only on an image that was read whole and committed, and its status becomes
    // the download's status.
    if (result == Fetch::Done && file.commit()) {
        s.print_line("TRK data downloaded to " + name);
        status = convert_tracks(s);
    } else {
        // A wrong length and a file error each get a line of their own. A missing answer gets only
        // the generic failure line below.
        if (result == Fetch::WrongLength)
            s.log_line("Wrong data length from the device!");
        else if (file.error() != 0)
            s.log_line(write_failed_line(name, file.error()));
        s.log_line("Failed to download TRK data!");
        s.log_line(keep_incomplete_file("TRK", name, file, s.device.channel.cancel_wait));
        fe.message_box("ZR45 TRK Download failed!");
        status = 1;
    }
    // The busy state is cleared on both the success and the failure path.
    fe.set_busy(false);
    return status;
}

int erase_track(Session& s, int track)
{
    SerialChannel& ch = s.device.channel;
    pump_messages(ch);
    if (!channel_is_open(ch)) {
        s.ui().message_box("COM port access error");
        return 1;
    }
    // This function never clears the busy state; erase_tracks and upload_tracks clear it
    // afterwards.
    s.ui().set_busy(true);
    channel_clear(ch);
    for (uint32_t sector = 0; sector < kTrackAreaSize / kTrackSectorSize; ++sector) {
        uint8_t address[4];
        // The sector's address is track × area size + sector × sector size. For example, track 2,
        // sector 1 is two whole areas in plus one sector.
        put_u32le(address, static_cast<uint32_t>(track) * kTrackAreaSize + sector * kTrackSectorSize);
        bool acknowledged = false;
        // Each sector gets up to kSectorEraseAttempts sends, and the channel is cleared after each
        // one that is not acknowledged.
        for (int attempt = 0; attempt < kSectorEraseAttempts && !acknowledged; ++attempt) {
            send_message(ch, msg::ERASE_SECTOR, address, sizeof address);
            acknowledged = wait_response(ch, msg::ACK, 5000) == 0;
            if (!acknowledged)
                channel_clear(ch);
        }
        // The first sector that fails ends the erase, so later sectors of this track are not
        // touched.
        if (!acknowledged) {
            s.ui().message_box(" Erase Track:No ack!,retry failed ");
            return 3;
        }
    }
    return 0;
}

int erase_tracks(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port error!");
        return 1;
    }
    int checked = 0;
    bool all_erased = true;
    for (int n = 1; n <= kTrackCount; ++n) {
        if (!track_checked(s.form, n - 1))
            continue;
        ++checked;
        // A failed track has already shown its message box from erase_track. The loop goes on to
        // the next checked track.
        if (erase_track(s, n - 1) == 0)
            s.log_line(format("Track %d deleted.", n));
        else
            all_erased = false;
    }
    int status = all_erased ? 0 : 1;
    // The image is downloaded again whenever any track was checked, even if an erase failed; a
    // failed download also makes the status 1.
    if (checked > 0) {
        sleep_pumping(ch, 100);
        if (download_tracks(s) != 0)
            status = 1;
    }
    // This clears the busy state that erase_track leaves set.
    s.ui().set_busy(false);
    return status;
}

int upload_tracks(Session& s)
{
    SerialChannel& ch = s.device.channel;
    FrontEnd& fe = s.ui();
    if (!channel_is_open(ch)) {
        fe.message_box("Com port error!");
        return 1;
    }
    const TrackFile file = read_track_file(kTrackUploadFile);
    if (file.status == TrackFile::Status::Unreadable) {
        fe.message_box("Load trk file(64K bin) failed!");
        return 1;
    }
    if (file.status == TrackFile::Status::WrongSize) {
        fe.message_box("Load trk file(64K bin) file size error!");
        return 1;
    }
    const TrackImage& image = *file.image;
    const int size = static_cast<int>(image.size());
    // Memory that was not erased takes only the bits a write clears: writing
    // on would leave a mix of old and new data and call it uploaded.
    for (int t = 0; t < kTrackCount; ++t) {
        // All four tracks are erased whatever the check boxes say. Any failure stops the upload
        // before a single byte is written.
        if (erase_track(s, t) != 0) {
            s.log_line("Failed to upload TRK data!");
            fe.message_box("ZR45 TRK Upload  failed!");
            fe.set_busy(false);
            return 1;
        }
    }
    fe.set_busy(true);
    channel_clear(ch);
    s.log_line(format("Start uploading(%d bytes)...", size));
    // An acknowledgement to this probe selects 240-byte blocks; no answer keeps 48-byte blocks.
    send_command(ch, msg::EXTENDED_WRITE_BUFFER);
    int block = kTrackWriteBlock;
    if (wait_response(ch, msg::ACK, 2500) == 0) {
        s.log_line("Device extend buffer cmd supported. ");
        block = kTrackWriteBlockExtended;
    } else {
        s.log_line("Device extend buffer cmd not supported!");
    }
    fe.set_progress(0, size);
    int sent = 0;
    while (sent < size) {
        // For a 65536-byte image in 240-byte blocks, this gives 273 full blocks (65520 bytes) and
        // a final block of 16.
        const int length = std::min(block, size - sent);
        // The device address is the offset into the image, so the image is written starting at
        // address 0.
        if (!write_block(s, static_cast<uint32_t>(sent), image.data() + sent, length))
            break;
        sent += length;
        fe.set_progress(sent, size);
        s.log_line(format("(%d/%d)", sent, size));
    }
    // A failed block ends the loop early, which leaves `sent` short of the size.
    const bool complete = sent == size;
    if (!complete) {
        s.log_line("Failed to upload TRK data!");
        fe.message_box("ZR45 TRK Upload  failed!");
    }
    fe.set_busy(false);
    return complete ? 0 : 1;
}

int invalidate_track_tags(Session& s)
{
    SerialChannel& ch = s.device.channel;
    if (!channel_is_open(ch)) {
        s.ui().message_box("Com port error!");
        return 1;
    }
    // Only the first three clicks of every 256 act.
    if (++s.track_tag_clicks >= 4)
        return 0;
    s.ui().set_busy(true);
    channel_clear(ch);
    s.log_line("Delete track...");
    bool all_done = true;
    for (int t = 0; t < kTrackCount; ++t) {
        if (!track_checked(s.form, t))
            continue;
        // The device receives the track index 0..3.
        send_command_arg(ch, msg::TRACK_TAG_INVALIDATE, static_cast<uint8_t>(t));
        if (wait_response(ch, msg::ACK, 2000) == 0) {
            s.log_line("Inavlid trk tag OK. ");
        } else {
            s.log_line("Invalid trk tag failed!");
            all_done = false;
        }
    }
    s.ui().set_busy(false);
    return all_done ? 0 : 1;
}

}  // namespace zr45
