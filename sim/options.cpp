#include "sim/options.h"

#include "link/clock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace zr45::sim {

namespace {

bool parse_long(const std::string& s, long& out)
{
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 0);
    return !s.empty() && end && *end == '\0';
}

// A byte in hex ("4B").
bool parse_hex_byte(const std::string& s, long& out)
{
    char* end = nullptr;
    out = std::strtol(s.c_str(), &end, 16);
    return end && *end == '\0' && out >= 0 && out <= 255;
}

// "4B" or "05:06" (hex id, optional hex sub-code).
bool parse_key(const std::string& s, int& key)
{
    const auto colon = s.find(':');
    long id = 0, sub = 0;
    if (!parse_hex_byte(s.substr(0, colon), id) ||
        (colon != std::string::npos && !parse_hex_byte(s.substr(colon + 1), sub)))
        return false;
    key = request_key(static_cast<uint8_t>(id), static_cast<uint8_t>(sub));
    return true;
}

// "K" or "K:N" (N defaults to 1).
bool parse_range(const std::string& s, int& first, int& count)
{
    const auto colon = s.find(':');
    long k = 0, n = 1;
    if (!parse_long(s.substr(0, colon), k) || k < 1)
        return false;
    if (colon != std::string::npos && (!parse_long(s.substr(colon + 1), n) || n < 0))
        return false;
    first = static_cast<int>(k);
    count = static_cast<int>(n);
    return true;
}

// "ID[:SUB][@K][+MS]": the request whose K-th arrival pulls the cable, MS
// ms later when given.
bool parse_unplug(const std::string& s, Faults& faults)
{
    const auto plus = s.find('+');
    const std::string head = s.substr(0, plus);
    const auto at = head.find('@');
    int key = 0;
    long k = 1, ms = -1;
    if (!parse_key(head.substr(0, at), key) || (at != std::string::npos && (!parse_long(head.substr(at + 1), k) || k < 1)) ||
        (plus != std::string::npos && (!parse_long(s.substr(plus + 1), ms) || ms < 0)))
        return false;
    faults.unplug_key = key;
    faults.unplug_at = static_cast<int>(k);
    faults.unplug_delay_us = ms < 0 ? -1 : static_cast<int64_t>(ms) * 1000;
    return true;
}

// "N=LAT,LON": slot N (1-4) holding LAT,LON in degrees x 10^7.
bool parse_poi(const std::string& s, DeviceState& state)
{
    const auto eq = s.find('=');
    const auto comma = s.find(',');
    long n = 0, lat = 0, lon = 0;
    if (eq == std::string::npos || comma == std::string::npos || comma < eq || !parse_long(s.substr(0, eq), n) ||
        n < 1 || n > static_cast<long>(state.poi.size()) || !parse_long(s.substr(eq + 1, comma - eq - 1), lat) ||
        !parse_long(s.substr(comma + 1), lon) || lat < INT32_MIN || lat > INT32_MAX || lon < INT32_MIN ||
        lon > INT32_MAX)
        return false;
    state.poi[static_cast<size_t>(n - 1)] = PoiSlot{static_cast<int32_t>(lat), static_cast<int32_t>(lon)};
    return true;
}

// Twenty comma-separated speeds in cm/s (0..65535).
bool parse_top_speeds(const std::string& s, std::array<uint16_t, 20>& out)
{
    size_t from = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t comma = s.find(',', from);
        if ((comma == std::string::npos) != (i + 1 == out.size()))
            return false;
        long v = 0;
        if (!parse_long(s.substr(from, comma - from), v) || v < 0 || v > 0xFFFF)
            return false;
        out[i] = static_cast<uint16_t>(v);
        from = comma + 1;
    }
    return true;
}

// "A,B,C,D": the points of the four tracks.
bool parse_track_points(const std::string& s, std::array<int, 4>& points)
{
    std::array<int, 4> v{};
    size_t from = 0;
    for (size_t t = 0; t < v.size(); ++t) {
        const size_t comma = s.find(',', from);
        if ((comma == std::string::npos) != (t + 1 == v.size()))
            return false;
        long n = 0;
        if (!parse_long(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from), n) || n < 0)
            return false;
        v[t] = static_cast<int>(std::min(n, 100000L));
        from = comma + 1;
    }
    points = v;
    return true;
}

// A 32-bit mask in hex, with or without 0x.
bool parse_hex32(const std::string& s, uint32_t& out)
{
    char* end = nullptr;
    const unsigned long long v = std::strtoull(s.c_str(), &end, 16);
    if (s.empty() || s[0] == '-' || !end || *end || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// "N:SID": the strongest signal and its satellite (0..255 each).
bool parse_snr(const std::string& s, SimSelfTest& t)
{
    const auto colon = s.find(':');
    long snr = 0, sid = 0;
    if (colon == std::string::npos || !parse_long(s.substr(0, colon), snr) || !parse_long(s.substr(colon + 1), sid) ||
        snr < 0 || snr > 255 || sid < 0 || sid > 255)
        return false;
    t.max_snr = static_cast<uint8_t>(snr);
    t.max_snr_sid = static_cast<uint8_t>(sid);
    return true;
}

}  // namespace

std::string usage_text()
{
    return "usage: zr45sim [OPTIONS]\n"
           "Serves a simulated ZR45 on a pseudo-terminal; prints the port path first.\n"
           "  --firmware TEXT      firmware version text (a capital G: extended settings);\n"
           "                       the default, " + std::string(kCurrentFirmware) + ", answers like current firmware\n"
           "                       (the seven extended settings, a 10 s speed average);\n"
           "                       --firmware V1.2 answers like older firmware (four\n"
           "                       settings bytes)\n"
           "  --gps-version TEXT   the GPS module's version text\n"
           "  --gps-nil N          the first N version answers report NIL\n"
           "  --user NAME          user name\n"
           "  --unterminated       send the firmware and user name texts without a zero byte\n"
           "  --serial N           serial number\n"
           "  --points N           records logged; a full log area keeps the newest, one\n"
           "                       record less than it has room for (131071 in 4 MiB)\n"
           "  --sessions N         share them among N rides, each two hours after the one before\n"
           "                       (with --points N*P every ride but the last is the same for each N)\n"
           "  --memory BYTES       size of the log memory\n"
           "  --settings HEX       the settings bytes S0..S6 (14 hex digits)\n"
           "  --extended           answer the seven extended settings bytes\n"
           "  --silent             answer nothing\n"
           "  --ignore-pc-link N   leave the first N 0x1F requests unanswered\n"
           "  --no-answer ID[:SUB] never answer this request (hex), repeatable\n"
           "  --wrong-echo ID:SUB  echo this write (hex, 05:02 or 05:03) with another value, repeatable\n"
           "  --noise              stray bytes before every answer\n"
           "  --trace FILE         write each request payload received, in hex, a line each\n"
           "  --trace-times        start each trace line with the time it arrived, in ms\n"
           "  --pace BAUD          put answers on the line at this bit rate (10 bits a byte)\n"
           "  --log-area ADDR:SIZE the circular log area (default 0x10000:0x400000)\n"
           "  --log-start ADDR     where the oldest record lies (default: the area's start)\n"
           "  --log-tail N         N bytes of a record being written after the last whole one\n"
           "  --clear-ms MS        how long a log clear takes (default 2000)\n"
           "  --lose-read K[:N]    leave N memory reads from the K-th on unanswered\n"
           "  --wrong-length K[:N] answer N memory reads from the K-th on one byte short\n"
           "  --damage-read K[:N]  change a byte of N memory read answers from the K-th on the line\n"
           "  --unplug-at-read K   pull the cable at the K-th memory read\n"
           "  --unplug-at ID[:SUB][@K][+MS]  pull the cable when the K-th request (default 1)\n"
           "                       of this id (hex, 05:SUB for 0x05) arrives, before it is\n"
           "                       answered; with +MS, MS ms after it, answering it as usual\n"
           "  --chunk N            put answers on the line N bytes at a time\n"
           "  --chunk-gap-ms MS    a pause of MS ms between those pieces\n"
           "  --garbage N          N stray bytes before every answer (never A0 A2)\n"

           "  --dump-log FILE      write the logged records, oldest first, to FILE at start\n"
           "  --poi N=LAT,LON      POI slot N (1-4) holds LAT,LON in degrees x 10^7, repeatable;\n"
           "                       slots not given are empty and leave a read unanswered\n"
           "  --top-speeds V,...   the top-speed tables: 10 speeds, then 10 average speeds, in cm/s\n"
           "  --track-points A,B,C,D  points of the four generated tracks (default 412,268,535,0)\n"
           "  --no-extended-buffer no extended write buffer: the probe 0x35 goes unanswered,\n"
           "                       memory writes of over 48 bytes are not taken\n"
           "  --lose-erase K[:N]   leave N sector erases from the K-th on unanswered\n"
           "  --lose-write K[:N]   leave N memory writes from the K-th on unanswered\n"
           "  --dump-tracks FILE   write the 64 KB track area to FILE at start and at the end\n"
           "  --test-fail HEX      self-test items (mask bits, hex) the device reports failed\n"
           "  --test-result-ms MS  self-test result this long after its acknowledgement (default 1000)\n"
           "  --no-test-result     acknowledge the self-test but never send its result\n"
           "  --battery N          battery voltage in 0.01 V (default 423)\n"
           "  --snr N:SID          strongest GPS signal and its satellite (default 45:12)\n"
           "  --touch-version TEXT the touch sensor's version, first part of the version text\n";
}

std::string apply_options(const std::vector<std::string>& args, DeviceModel& m)
{
    std::string dump_path;
    std::string trace_path;
    bool trace_times = false;
    bool extended_asked = false;
    bool firmware_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        std::string v;
        long n = 0;
        long n2 = 0;
        int key = 0;
        if (a == "--extended") {
            extended_asked = true;
        } else if (a == "--unterminated") {
            m.state.texts_unterminated = true;
        } else if (a == "--silent") {
            m.faults.silent = true;
        } else if (a == "--noise") {
            m.faults.noise = true;
        } else if (a == "--firmware" && value(v)) {
            m.state.firmware = v;
            firmware_given = true;
        } else if (a == "--gps-version" && value(v)) {
            m.state.gps_version = v;
        } else if (a == "--user" && value(v)) {
            m.state.user_name = v;
        } else if (a == "--gps-nil" && value(v) && parse_long(v, n)) {
            m.state.gps_nil_answers = static_cast<int>(n);
        } else if (a == "--serial" && value(v) && parse_long(v, n)) {
            m.state.serial_number = static_cast<int32_t>(n);
        } else if (a == "--points" && value(v) && parse_long(v, n)) {
            m.state.log_points = static_cast<int32_t>(n);
        } else if (a == "--sessions" && value(v) && parse_long(v, n) && n >= 1 && n <= 100) {
            m.state.log.sessions = static_cast<int>(n);
        } else if (a == "--memory" && value(v) && parse_long(v, n)) {
            m.state.log_memory_bytes = static_cast<uint32_t>(n);
        } else if (a == "--ignore-pc-link" && value(v) && parse_long(v, n)) {
            m.faults.ignore_pc_link = static_cast<int>(n);
        } else if (a == "--no-answer" && value(v) && parse_key(v, key)) {
            m.faults.no_answer.insert(key);
        } else if (a == "--wrong-echo" && value(v) && parse_key(v, key)) {
            m.faults.wrong_echo.insert(key);
        } else if (a == "--top-speeds" && value(v) && parse_top_speeds(v, m.state.top_speeds)) {
        } else if (a == "--trace" && value(v)) {
            trace_path = v;
        } else if (a == "--trace-times") {
            trace_times = true;
        } else if (a == "--settings" && value(v) && v.size() == 14) {
            for (size_t k = 0; k < 7; ++k) {
                char* end = nullptr;
                const std::string byte = v.substr(2 * k, 2);
                m.state.settings[k] = static_cast<uint8_t>(std::strtol(byte.c_str(), &end, 16));
                if (*end)
                    return "zr45sim: bad settings bytes: " + v;
            }
        } else if (a == "--pace" && value(v) && parse_long(v, n) && n > 0) {
            m.pace_bytes_per_s = static_cast<double>(n) / 10.0;
        } else if (a == "--log-area" && value(v) && v.find(':') != std::string::npos &&
                   parse_long(v.substr(0, v.find(':')), n) && parse_long(v.substr(v.find(':') + 1), n2)) {
            m.state.log.dlg_addr = m.state.log.first_record = static_cast<uint32_t>(n);
            m.state.log.size = static_cast<uint32_t>(n2);
        } else if (a == "--log-start" && value(v) && parse_long(v, n)) {
            m.state.log.first_record = static_cast<uint32_t>(n);
        } else if (a == "--log-tail" && value(v) && parse_long(v, n) && n >= 0) {
            m.state.log.tail_bytes = static_cast<uint32_t>(n);
        } else if (a == "--clear-ms" && value(v) && parse_long(v, n) && n >= 0) {
            m.state.log.clear_us = static_cast<int64_t>(n) * 1000;
        } else if (a == "--lose-read" && value(v) &&
                   parse_range(v, m.state.log.faults.lose_first, m.state.log.faults.lose_count)) {
        } else if (a == "--wrong-length" && value(v) &&
                   parse_range(v, m.state.log.faults.wrong_first, m.state.log.faults.wrong_count)) {
        } else if (a == "--unplug-at-read" && value(v) && parse_long(v, n) && n >= 1) {
            m.faults.unplug_key = request_key(0x04);
            m.faults.unplug_at = static_cast<int>(n);
        } else if (a == "--unplug-at" && value(v) && parse_unplug(v, m.faults)) {
        } else if (a == "--chunk" && value(v) && parse_long(v, n) && n >= 1) {
            m.chunk_bytes = static_cast<size_t>(n);
        } else if (a == "--chunk-gap-ms" && value(v) && parse_long(v, n) && n >= 0) {
            m.chunk_gap_us = static_cast<int64_t>(n) * 1000;
        } else if (a == "--garbage" && value(v) && parse_long(v, n) && n >= 0 && n <= 4096) {
            m.faults.garbage = static_cast<int>(n);
        } else if (a == "--damage-read" && value(v) &&
                   parse_range(v, m.state.log.faults.damage_first, m.state.log.faults.damage_count)) {
        } else if (a == "--poi" && value(v) && parse_poi(v, m.state)) {
        } else if (a == "--dump-log" && value(v)) {
            dump_path = v;
        } else if (a == "--track-points" && value(v) && parse_track_points(v, m.state.tracks.points)) {
        } else if (a == "--no-extended-buffer") {
            m.state.tracks.extended_buffer = false;
        } else if (a == "--lose-erase" && value(v) &&
                   parse_range(v, m.state.tracks.faults.lose_erase_first, m.state.tracks.faults.lose_erase_count)) {
        } else if (a == "--lose-write" && value(v) &&
                   parse_range(v, m.state.tracks.faults.lose_write_first, m.state.tracks.faults.lose_write_count)) {
        } else if (a == "--dump-tracks" && value(v)) {
            m.state.tracks.dump_path = v;
        } else if (a == "--test-fail" && value(v) && parse_hex32(v, m.state.self_test.failed_items)) {
        } else if (a == "--test-result-ms" && value(v) && parse_long(v, n) && n >= 0) {
            m.state.self_test.result_delay_us = static_cast<int64_t>(n) * 1000;
        } else if (a == "--no-test-result") {
            m.state.self_test.result_lost = true;
        } else if (a == "--battery" && value(v) && parse_long(v, n) && n >= 0 && n <= 0xFFFF) {
            m.state.self_test.battery_voltage = static_cast<uint16_t>(n);
        } else if (a == "--snr" && value(v) && parse_snr(v, m.state.self_test)) {
        } else if (a == "--touch-version" && value(v)) {
            m.state.self_test.touch_version = v;
        } else {
            return "zr45sim: bad option: " + a;
        }
    }
    // Whatever the order of the options: --extended always, else the firmware text decides.
    if (extended_asked)
        m.state.extended_settings = true;
    else if (firmware_given)
        m.state.extended_settings = m.state.firmware.find('G') != std::string::npos;
    if (!trace_path.empty()) {
        auto file = std::shared_ptr<std::FILE>(std::fopen(trace_path.c_str(), "w"), [](std::FILE* f) {
            if (f)
                std::fclose(f);
        });
        if (!file)
            return "zr45sim: cannot write " + trace_path;
        m.on_request = [file, trace_times, &m](const std::vector<uint8_t>& p) {
            if (trace_times)
                std::fprintf(file.get(), "%lld ", static_cast<long long>(m.now_us() / 1000));
            for (size_t k = 0; k < p.size(); ++k)
                std::fprintf(file.get(), k ? " %02X" : "%02X", p[k]);
            std::fputc('\n', file.get());
            std::fflush(file.get());
        };
        // The moment the cable goes, on the steady clock, in microseconds.
        m.on_unplug = [file]() {
            std::fprintf(file.get(), "unplugged %lld\n", static_cast<long long>(system_clock().now_us()));
            std::fflush(file.get());
        };
    }
    if (!dump_path.empty()) {
        // After every option, so the dump is of the log the device will serve.
        m.state.log.ensure(m.state.log_points);
        const std::vector<uint8_t> bytes = m.state.log.logged_records();
        std::FILE* f = std::fopen(dump_path.c_str(), "wb");
        const bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (f)
            std::fclose(f);
        if (!ok)
            return "zr45sim: cannot write " + dump_path;
    }
    // The track area as the device starts with it; again when it ends.
    return finish_options(m);
}

void answer_like_current_firmware(DeviceModel& m)
{
    m.state.firmware = kCurrentFirmware;
    m.state.extended_settings = true;
}

std::string finish_options(DeviceModel& m)
{
    SimTracks& tracks = m.state.tracks;
    if (!tracks.dump_path.empty() && !tracks.dump())
        return "zr45sim: cannot write " + tracks.dump_path;
    return {};
}

}  // namespace zr45::sim
