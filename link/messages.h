#pragma once
// Every message id the utility sends or awaits, and the wait counts it uses.
// A data request is answered with its id plus 0x80; for 0x05 requests the
// answer carries the sub-code plus 0x80. A plain command is answered with ACK.
#include <cstdint>

namespace zr45::msg {

constexpr uint8_t ACK = 0x02;

constexpr uint8_t SYNC = 0x01;
constexpr uint8_t READ_MEMORY = 0x04;          // address (32), length (16) -> 0x84
constexpr uint8_t READ_MEMORY_REPLY = 0x84;
constexpr uint8_t SUB = 0x05;                  // followed by a sub-code
constexpr uint8_t SUB_WRITE_SERIAL = 0x02;     // -> 0x82
constexpr uint8_t SUB_WRITE_USER_NAME = 0x03;  // -> 0x83
constexpr uint8_t SUB_QUICK_CLEAR_LOG = 0x04;  // ACK, then 0x84
constexpr uint8_t SUB_LOGGER_STATUS = 0x05;    // -> 0x85
constexpr uint8_t SUB_FIRMWARE_VERSION = 0x06; // -> 0x86
constexpr uint8_t SUB_FULL_CLEAR_LOG = 0x0B;   // ACK, then 0x8B
constexpr uint8_t READ_SETTINGS = 0x0B;        // -> 0x8B
constexpr uint8_t WRITE_SETTINGS = 0x0C;       // ACK
constexpr uint8_t LEAVE_PC_LINK = 0x0E;        // not answered
constexpr uint8_t FACTORY_RESET = 0x0F;        // ACK
constexpr uint8_t SELF_TEST = 0x13;            // ACK, then 0x93
constexpr uint8_t REBOOT = 0x14;
constexpr uint8_t NMEA_ON = 0x15;
constexpr uint8_t NMEA_OFF = 0x16;
constexpr uint8_t GPS_POWER_ON = 0x17;
constexpr uint8_t GPS_POWER_OFF = 0x18;
constexpr uint8_t GPS_COLD_START = 0x19;
constexpr uint8_t GPS_VERSION_KICK = 0x1A;
constexpr uint8_t DEBUG_ON = 0x1B;
constexpr uint8_t WRITE_MEMORY = 0x1D;         // ACK (fine wait)
constexpr uint8_t ERASE_SECTOR = 0x1E;         // ACK
constexpr uint8_t ENTER_PC_LINK = 0x1F;        // ACK
constexpr uint8_t POI_READ = 0x30;             // -> 0xB0
constexpr uint8_t POI_WRITE = 0x31;            // ACK
constexpr uint8_t POI_DELETE = 0x32;           // ACK
constexpr uint8_t BATTERY = 0x34;              // -> 0xB4
constexpr uint8_t EXTENDED_WRITE_BUFFER = 0x35;// ACK
constexpr uint8_t TRACK_TAG_INVALIDATE = 0x37; // ACK
constexpr uint8_t POWER_OFF = 0x40;            // ACK
constexpr uint8_t GPS_SIGNAL = 0x41;           // -> 0xC1
constexpr uint8_t GPS_SIGNAL_TEST_START = 0x42;// ACK
constexpr uint8_t VERSION_TEXTS = 0x43;        // -> 0xC3
constexpr uint8_t TOP_SPEEDS_READ = 0x49;      // -> 0xC9
constexpr uint8_t TOP_SPEEDS_CLEAR = 0x4A;     // ACK
constexpr uint8_t LOG_INFO = 0x4B;             // -> 0xCB
constexpr uint8_t LOG_HEADER = 0x4C;           // -> 0xCC
constexpr uint8_t IDENTITY_RECORD = 0xFD;      // never sent: framed inside the log-file header

constexpr uint8_t reply_to(uint8_t request) { return static_cast<uint8_t>(request | 0x80); }

}  // namespace zr45::msg
