#pragma once
// The station's command protocol over one conversation: the presence handshake,
// and reads and writes of nibble-addressed memory, byte by byte, each byte the
// computer sends answered by one byte from the station.
//
//   presence           0x06                           -> 0x02
//   address nibble n   0x82 + 4n (four, most significant first; k-th answered 16k + n)
//   read c bytes       0xC2 + 4c                      -> 0x30 + c, c data bytes, their sum mod 256
//   write nibble d     base + 4d                      -> d + 0x10 for base 0x42
//                                                        (d + 0x04 for 0x12, d + 0x0C for 0x32)
//
// A read of c bytes at address A answers byte k as the nibble of A + 2k in its low
// half and that of A + 2k + 1 in its high half.
//
// Thread-safety: plain functions; a link belongs to one thread.

#include <cstdint>

#include "drivers/NibbleSerialDriver/WS2300Port.h"

namespace ws2300 {

constexpr std::uint8_t kPresenceByte = 0x06;
constexpr std::uint8_t kPresentAnswer = 0x02;
constexpr int kMaxReadBytes = 15;
/// The write form the driver uses.
constexpr int kWriteBase = 0x42;

/// Answers of read_data besides the count.
constexpr int kReadFailed = -1;
constexpr int kChecksumMismatch = -2;

/// The byte that carries one address nibble.
constexpr std::uint8_t addressByte(int nibble) {
    return static_cast<std::uint8_t>(0x82 + 4 * (nibble & 0x0F));
}
/// The byte that asks for `count` bytes.
constexpr std::uint8_t countByte(int count) {
    const int b = 0xC2 + 4 * count;
    return static_cast<std::uint8_t>(b == 0xFF ? 0xFE : b);
}

}  // namespace ws2300

/// The presence handshake: up to the timing's presence tries, each discarding what
/// is pending, sending 0x06 and reading single bytes until 0x02 comes. After try t
/// it waits (t - 1) × 10 ms.
bool check_ws2300(WS2300Link& link);

/// Reads `count` bytes (1 to 15) at `address` into `data`: the count on success,
/// ws2300::kChecksumMismatch when the data failed its checksum, ws2300::kReadFailed
/// on any other failure.
int read_data(WS2300Link& link, int address, int count, std::uint8_t* data);

/// Writes `count` nibbles from `address` on with the write form `base`: the count
/// when every byte was acknowledged, -1 otherwise.
int write_data(WS2300Link& link, int address, int count, int base, const std::uint8_t* nibbles);
