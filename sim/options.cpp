/*
 * Parses zr45sim's command line into a DeviceModel and describes each option for the help text and
 * the manual page. sim_options builds a table of names, value placeholders, meanings and defaults
 * once, taking the defaults from a model set up like current firmware. usage_text and the manual
 * page lay that table out, and apply_options accepts only names found in it. apply_options walks
 * the arguments left to right, writing each into the model's state, faults or line settings
 * through small parsers, and returns a message at the first bad one. After the loop it settles the
 * extended settings, opens the trace file, dumps the log and dumps the tracks through
 * finish_options, which main calls again after serving.
 */
#include "sim/options.h"

#include "link/clock.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace zr45::sim {

namespace {

// Base 0, so "0x400000" reads as hex (4194304), a leading 0 as octal, and anything else as
// decimal. Text left after the number fails, as in "12abc". The emptiness test is needed because
// strtoll leaves end at the start of an empty string, where *end is already the terminator. Values
// beyond the int64 range come back clamped by strtoll, and each caller's own range check then
// decides.
bool parse_long(const std::string& s, int64_t& out)
{
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 0);
    return !s.empty() && end && *end == '\0';
}

// A byte in hex ("4B").
bool parse_hex_byte(const std::string& s, int64_t& out)
{
    // Base 16, so "4B" gives 75 and a 0x prefix is also taken. Anything after the hex digits, or a
    // value outside 0..255, fails.
    char* end = nullptr;
    out = std::strtoll(s.c_str(), &end, 16);
    return end && *end == '\0' && out >= 0 && out <= 255;
}

// "4B" or "05:06" (hex id, optional hex sub-code).
bool parse_key(const std::string& s, int& key)
{
    // With no colon, substr(0, npos) takes the whole string and the sub-code stays 0, so "4B" and
    // "4B:00" pass the same arguments to request_key. "05:06" gives id 5 and sub-code 6.
    const auto colon = s.find(':');
    int64_t id = 0, sub = 0;
    if (!parse_hex_byte(s.substr(0, colon), id) ||
        (colon != std::string::npos && !parse_hex_byte(s.substr(colon + 1), sub)))
        return false;
    key = request_key(static_cast<uint8_t>(id), static_cast<uint8_t>(sub));
    return true;
}

// "K" or "K:N" (N defaults to 1).
bool parse_range(const std::string& s, int& first, int& count)
{
    // "3" gives first 3 and count 1, and "3:2" covers reads 3 and 4. K below 1 fails. N may be 0,
    // which gives a range that covers nothing. Out-parameters are written only when both parts
    // parse.
    const auto colon = s.find(':');
    int64_t k = 0, n = 1;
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
    // The '+' is split off first, so '@' is searched only in the part before it. Example:
    // "04@3+250" gives key (0x04, 0), the third arrival and a delay of 250000 us. Without "+MS",
    // ms stays -1 and the delay is stored as -1. Faults change only on success.
    const auto plus = s.find('+');
    const std::string head = s.substr(0, plus);
    const auto at = head.find('@');
    int key = 0;
    int64_t k = 1, ms = -1;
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
    // "2=473000000,85000000" fills slot index 1. A comma before the '=' fails. The slot must be
    // within 1..poi.size(), and each coordinate must fit in int32 before the narrowing casts.
    const auto eq = s.find('=');
    const auto comma = s.find(',');
    int64_t n = 0, lat = 0, lon = 0;
    if (eq == std::string::npos || comma == std::string::npos || comma < eq || !parse_long(s.substr(0, eq), n) ||
        n < 1 || n > static_cast<int64_t>(state.poi.size()) || !parse_long(s.substr(eq + 1, comma - eq - 1), lat) ||
        !parse_long(s.substr(comma + 1), lon) || lat < INT32_MIN || lat > INT32_MAX || lon < INT32_MIN ||
        lon > INT32_MAX)
        return false;
    state.poi[static_cast<size_t>(n - 1)] = PoiSlot{static_cast<int32_t>(lat), static_cast<int32_t>(lon)};
    return true;
}

// Twenty comma-separated speeds in cm/s (0..65535).
bool parse_top_speeds(const std::string& s, std::array<uint16_t, 20>& out)
{
    // Exactly twenty values are needed. On the last one comma is npos, and npos - from is still
    // large enough that substr takes the rest of the string.
    size_t from = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const size_t comma = s.find(',', from);
        // A comma must follow every value but the last, and the last must have none. So 19 values,
        // 21 values or a trailing comma all fail.
        if ((comma == std::string::npos) != (i + 1 == out.size()))
            return false;
        int64_t v = 0;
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
    // Parses into a local array and copies it out only at the end, so a bad argument leaves the
    // tracks' defaults untouched. It needs exactly four counts with the same comma rule as the top
    // speeds. Counts above 100000 are cut down, so "250000" becomes 100000.
    std::array<int, 4> v{};
    size_t from = 0;
    for (size_t t = 0; t < v.size(); ++t) {
        const size_t comma = s.find(',', from);
        if ((comma == std::string::npos) != (t + 1 == v.size()))
            return false;
        int64_t n = 0;
        if (!parse_long(s.substr(from, comma == std::string::npos ? std::string::npos : comma - from), n) || n < 0)
            return false;
        v[t] = static_cast<int>(std::min<int64_t>(n, 100000));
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
    // A leading '-' is rejected because strtoull would accept it and wrap the value. "ff" gives
    // 255, while "100000000" exceeds 32 bits and fails.
    if (s.empty() || s[0] == '-' || !end || *end || v > 0xFFFFFFFFull)
        return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// "N:SID": the strongest signal and its satellite (0..255 each).
bool parse_snr(const std::string& s, SimSelfTest& t)
{
    const auto colon = s.find(':');
    int64_t snr = 0, sid = 0;
    // The colon is required: "42:17" gives signal 42 and satellite 17.
    if (colon == std::string::npos || !parse_long(s.substr(0, colon), snr) || !parse_long(s.substr(colon + 1), sid) ||
        snr < 0 || snr > 255 || sid < 0 || sid > 255)
        return false;
    t.max_snr = static_cast<uint8_t>(snr);
    t.max_snr_sid = static_cast<uint8_t>(sid);
    return true;
}

}  // namespace

// Built once on the first call; a function-local static is initialized only once, even across
// threads. The defaults come from a model prepared the way main prepares one before applying
// options, so the help shows what zr45sim serves with no options. An entry with an empty value
// takes no argument, and apply_options relies on this to decide whether to consume the next word.
const std::vector<SimOption>& sim_options()
{
    // The defaults are those of the device zr45sim serves when not told otherwise.
    static const std::vector<SimOption> all = [] {
        DeviceModel d;
        answer_like_current_firmware(d);
        const DeviceState& s = d.state;
        auto text = [](auto n) { return std::to_string(n); };
        // Renders as 0x followed by uppercase hex, so 0x10000 shows as "0x10000".
        auto hex = [](uint32_t n) {
            char t[16];
            std::snprintf(t, sizeof t, "0x%X", static_cast<unsigned>(n));
            return std::string(t);
        };
        std::string settings;
        // Each settings byte becomes two uppercase hex digits, which is the 14-digit form
        // --settings accepts back.
        for (uint8_t b : s.settings) {
            char t[4];
            std::snprintf(t, sizeof t, "%02X", b);
            settings += t;
        }
        const std::array<int, 4>& tracks = s.tracks.points;
        const int32_t points = s.log_points;
        // Minutes and seconds: 4500 records at one a second show as "75:00", and a third of them
        // as "25:00".
        auto minutes = [](int32_t seconds) {
            char t[32];
            std::snprintf(t, sizeof t, "%d:%02d", seconds / 60, seconds % 60);
            return std::string(t);
        };
        // The order here is the order of --help and of the manual's OPTIONS section. A fallback of
        // "" adds no default to the text, while words such as "none" or "never" are shown as the
        // default.
        return std::vector<SimOption>{
            // Who the device is.
            {"--firmware", "TEXT",
             "the firmware version text; a capital G in it gives the extended settings. The default answers like "
             "current firmware (the seven extended settings, a 10 s speed average); --firmware V1.2 answers like "
             "older firmware (four settings bytes)",
             s.firmware},
            {"--gps-version", "TEXT", "the GPS module's version text", s.gps_version},
            {"--gps-nil", "N", "the first N version answers report NIL", text(s.gps_nil_answers)},
            {"--touch-version", "TEXT", "the touch sensor's version, the first part of the version text",
             s.self_test.touch_version},
            {"--user", "NAME", "the user name", s.user_name},
            {"--unterminated", "", "send the firmware and user name texts without a zero byte", ""},
            {"--serial", "N", "the serial number", text(s.serial_number)},
            {"--settings", "HEX", "the settings bytes S0..S6 (14 hex digits)", settings},
            {"--extended", "", "answer the seven extended settings bytes, whatever the firmware text", ""},
            // Its log.
            {"--points", "N",
             "records logged, one a second, shared among the rides (" + text(points) + ": one ride of " +
                 minutes(points) + ", or with --sessions 3 three of " + minutes(points / 3) +
                 "); a full log area keeps the newest, one record less than it has room for (131071 in 4 MiB)",
             text(points)},
            {"--sessions", "N",
             "share the records among N rides (1-100), each two hours after the one before (with --points N*P "
             "every ride but the last is the same for each N)",
             text(s.log.sessions)},
            {"--seed", "N",
             "the rides' seed: each seed gives its own wind, courses, turns and falls, the same ones on every run",
             text(s.log.seed)},
            {"--memory", "BYTES", "the size of the log memory", text(s.log_memory_bytes)},
            {"--log-area", "ADDR:SIZE", "the circular log area", hex(s.log.dlg_addr) + ":" + hex(s.log.size)},
            {"--log-start", "ADDR", "where the oldest record lies", "the area's start"},
            {"--log-tail", "N", "N bytes of a record being written after the last whole one", text(s.log.tail_bytes)},
            {"--clear-ms", "MS", "how long a log clear takes", text(s.log.clear_us / 1000)},
            {"--dump-log", "FILE", "write the logged records, oldest first, to FILE at start", "none"},
            // Its other contents.
            {"--poi", "N=LAT,LON",
             "point of interest N (1-4) holds LAT,LON in degrees x 10^7, repeatable; slots not given are empty "
             "and leave a read unanswered",
             "all empty"},
            {"--top-speeds", "V,...", "the top-speed tables: 10 speeds, then 10 average speeds, in cm/s",
             "those of the logged rides: their 10 fastest records 10 s or more apart, and their 10 fastest "
             "averages over the speed-average setting's seconds that do not overlap"},
            {"--track-points", "A,B,C,D", "the points of the four generated tracks",
             text(tracks[0]) + "," + text(tracks[1]) + "," + text(tracks[2]) + "," + text(tracks[3])},
            {"--no-extended-buffer", "",
             "no extended write buffer: the probe 0x35 goes unanswered, memory writes of over 48 bytes are not "
             "taken",
             ""},
            {"--dump-tracks", "FILE", "write the 64 KB track area to FILE at start and at the end", "none"},
            // Its self-test.
            {"--test-fail", "HEX", "the self-test items (mask bits, hex) the device reports failed",
             text(s.self_test.failed_items)},
            {"--test-result-ms", "MS", "the self-test result this long after its acknowledgement",
             text(s.self_test.result_delay_us / 1000)},
            {"--no-test-result", "", "acknowledge the self-test but never send its result", ""},
            {"--battery", "N", "the battery voltage in 0.01 V", text(s.self_test.battery_voltage)},
            {"--snr", "N:SID", "the strongest GPS signal and its satellite",
             text(s.self_test.max_snr) + ":" + text(s.self_test.max_snr_sid)},
            // Faults of the device and its link.
            {"--silent", "", "answer nothing", ""},
            {"--ignore-pc-link", "N", "leave the first N 0x1F requests unanswered", text(d.faults.ignore_pc_link)},
            {"--no-answer", "ID[:SUB]", "never answer this request (hex), repeatable", "none"},
            {"--wrong-echo", "ID:SUB", "echo this write (hex, 05:02 or 05:03) with another value, repeatable",
             "none"},
            {"--noise", "", "stray bytes before every answer", ""},
            {"--garbage", "N", "N stray bytes (0-4096) before every answer, never A0 A2", text(d.faults.garbage)},
            {"--pace", "BAUD", "put answers on the line at this bit rate (10 bits a byte)", "at once"},
            {"--chunk", "N", "put answers on the line N bytes at a time", "whole answers"},
            {"--chunk-gap-ms", "MS", "a pause of MS ms between those pieces", text(d.chunk_gap_us / 1000)},
            {"--lose-read", "K[:N]", "leave N memory reads (N 1 when not given) from the K-th on unanswered", "none"},
            {"--wrong-length", "K[:N]", "answer N memory reads from the K-th on one byte short", "none"},
            {"--damage-read", "K[:N]", "change a byte of N memory read answers from the K-th on the line", "none"},
            {"--lose-erase", "K[:N]", "leave N sector erases from the K-th on unanswered", "none"},
            {"--lose-write", "K[:N]", "leave N memory writes from the K-th on unanswered", "none"},
            {"--unplug-at-read", "K", "pull the cable at the K-th memory read", "never"},
            {"--unplug-at", "ID[:SUB][@K][+MS]",
             "pull the cable when the K-th request (K 1 when not given) of this id (hex, 05:SUB for 0x05) arrives, "
             "before it is answered; with +MS, MS ms after it, answering it as usual",
             "never"},
            {"--trace", "FILE", "write each request payload received, in hex, a line each", "none"},
            {"--trace-times", "", "start each trace line with the time it arrived, in ms", ""},
            // About the program.
            {"--help", "", "print the options and their meanings, and end (also -h)", ""},
            {"--version", "", "print the version and end", ""},
        };
    }();
    return all;
}

std::string option_text(const SimOption& o)
{
    // Shared by usage_text and the manual page, so both print the same default, e.g. "...
    // (default: none)".
    return o.fallback.empty() ? o.meaning : o.meaning + " (default: " + o.fallback + ")";
}

std::string usage_text()
{
    // Example: "  --firmware TEXT" is 17 characters and is padded to column 23 before its meaning.
    // "  --unplug-at ID[:SUB][@K][+MS]" is 31 characters, so it gets a line of its own and its
    // meaning starts on the next line at column 23.
    std::string u = "usage: zr45sim [OPTIONS]\n"
                    "Serves a simulated ZR45 on a pseudo-terminal; prints the port path first.\n";
    // The meanings in a column, wrapped to the terminal's usual width.
    constexpr size_t column = 23, width = 79;
    for (const SimOption& o : sim_options()) {
        std::string line = "  " + o.name + (o.value.empty() ? "" : " " + o.value);
        // The + 1 keeps at least one space before the meaning: a 22-character name is padded to
        // 23, while a 23-character one is moved to its own line.
        if (line.size() + 1 > column) {
            u += line + "\n";
            line.clear();
        }
        line.resize(column, ' ');
        std::istringstream words(option_text(o));
        bool first = true;
        // first is set back to true after each wrap so a continuation line has no extra space
        // after its padding. A single word longer than the column is still placed rather than
        // looped on.
        for (std::string w; words >> w; first = false) {
            if (!first && line.size() + 1 + w.size() > width) {
                u += line + "\n";
                line.assign(column, ' ');
                first = true;
            }
            line += (first ? "" : " ") + w;
        }
        u += line + "\n";
    }
    return u;
}

// Returns "" on success, otherwise the message for the first failing argument. A repeated option
// overwrites the earlier one, except --no-answer and --wrong-echo, which add to sets, and --poi,
// which fills its own slot. --extended wins over any --firmware. A --firmware without it decides
// the extended settings by a 'G' in its text, and with neither the model keeps what it had.
std::string apply_options(const std::vector<std::string>& args, DeviceModel& m)
{
    std::string dump_path;
    std::string trace_path;
    bool trace_times = false;
    bool extended_asked = false;
    bool firmware_given = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Names must match exactly, so "--points=10" is an unknown option.
        const auto known = std::find_if(sim_options().begin(), sim_options().end(),
                                        [&a](const SimOption& o) { return o.name == a; });
        if (known == sim_options().end())
            return "zr45sim: unknown option: " + a;
        std::string v;
        // The next argument is taken as the value even if it looks like an option: "--user
        // --silent" names the user "--silent".
        if (!known->value.empty()) {
            if (i + 1 >= args.size())
                return "zr45sim: " + a + " needs a value (" + known->value + ")";
            v = args[++i];
        }
        int64_t n = 0;
        int64_t n2 = 0;
        int key = 0;
        // Each branch pairs a name with its parse. A failed parse falls through to the final else
        // and reports a bad value. Branches with empty bodies have parsers that write into the
        // model themselves, and they do so only once the whole value has parsed.
        if (a == "--extended") {
            extended_asked = true;
        } else if (a == "--unterminated") {
            m.state.texts_unterminated = true;
        } else if (a == "--silent") {
            m.faults.silent = true;
        } else if (a == "--noise") {
            m.faults.noise = true;
        } else if (a == "--firmware") {
            m.state.firmware = v;
            firmware_given = true;
        } else if (a == "--gps-version") {
            m.state.gps_version = v;
        } else if (a == "--user") {
            m.state.user_name = v;
        } else if (a == "--gps-nil" && parse_long(v, n)) {
            m.state.gps_nil_answers = static_cast<int>(n);
        } else if (a == "--serial" && parse_long(v, n)) {
            m.state.serial_number = static_cast<int32_t>(n);
        } else if (a == "--points" && parse_long(v, n)) {
            m.state.log_points = static_cast<int32_t>(n);
        } else if (a == "--seed" && parse_long(v, n) && n >= 0 && n <= 0xFFFFFFFFL) {
            m.state.log.seed = static_cast<uint32_t>(n);
        } else if (a == "--sessions" && parse_long(v, n) && n >= 1 && n <= 100) {
            m.state.log.sessions = static_cast<int>(n);
        } else if (a == "--memory" && parse_long(v, n)) {
            m.state.log_memory_bytes = static_cast<uint32_t>(n);
        } else if (a == "--ignore-pc-link" && parse_long(v, n)) {
            m.faults.ignore_pc_link = static_cast<int>(n);
        } else if (a == "--no-answer" && parse_key(v, key)) {
            m.faults.no_answer.insert(key);
        } else if (a == "--wrong-echo" && parse_key(v, key)) {
            m.faults.wrong_echo.insert(key);
        } else if (std::array<uint16_t, 20> speeds{}; a == "--top-speeds" && parse_top_speeds(v, speeds)) {
            m.state.top_speeds = speeds;
        } else if (a == "--trace") {
            trace_path = v;
        } else if (a == "--trace-times") {
            trace_times = true;
        } else if (a == "--settings" && v.size() == 14) {
            for (size_t k = 0; k < 7; ++k) {
                char* end = nullptr;
                const std::string byte = v.substr(2 * k, 2);
                m.state.settings[k] = static_cast<uint8_t>(std::strtol(byte.c_str(), &end, 16));
                if (*end)
                    return "zr45sim: bad settings bytes: " + v;
            }
        } else if (a == "--pace" && parse_long(v, n) && n > 0) {
            // Ten bits on the line for each byte, so 9600 baud becomes 960 bytes a second.
            m.pace_bytes_per_s = static_cast<double>(n) / 10.0;
        } else if (a == "--log-area" && v.find(':') != std::string::npos &&
                   parse_long(v.substr(0, v.find(':')), n) && parse_long(v.substr(v.find(':') + 1), n2)) {
            // "0x10000:0x400000" sets both the area start and the oldest record to 0x10000, with
            // size 0x400000. Because first_record is reset here, a --log-start only takes effect
            // when it comes after --log-area.
            m.state.log.dlg_addr = m.state.log.first_record = static_cast<uint32_t>(n);
            m.state.log.size = static_cast<uint32_t>(n2);
        } else if (a == "--log-start" && parse_long(v, n)) {
            m.state.log.first_record = static_cast<uint32_t>(n);
        } else if (a == "--log-tail" && parse_long(v, n) && n >= 0) {
            m.state.log.tail_bytes = static_cast<uint32_t>(n);
        } else if (a == "--clear-ms" && parse_long(v, n) && n >= 0) {
            m.state.log.clear_us = static_cast<int64_t>(n) * 1000;
        } else if (a == "--lose-read" &&
                   parse_range(v, m.state.log.faults.lose_first, m.state.log.faults.lose_count)) {
        } else if (a == "--wrong-length" &&
                   parse_range(v, m.state.log.faults.wrong_first, m.state.log.faults.wrong_count)) {
        } else if (a == "--unplug-at-read" && parse_long(v, n) && n >= 1) {
            // Writes the same two fields as --unplug-at, so whichever of the two comes later picks
            // the request and its count.
            m.faults.unplug_key = request_key(0x04);
            m.faults.unplug_at = static_cast<int>(n);
        } else if (a == "--unplug-at" && parse_unplug(v, m.faults)) {
        } else if (a == "--chunk" && parse_long(v, n) && n >= 1) {
            m.chunk_bytes = static_cast<size_t>(n);
        } else if (a == "--chunk-gap-ms" && parse_long(v, n) && n >= 0) {
            m.chunk_gap_us = static_cast<int64_t>(n) * 1000;
        } else if (a == "--garbage" && parse_long(v, n) && n >= 0 && n <= 4096) {
            m.faults.garbage = static_cast<int>(n);
        } else if (a == "--damage-read" &&
                   parse_range(v, m.state.log.faults.damage_first, m.state.log.faults.damage_count)) {
        } else if (a == "--poi" && parse_poi(v, m.state)) {
        } else if (a == "--dump-log") {
            dump_path = v;
        } else if (a == "--track-points" && parse_track_points(v, m.state.tracks.points)) {
        } else if (a == "--no-extended-buffer") {
            m.state.tracks.extended_buffer = false;
        } else if (a == "--lose-erase" &&
                   parse_range(v, m.state.tracks.faults.lose_erase_first, m.state.tracks.faults.lose_erase_count)) {
        } else if (a == "--lose-write" &&
                   parse_range(v, m.state.tracks.faults.lose_write_first, m.state.tracks.faults.lose_write_count)) {
        } else if (a == "--dump-tracks") {
            m.state.tracks.dump_path = v;
        } else if (a == "--test-fail" && parse_hex32(v, m.state.self_test.failed_items)) {
        } else if (a == "--test-result-ms" && parse_long(v, n) && n >= 0) {
            m.state.self_test.result_delay_us = static_cast<int64_t>(n) * 1000;
        } else if (a == "--no-test-result") {
            m.state.self_test.result_lost = true;
        } else if (a == "--battery" && parse_long(v, n) && n >= 0 && n <= 0xFFFF) {
            m.state.self_test.battery_voltage = static_cast<uint16_t>(n);
        } else if (a == "--snr" && parse_snr(v, m.state.self_test)) {
        } else if (a == "--touch-version") {
            m.state.self_test.touch_version = v;
        } else {
            return "zr45sim: bad value for " + a + ": " + v;
        }
    }
    // Whatever the order of the options: --extended always, else the firmware text decides.
    if (extended_asked)
        m.state.extended_settings = true;
    else if (firmware_given)
        m.state.extended_settings = m.state.firmware.find('G') != std::string::npos;
    if (!trace_path.empty()) {
        // The shared_ptr's deleter closes the file once the last of the two callbacks holding it
        // is gone, and it tolerates a failed open. An open failure is reported as an error
        // instead.
        auto file = std::shared_ptr<std::FILE>(std::fopen(trace_path.c_str(), "w"), [](std::FILE* f) {
            if (f)
                std::fclose(f);
        });
        if (!file)
            return "zr45sim: cannot write " + trace_path;
        // A payload {0x04, 0x10} is traced as "04 10", or as "1234 04 10" with --trace-times at
        // 1234 ms on the model's clock. Each line is flushed so the file can be read while the
        // simulator runs. m is captured by reference and belongs to the caller, which keeps it
        // alive while serving.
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
        // Only whole records, oldest first, go into the file; the tail bytes are left out. A short
        // fwrite counts as a failure, and the file is closed either way.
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
    // main calls this before apply_options, so options override it, and sim_options calls it to
    // compute the defaults it shows.
    m.state.firmware = kCurrentFirmware;
    m.state.extended_settings = true;
}

std::string finish_options(DeviceModel& m)
{
    // Does nothing and returns "" when no --dump-tracks path was given. Because apply_options ends
    // with it and main calls it again after serve returns, the file is written with the starting
    // track area and then again at the end. A failure here makes main exit with status 1.
    SimTracks& tracks = m.state.tracks;
    if (!tracks.dump_path.empty() && !tracks.dump())
        return "zr45sim: cannot write " + tracks.dump_path;
    return {};
}

}  // namespace zr45::sim
