#pragma once
// The device's memory read (0x04 with a 32-bit address and a 16-bit length,
// answered by 0x84 and the bytes): one block fetched with the retries every
// download uses. The log download and the track download both read this way.
#include "link/serial_channel.h"

#include <cstdint>
#include <functional>

namespace zr45 {

// Requests per block before a download gives up on a silent device.
constexpr int kReadAttempts = 4;
// Answers of the wrong length to one block before a download gives up: a
// device that keeps answering so would otherwise be asked for ever.
constexpr int kWrongLengthLimit = 8;

enum class MemoryRead { Done, NoAnswer, WrongLength };

// Reads `length` bytes at `address`. Each time-out is told to `on_timeout`
// and the request is sent again, kReadAttempts in all (not after the port
// hung up); an answer of another length than asked is dropped and the block
// asked for again with fresh attempts, up to kWrongLengthLimit times. Done:
// the bytes are at rx_payload(channel) + 1.
MemoryRead read_memory_block(SerialChannel& channel, uint32_t address, uint16_t length, uint16_t wait_count,
                             const std::function<void()>& on_timeout);

}  // namespace zr45
