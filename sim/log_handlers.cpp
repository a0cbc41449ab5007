// The position log: its memory, filled with generated rides, and the log requests
// (memory reads, log information, header, quick and full clear).
#include "sim/device_model.h"

#include "model/sbp_file.h"

#include <algorithm>
#include <cstdio>

namespace zr45::sim {

namespace {

bool in_range(int k, int first, int count) { return count > 0 && k >= first && k < first + count; }

}  // namespace

void SimLog::ensure(int32_t points)
{
    if (!memory.empty() || size == 0)
        return;
    memory.assign(size, 0xFF);
    cyc_start = cyc_blank = first_record;
    // The first rides get points / sessions records each, the last the rest.
    std::vector<uint8_t> bytes;
    const int n = std::max(sessions, 1);
    int64_t start_s = 0;
    for (int k = 0; k < n; ++k) {
        const int32_t count = k + 1 < n ? points / n : points - (n - 1) * (points / n);
        const std::vector<uint8_t> ride = generate_ride(count, k, start_s, seed);
        bytes.insert(bytes.end(), ride.begin(), ride.end());
        start_s += count + kRideGapSeconds;
    }
    bytes.resize(bytes.size() + tail_bytes, 0x00);
    append(bytes);
}

uint32_t SimLog::logged_bytes() const
{
    return cyc_blank >= cyc_start ? cyc_blank - cyc_start : size + cyc_blank - cyc_start;
}

std::vector<uint8_t> SimLog::logged_records() const
{
    std::vector<uint8_t> out = read(cyc_start, std::min<uint32_t>(logged_bytes(), dlg_addr + size - cyc_start));
    if (out.size() < logged_bytes()) {
        const std::vector<uint8_t> rest = read(dlg_addr, logged_bytes() - static_cast<uint32_t>(out.size()));
        out.insert(out.end(), rest.begin(), rest.end());
    }
    out.resize(out.size() / kSbpRecordSize * kSbpRecordSize);
    return out;
}

std::vector<uint8_t> SimLog::read(uint32_t address, uint32_t length) const
{
    std::vector<uint8_t> out(length, 0xFF);
    for (uint32_t i = 0; i < length; ++i) {
        const uint64_t a = uint64_t(address) + i;
        if (a >= dlg_addr && a - dlg_addr < memory.size())
            out[i] = memory[static_cast<size_t>(a - dlg_addr)];
    }
    return out;
}

int32_t SimLog::kept_points(int32_t points) const
{
    return size < 2 * kSbpRecordSize ? points : std::min<int32_t>(points, int32_t(size / kSbpRecordSize) - 1);
}

void SimLog::append(const std::vector<uint8_t>& bytes)
{
    const auto after = [this](uint32_t address, uint32_t n) { return dlg_addr + (address - dlg_addr + n) % size; };
    for (uint8_t b : bytes) {
        // The first free byte may never reach the oldest one (the two equal
        // read as an empty log): in a full area the oldest whole record
        // makes room, so the log always starts on a record.
        if (after(cyc_blank, 1) == cyc_start)
            cyc_start = after(cyc_start, kSbpRecordSize);
        memory[cyc_blank - dlg_addr] = b;
        cyc_blank = after(cyc_blank, 1);
    }
}

void install_log_handlers(DeviceModel& m)
{
    m.on(0x04, [](DeviceModel& d, const std::vector<uint8_t>& p) {
        if (p.size() < 7)
            return;
        SimLog& log = d.state.log;
        log.ensure(d.state.log_points);
        const int k = d.request_count[0x04];
        if (in_range(k, log.faults.lose_first, log.faults.lose_count))
            return;
        const uint32_t address = get_u32le(p.data() + 1);
        // One frame carries at most the receiver's payload less the id byte.
        uint32_t length = std::min<uint32_t>(get_u16le(p.data() + 5), kMaxPayload - 1);
        if (in_range(k, log.faults.wrong_first, log.faults.wrong_count))
            length = length > 1 ? length - 1 : length + 1;
        // The same request reads the track area, which lies below the log.
        std::vector<uint8_t> bytes = log.read(address, length);
        d.state.tracks.copy_into(address, bytes);
        if (in_range(k, log.faults.damage_first, log.faults.damage_count))
            d.reply_damaged(0x84, bytes);
        else
            d.reply(0x84, bytes);
    });
    m.on(0x4B, [](DeviceModel& d, const auto&) {
        SimLog& log = d.state.log;
        log.ensure(d.state.log_points);
        std::vector<uint8_t> v(16);
        put_u32le(v.data(), log.dlg_addr);
        put_u32le(v.data() + 4, log.size);
        put_u32le(v.data() + 8, log.cyc_start);
        put_u32le(v.data() + 12, log.cyc_blank);
        d.reply(0xCB, v);
    });
    m.on(0x4C, [](DeviceModel& d, const auto&) {
        // The device's own header: the same frame the PC writes into a log file.
        const DeviceState& s = d.state;
        char text[96];
        const int n = std::snprintf(text, sizeof text, "%s,%09d,%d,%s", s.user_name.c_str(), s.serial_number,
                                    s.settings.size() > 3 ? s.settings[3] >> 4 : 0, s.firmware.c_str());
        const int len = std::min<int>(n, static_cast<int>(kHeaderTextMax));
        std::vector<uint8_t> header(kSbpHeaderSize, 0xFF);
        build_frame(kHeaderMessageId, reinterpret_cast<const uint8_t*>(text), len, header.data() + 2, true);
        put_u16le(header.data(), static_cast<uint16_t>(len + 9));
        d.reply(0xCC, header);
    });
    for (const uint8_t sub : {uint8_t(0x0B), uint8_t(0x04)}) {
        m.on(request_key(0x05, sub), [sub](DeviceModel& d, const auto&) {
            SimLog& log = d.state.log;
            log.ensure(d.state.log_points);
            if (sub == 0x0B) {
                std::fill(log.memory.begin(), log.memory.end(), 0xFF);
                log.cyc_start = log.cyc_blank = log.dlg_addr;
            } else {
                log.cyc_start = log.cyc_blank;  // the records stay, but no longer count
            }
            d.state.log_points = 0;
            d.ack();
            d.reply(static_cast<uint8_t>(0x80 | sub), {}, log.clear_us);
        });
    }
}

}  // namespace zr45::sim
