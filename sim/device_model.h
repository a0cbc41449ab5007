#pragma once
// A ZR45 written from its protocol: it takes the PC's request frames and
// answers them, keeping the state that the requests change. Time is passed in
// by the transport (a pseudo-terminal server, or an in-memory port on a fake
// clock), so the same model serves end-to-end runs and exact unit tests.
//
// The requests of each area of the device are answered by handlers that the
// area installs (install_identity_handlers, ...); a new area adds its own.
#include "link/frame.h"
#include "sim/log_memory.h"
#include "sim/random.h"
#include "sim/self_test_state.h"
#include "sim/track_memory.h"

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace zr45::sim {

// A request key: the message id, or for 0x05 requests 0x0500 | sub-code.
constexpr int request_key(uint8_t id, uint8_t sub = 0) { return id == 0x05 ? 0x0500 | sub : id; }

struct Faults {
    bool silent = false;              // answers nothing at all
    int ignore_pc_link = 0;           // leaves this many 0x1F requests unanswered
    std::set<int> no_answer;          // request keys never answered
    bool noise = false;               // stray bytes before every answer
    std::set<int> wrong_echo;         // write requests echoed with another value than written
    // The cable pulled when the unplug_at-th request of unplug_key
    // arrives: at once, before it is answered, or (unplug_delay_us >= 0)
    // that long after, with the request answered as usual. What was due
    // before then still goes out, however late it is taken; nothing after.
    int unplug_key = -1;
    int unplug_at = 1;
    int64_t unplug_delay_us = -1;
    // A link that puts this many stray bytes before every answer (never a
    // frame start A0 A2).
    int garbage = 0;
};

// A stored point of interest, in degrees x 10^7.
struct PoiSlot {
    int32_t lat = 0;
    int32_t lon = 0;
};
// The top-speed tables of logged records (32 bytes each): the ten fastest
// records the speed results count, each 10 s or more from the faster ones,
// then the ten fastest averages over that many seconds that do not overlap;
// in cm/s, rank 1 first, 0 where there are fewer.
std::array<uint16_t, 20> top_speeds_of(const std::vector<uint8_t>& records, double average_seconds);

struct DeviceState {
    std::string firmware = "V1.2";
    std::string gps_version = "GSU-7 V1.0";  // third part of the 0xC3 text
    int gps_nil_answers = 0;                  // first version answers that report NIL
    std::string user_name = "RIDER";
    bool texts_unterminated = false;          // firmware and user name sent without their zero byte
    int32_t serial_number = 4711;
    int32_t log_points = 1200;
    uint32_t log_memory_bytes = 4194304;
    bool extended_settings = false;           // answers 7 settings bytes rather than 4
    std::vector<uint8_t> settings = {0, 0, 0, 0x10, 0, 10, 0};  // S0..S6
    bool pc_link = false;
    SimLog log;                               // the position log memory
    std::array<std::optional<PoiSlot>, 4> poi;  // the POI slots; an empty one leaves a read unanswered
    // The top-speed tables in cm/s: ten highest speeds, then ten highest
    // averages; none until first read: then those of the logged rides.
    std::optional<std::array<uint16_t, 20>> top_speeds;
    bool gps_power = false;                   // the GPS receiver is powered
    bool nmea_output = false;                 // the receiver's NMEA goes to the USB port
    bool debug_flag = false;                  // the PC-link debug flag
    bool powered = true;                      // false once switched off: answers nothing
    SimTracks tracks;                         // the track area, below the log
    SimSelfTest self_test;                    // the self-test's answers
};

// The device's settings after a factory reset.
std::vector<uint8_t> factory_settings();

class DeviceModel {
public:
    using Handler = std::function<void(DeviceModel&, const std::vector<uint8_t>& payload)>;

    DeviceModel();

    // Bytes from the PC, arriving at now_us.
    void receive(const uint8_t* data, size_t count, int64_t now_us);
    // Bytes the device has put on the line by now_us, at most max.
    size_t take_output(int64_t now_us, uint8_t* out, size_t max);
    // When the next output byte is due; -1 when nothing is queued.
    int64_t next_output_us() const;

    // For handlers: queue an answer frame, or the acknowledgement, after the
    // device's reaction time plus extra_delay_us.
    void reply(uint8_t id, const std::vector<uint8_t>& data, int64_t extra_delay_us = 0);
    void ack(int64_t extra_delay_us = 0) { reply(0x02, {}, extra_delay_us); }
    // An answer with one byte changed on the line: its checksum fails.
    void reply_damaged(uint8_t id, const std::vector<uint8_t>& data) { queue_answer(id, data, 0, true); }
    // Raw bytes on the line (noise, broken frames).
    void send_raw(const std::vector<uint8_t>& bytes, int64_t extra_delay_us = 0);
    void on(int key, Handler handler) { handlers_[key] = std::move(handler); }
    int64_t now_us() const { return now_; }
    // The cable is pulled: the transport drops the port.
    bool unplugged = false;
    bool unplug_requested() const { return unplugged; }
    // Told once, when the cable is pulled (zr45sim --trace notes the time).
    std::function<void()> on_unplug;

    DeviceState state;
    Faults faults;
    // Line pace in bytes per second; 0 puts whole answers on the line at once.
    double pace_bytes_per_s = 0;
    // Output in pieces of at most chunk_bytes (0: as it comes), a piece at
    // most every chunk_gap_us: reads on the PC end split frames anywhere.
    size_t chunk_bytes = 0;
    int64_t chunk_gap_us = 0;
    int64_t reaction_us = 1000;
    // Every request payload received, in order (tests read it).
    std::vector<std::vector<uint8_t>> requests;
    // Called with each request payload as it arrives (zr45sim --trace).
    std::function<void(const std::vector<uint8_t>&)> on_request;
    // How many requests of each key arrived.
    std::map<int, int> request_count;

private:
    struct Chunk {
        int64_t start_us;
        std::vector<uint8_t> bytes;
        size_t pos = 0;
    };
    void handle(const std::vector<uint8_t>& payload);
    void pull_cable();
    void queue_answer(uint8_t id, const std::vector<uint8_t>& data, int64_t extra_delay_us, bool damaged);
    // Microseconds the line needs for n bytes at the pace.
    int64_t line_us(size_t n) const { return pace_bytes_per_s > 0 ? int64_t(double(n) * 1e6 / pace_bytes_per_s) : 0; }

    std::map<int, Handler> handlers_;
    FrameReceiver parser_;
    std::vector<uint8_t> record_;
    std::deque<Chunk> out_;
    int64_t now_ = 0;
    int64_t line_free_us_ = 0;  // when the line is free for the next answer
    int64_t unplug_due_us_ = -1;  // when the cable goes, once the request came
    int64_t next_piece_us_ = 0;  // when the next piece may go out
    int answers_ = 0;  // answers queued, for the garbage bursts
    Lcg garbage_;
};

// The handlers of each area of the device.
void install_identity_handlers(DeviceModel& m);
void install_settings_handlers(DeviceModel& m);
void install_log_handlers(DeviceModel& m);
void install_poi_handlers(DeviceModel& m);
void install_top_speed_handlers(DeviceModel& m);
void install_identity_write_handlers(DeviceModel& m);
void install_service_handlers(DeviceModel& m);
void install_track_handlers(DeviceModel& m);
void install_self_test_handlers(DeviceModel& m);

}  // namespace zr45::sim
