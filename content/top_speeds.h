#pragma once
// The device's two top-ten tables (highest speeds and highest average
// speeds): their decoding, the lines that list them, and the read and clear
// requests.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "connection/settings.h"

namespace zr45 {

struct TopSpeedTables {
    std::array<uint16_t, 10> max_speed{};      // cm/s, rank 1 first
    std::array<uint16_t, 10> max_avg_speed{};  // cm/s, rank 1 first
};

// The file the tables are written to, in the working directory.
constexpr const char* kTopSpeedFileName = "ZR45.SPD";

// The tables from the answer's payload (byte 0 the id, then 20 u16 speeds);
// entries the payload does not carry are 0.
TopSpeedTables decode_top_speeds(const uint8_t* payload, int length);

// The 22 lines: a heading and ten ranks for each table.
std::vector<std::string> top_speed_lines(const TopSpeedTables& t, const DeviceSettings& settings);

class Session;

// "Top 10 Speeds" Download: lists the tables and writes them to ZR45.SPD.
// 0 read and saved, 1 no port, no answer, or the file not written.
int read_top_speeds(Session& s);
// "Top 10 Speeds" Clear: asks first. 0 cleared or declined, 1 no port or no
// acknowledgement.
int clear_top_speeds(Session& s);

}  // namespace zr45
