/*
 * Computes, checks and appends the CRC, one byte per step, from a 256-entry table built at compile
 * time.
 */
#include "drivers/NetLoggerDriver/VantageCrc.h"

#include <array>

namespace vantage {

namespace {

constexpr std::array<std::uint16_t, 256> makeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned n = 0; n < 256; ++n) {
        std::uint16_t crc = static_cast<std::uint16_t>(n << 8);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? static_cast<std::uint16_t>((crc << 1) ^ 0x1021)
                                 : static_cast<std::uint16_t>(crc << 1);
        }
        table[n] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> crc_table = makeTable();

static_assert(crc_table[1] == 0x1021 && crc_table[255] == 0x1EF0,
              "the standard table of polynomial 0x1021");

}  // namespace

std::uint16_t calculateCRC(const char* data, qsizetype size) {
    std::uint16_t crc = 0;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<std::uint8_t>(data[i]);
        // The top byte of the CRC meets the data byte to pick the entry; the cast drops what the
        // shift pushes past bit 15. Bytes 01 10 21 give 0x1021, 0x2100, then 0.
        crc = static_cast<std::uint16_t>(crc_table[(crc >> 8) ^ byte] ^ (crc << 8));
    }
    return crc;
}

bool check_CRC(const char* data, qsizetype size) {
    // An empty block would also give 0, hence the size test.
    return size >= 2 && calculateCRC(data, size) == 0;
}

QByteArray withCRC(QByteArray block) {
    const std::uint16_t crc = calculateCRC(block);
    block.append(static_cast<char>(crc >> 8));
    block.append(static_cast<char>(crc & 0xFF));
    return block;
}

}  // namespace vantage
