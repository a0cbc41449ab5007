/*
 * Reads, writes and deletes the device's four POI slots over the serial channel, and opens the web
 * map page of one fixed position. The three slot operations share for_checked_slots, which checks
 * the port, sets the busy state around the loop and gathers each slot's result into one status.
 * Each slot's request is built and answered inside a lambda. A position travels as two
 * little-endian 32-bit values, latitude first: the upload turns the edit's text into these bytes,
 * and the download turns the answer back into text for the same edit.
 */
#include "content/poi.h"

#include "core/session.h"
#include "link/frame.h"
#include "link/messages.h"
#include "model/text.h"

namespace zr45 {

namespace {

// The wait count that every POI request passes to wait_response, whether read, write or delete.
constexpr uint16_t kPoiWaitCount = 2000;

// The map page's fixed sample position (not a POI).
constexpr PoiPosition kSamplePosition{-338568000, 1512153000};

// Runs one request per checked slot, in slot order; per_slot(n, controls)
// returns true when the slot was done.
template <typename PerSlot>
int for_checked_slots(Session& s, const char* no_port_box, PerSlot per_slot)
{
    // The port check comes before set_busy, so the early return leaves nothing to undo.
    if (!channel_is_open(s.device.channel)) {
        s.ui().message_box(no_port_box);
        return 1;
    }
    bool all_done = true;
    s.ui().set_busy(true);
    for (int n = 1; n <= kPoiSlots; ++n) {
        const PoiSlotControls& c = poi_slot_controls[static_cast<size_t>(n - 1)];
        if (!(s.form.*c.check))
            continue;
        // Each checked slot's request starts from a cleared channel.
        channel_clear(s.device.channel);
        // A failed slot only marks the run as incomplete; the remaining checked slots are still
        // tried.
        if (!per_slot(n, c))
            all_done = false;
    }
    s.ui().set_busy(false);
    return all_done ? 0 : 1;
}

}  // namespace

std::optional<PoiPosition> position_to_upload(const std::string& edit)
{
    // An empty edit sends 0,0, as a window that reads no edit does.
    if (edit.empty())
        return PoiPosition{};
    return parse_position(edit);
}

std::array<uint8_t, 9> poi_write_data(int index, const PoiPosition& p)
{
    // Nine bytes: the slot index, then four for latitude and four for longitude. For index 2, byte
    // 0 is 2, and the signed latitude is stored as its two's-complement u32 in bytes 1..4.
    std::array<uint8_t, 9> d{};
    d[0] = static_cast<uint8_t>(index);
    put_u32le(d.data() + 1, static_cast<uint32_t>(p.lat));
    put_u32le(d.data() + 5, static_cast<uint32_t>(p.lon));
    return d;
}

PoiPosition decode_poi_answer(const uint8_t* data)
{
    // The signed casts undo the unsigned ones in poi_write_data, so negative coordinates come back
    // unchanged.
    return PoiPosition{static_cast<int32_t>(get_u32le(data)), static_cast<int32_t>(get_u32le(data + 4))};
}

int download_pois(Session& s)
{
    SerialChannel& ch = s.device.channel;
    return for_checked_slots(s, "Com port not open Error!", [&](int n, const PoiSlotControls& c) {
        // The device numbers slots from 0, so the form's slot n is sent as n - 1.
        send_command_arg(ch, msg::POI_READ, static_cast<uint8_t>(n - 1));
        // An answer too short for both coordinates is no answer: the missing
        // bytes would come from whatever frame came before it.
        if (wait_response(ch, msg::reply_to(msg::POI_READ), kPoiWaitCount) != 0 || rx_payload_length(ch) < 9) {
            s.log_line(format("POI#%d download or null failed.", n));
            return false;
        }
        // The +1 skips the answer's id byte. The 9-byte check above covers that byte plus the
        // eight coordinate bytes.
        const std::string text = position_text(decode_poi_answer(rx_payload(ch) + 1));
        s.print_line(format("POI#%d(%s).", n, text.c_str()));
        // The edit is overwritten only after a complete answer; a failed slot keeps its old text.
        s.form.*c.edit = text;
        return true;
    });
}

int upload_pois(Session& s)
{
    SerialChannel& ch = s.device.channel;
    return for_checked_slots(s, "TBD:Com port not open Error!", [&](int n, const PoiSlotControls& c) {
        const std::string& edit = s.form.*c.edit;
        // An empty edit uploads 0,0. Text that does not parse is never sent and gets its own log
        // line.
        const std::optional<PoiPosition> p = position_to_upload(edit);
        if (!p) {
            s.log_line(format("POI#%d not uploaded: \"%s\" is not a latitude,longitude pair.", n, edit.c_str()));
            return false;
        }
        const std::array<uint8_t, 9> data = poi_write_data(n - 1, *p);
        send_message(ch, msg::POI_WRITE, data.data(), static_cast<int>(data.size()));
        if (wait_response(ch, msg::ACK, kPoiWaitCount) != 0) {
            s.log_line(format("POI#%d upload failed.", n));
            return false;
        }
        s.log_line(format("POI#%d(%s) uploaded successfully.", n, position_text(*p).c_str()));
        return true;
    });
}

int delete_pois(Session& s)
{
    SerialChannel& ch = s.device.channel;
    // The slot's controls are unused: a delete leaves the edit's text in place.
    return for_checked_slots(s, "Com port not open Error!", [&](int n, const PoiSlotControls&) {
        send_command_arg(ch, msg::POI_DELETE, static_cast<uint8_t>(n - 1));
        if (wait_response(ch, msg::ACK, kPoiWaitCount) != 0) {
            s.log_line(format("POI#%d delete failed.", n));
            return false;
        }
        s.log_line(format("POI#%d deleted successfully.", n));
        return true;
    });
}

void show_poi_sample_map(Session& s)
{
    // No port check is made here, because nothing goes to the device.
    s.ui().open_with_desktop(map_link_for(kSamplePosition.lat, kSamplePosition.lon, s.map_service_host));
}

}  // namespace zr45
