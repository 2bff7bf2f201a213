#pragma once
// The CRC that protects every binary block on the console's serial link: polynomial
// 0x1021, initial value 0, no reflection, no final XOR, sent most significant byte
// first. A block followed by its own CRC checks to 0.
// Thread-safe: pure functions over a constant table.

#include <QByteArray>
#include <cstdint>

namespace consolesim {

std::uint16_t crc16(const char* data, qsizetype size, std::uint16_t crc = 0);
inline std::uint16_t crc16(const QByteArray& bytes) {
    return crc16(bytes.constData(), bytes.size());
}

/// Appends the CRC of `block` to it, most significant byte first.
void appendCrc(QByteArray& block);

}  // namespace consolesim
