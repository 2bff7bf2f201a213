#pragma once
// The check that protects every binary block the console sends (the LOOP packet,
// the archive pages, the archive period) and the clock data the driver sends it:
// CRC-16 with polynomial 0x1021, initial value 0, no reflection and no final XOR,
// sent most significant byte first. A block followed by its own CRC gives 0.
//
// Thread-safety: pure functions over a constant table.

#include <QByteArray>
#include <cstdint>

namespace vantage {

/// The CRC of `size` bytes.
std::uint16_t calculateCRC(const char* data, qsizetype size);
inline std::uint16_t calculateCRC(const QByteArray& bytes) {
    return calculateCRC(bytes.constData(), bytes.size());
}

/// True when the CRC over the bytes, their trailing two CRC bytes included, is 0.
bool check_CRC(const char* data, qsizetype size);
inline bool check_CRC(const QByteArray& bytes) {
    return check_CRC(bytes.constData(), bytes.size());
}

/// The block followed by its CRC, most significant byte first.
QByteArray withCRC(QByteArray block);

}  // namespace vantage
