/*
 * Computes a 16-bit CRC bytewise from a table built at compile time, and appends it to blocks.
 */
#include "Crc16.h"

#include <array>

namespace consolesim {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        std::uint16_t value = static_cast<std::uint16_t>(i << 8);
        for (int bit = 0; bit < 8; ++bit)
            value =
                static_cast<std::uint16_t>((value & 0x8000) ? (value << 1) ^ 0x1021 : value << 1);
        // Entry 1 shifts 0x0100 up to 0x8000, then the last step gives 0x1021.
        table[i] = value;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = makeTable();

}  // namespace

// Passing an earlier result as `crc` continues it over the next piece.
std::uint16_t crc16(const char* data, qsizetype size, std::uint16_t crc) {
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[i]);
        crc = static_cast<std::uint16_t>(kTable[((crc >> 8) ^ byte) & 0xFF] ^ (crc << 8));
    }
    return crc;
}

void appendCrc(QByteArray& block) {
    // Taken before appending, so it covers only the original bytes.
    const std::uint16_t crc = crc16(block);
    block.append(static_cast<char>(crc >> 8));
    block.append(static_cast<char>(crc & 0xFF));
}

}  // namespace consolesim
