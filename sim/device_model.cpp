/*
 * Implements the simulated device's byte loop: receive feeds incoming bytes to the frame parser
 * and passes each complete payload to handle, which counts it by request key, applies the
 * configured faults and calls the handler installed for that key. Handlers answer through reply,
 * which queues stray bytes and a built frame as timed chunks. take_output releases the bytes whose
 * start time has come, paced and split as configured, and next_output_us tells the transport when
 * to call again. A pending unplug cuts output off at its due time.
 */
#include "sim/device_model.h"

#include <algorithm>

namespace zr45::sim {

// The same values as the default settings in DeviceState.
std::vector<uint8_t> factory_settings() { return {0, 0, 0, 0x10, 0, 10, 0}; }

// record_ is sized for a whole received frame because the parser writes straight into it.
DeviceModel::DeviceModel() : record_(kRxFrameSize, 0)
{
    // Each area registers its handlers by key; a later install for the same key replaces an
    // earlier one, since on assigns into the map.
    install_identity_handlers(*this);
    install_settings_handlers(*this);
    install_log_handlers(*this);
    install_poi_handlers(*this);
    install_top_speed_handlers(*this);
    install_identity_write_handlers(*this);
    install_service_handlers(*this);
    install_track_handlers(*this);
    install_self_test_handlers(*this);
}

void DeviceModel::receive(const uint8_t* data, size_t count, int64_t now_us)
{
    // Time never goes back, so an older timestamp leaves now_ as it is and queued start times stay
    // in order.
    now_ = std::max(now_, now_us);
    for (size_t i = 0; i < count; ++i) {
        if (!parser_.feed(data[i], record_.data()))
            continue;
        // The payload length is little-endian in record bytes 2 and 3, and the payload starts at
        // byte 4. For example, bytes 0x05 0x00 give a five-byte payload copied from record_[4] to
        // record_[8].
        const int len = record_[2] | record_[3] << 8;
        handle(std::vector<uint8_t>(record_.begin() + 4, record_.begin() + 4 + len));
    }
}

void DeviceModel::handle(const std::vector<uint8_t>& payload)
{
    requests.push_back(payload);
    if (on_request)
        on_request(payload);
    // A 0x05 request is keyed by its sub-code as well, so 05 06 becomes 0x0506. The count is taken
    // before any fault check, so silent or unanswered requests still count.
    const int key = request_key(payload[0], payload.size() > 1 ? payload[1] : 0);
    const int seen = ++request_count[key];
    // With a negative delay the cable goes before the request is answered. Otherwise only the
    // cutoff time is set, and the request is answered as usual.
    if (key == faults.unplug_key && seen == faults.unplug_at) {
        if (faults.unplug_delay_us < 0) {
            pull_cable();
            return;
        }
        unplug_due_us_ = now_ + faults.unplug_delay_us;
    }
    if (faults.silent || !state.powered || faults.no_answer.count(key))
        return;
    // seen starts at 1, so exactly the first ignore_pc_link 0x1F requests go unanswered.
    if (key == 0x1F && seen <= faults.ignore_pc_link)
        return;
    auto h = handlers_.find(key);
    if (h != handlers_.end())
        h->second(*this, payload);
}

void DeviceModel::pull_cable()
{
    if (unplugged)
        return;
    unplugged = true;
    if (on_unplug)
        on_unplug();
}

void DeviceModel::send_raw(const std::vector<uint8_t>& bytes, int64_t extra_delay_us)
{
    // An answer starts after the reaction time and never before the previous one has left the
    // line, so answers never overlap. Example at 2000 bytes/s: a 10-byte answer at now 0 with
    // reaction 1000 starts at 1000 and frees the line at 6000.
    const int64_t start = std::max(now_ + reaction_us + extra_delay_us, line_free_us_);
    out_.push_back(Chunk{start, bytes});
    line_free_us_ = start + line_us(bytes.size());
}

void DeviceModel::reply(uint8_t id, const std::vector<uint8_t>& data, int64_t extra_delay_us)
{
    queue_answer(id, data, extra_delay_us, false);
}

void DeviceModel::queue_answer(uint8_t id, const std::vector<uint8_t>& data, int64_t extra_delay_us, bool damaged)
{
    std::vector<uint8_t> stray;
    if (faults.noise)
        stray = {0x55, 0xA0, 0x13, 0xB0, 0x00};
    // A 0xA2 right after 0xA0 becomes 0xA3, so garbage never forms a frame start. With garbage
    // above 0 the burst is never empty, so back() below is valid.
    for (int i = 0; i < faults.garbage; ++i) {
        auto b = static_cast<uint8_t>(garbage_.next() * 256);
        if (b == 0xA2 && !stray.empty() && stray.back() == 0xA0)
            b = 0xA3;
        stray.push_back(b);
    }
    // Every other burst ends as a frame would start: a lone A0 just before
    // the real start.
    if (faults.garbage > 0 && answers_ % 2 == 0)
        stray.back() = 0xA0;
    if (!stray.empty())
        send_raw(stray, extra_delay_us);
    std::vector<uint8_t> frame(data.size() + 9);
    build_frame(id, data.data(), static_cast<int>(data.size()), frame.data(), false);
    // Flipping one bit of the middle byte makes the checksum fail.
    if (damaged)
        frame[frame.size() / 2] ^= 0x10;
    ++answers_;
    // The extra delay applies to the first chunk only; the frame follows the stray bytes as soon
    // as the line is free.
    send_raw(frame, stray.empty() ? extra_delay_us : 0);
}

size_t DeviceModel::take_output(int64_t now_us, uint8_t* out, size_t max)
{
    now_ = std::max(now_, now_us);
    // What was due before the cable went still goes out, however late this
    // call comes; nothing due after it does.
    const bool pull = unplug_due_us_ >= 0 && now_ >= unplug_due_us_;
    // Without an unplug, bytes starting up to now go out. Once the unplug is due, only bytes
    // starting strictly before the unplug time go.
    const int64_t until = pull ? unplug_due_us_ : now_;
    if (pull)
        pull_cable();
    // In pieces mode nothing goes until the gap since the last piece has passed, and a piece holds
    // at most chunk_bytes.
    if (chunk_bytes > 0) {
        if (now_ < next_piece_us_)
            return 0;
        max = std::min(max, chunk_bytes);
    }
    size_t n = 0;
    while (n < max && !out_.empty()) {
        Chunk& c = out_.front();
        if (pull ? c.start_us >= until : c.start_us > until)
            break;
        size_t ready = c.bytes.size();
        // With a pace, only the bytes the line has carried by until are ready, with the first
        // counted at the start. Example: at 1000 bytes/s, 3000 us after the start, 3 + 1 = 4 bytes
        // are ready.
        if (pace_bytes_per_s > 0)
            ready = std::min(ready, static_cast<size_t>(double(until - c.start_us) * pace_bytes_per_s / 1e6) + 1);
        // Bytes already taken (pos) are subtracted. A chunk left partly sent stops the loop, so
        // the chunks behind it wait.
        const size_t take = std::min(max - n, ready - std::min(ready, c.pos));
        std::copy_n(c.bytes.begin() + static_cast<long>(c.pos), take, out + n);
        c.pos += take;
        n += take;
        if (c.pos < c.bytes.size())
            break;
        out_.pop_front();
    }
    if (n > 0 && chunk_bytes > 0)
        next_piece_us_ = now_ + chunk_gap_us;
    return n;
}

int64_t DeviceModel::next_output_us() const
{
    int64_t due = -1;
    if (unplugged)
        return due;  // what was due before it has been taken
    if (!out_.empty()) {
        const Chunk& c = out_.front();
        // With a pace, the front chunk's next byte is due pos bytes' line time after its start,
        // but never before the next piece may go.
        due = std::max(pace_bytes_per_s <= 0 ? c.start_us : c.start_us + line_us(c.pos), next_piece_us_);
    }
    // The cable is pulled on time, whatever is queued.
    if (unplug_due_us_ >= 0 && !unplugged)
        due = due < 0 ? unplug_due_us_ : std::min(due, unplug_due_us_);
    return due;
}

}  // namespace zr45::sim
