#include "drivers/NibbleSerialDriver/WS2300Protocol.h"

#include <QString>

#include "drivers/NibbleSerialDriver/WS2300Console.h"

namespace {

// The four address bytes, each answered by its position and its nibble.
bool sendAddress(WS2300Link& link, int address) {
    for (int k = 0; k < 4; ++k) {
        const int nibble = (address >> (12 - 4 * k)) & 0x0F;
        const auto answer = link.exchange(ws2300::addressByte(nibble));
        if (!answer || *answer != 16 * k + nibble) return false;
    }
    return true;
}

// What the station answers to a written nibble d: d plus the offset of the write form.
int writeAnswerOffset(int base) {
    if (base == 0x12) return 0x04;
    if (base == 0x32) return 0x0C;
    return 0x10;
}

}  // namespace

bool check_ws2300(WS2300Link& link) {
    const int tries = link.timing().presence_tries;
    for (int t = 1; t <= tries; ++t) {
        link.discardInput();
        // A byte that cannot be sent (the port closed or gone) will not be next time either.
        if (!link.send(ws2300::kPresenceByte)) break;
        std::uint8_t chunk[256];
        // Anything but a lone answer byte (silence, or a burst of leftovers) ends the try.
        while (link.receive(chunk, static_cast<int>(sizeof chunk)) == 1) {
            if (chunk[0] == ws2300::kPresentAnswer) {
                link.discardInput();
                return true;
            }
        }
        link.pause((t - 1) * 0.010);
    }
    ws2300Console(
        QStringLiteral("\nNibbleSerialDriver driver: Could not talk to weather station!"));
    return false;
}

int read_data(WS2300Link& link, int address, int count, std::uint8_t* data) {
    if (count < 1 || count > ws2300::kMaxReadBytes) return ws2300::kReadFailed;
    if (!sendAddress(link, address)) return ws2300::kReadFailed;
    const auto ack = link.exchange(ws2300::countByte(count));
    if (!ack || *ack != 0x30 + count) return ws2300::kReadFailed;
    std::uint8_t sum = 0;
    for (int k = 0; k < count; ++k) {
        const auto b = link.receiveByte();
        if (!b) return ws2300::kReadFailed;
        data[k] = *b;
        sum = static_cast<std::uint8_t>(sum + *b);
    }
    const auto checksum = link.receiveByte();
    if (!checksum) return ws2300::kReadFailed;
    if (*checksum != sum) return ws2300::kChecksumMismatch;
    return count;
}

int write_data(WS2300Link& link, int address, int count, int base, const std::uint8_t* nibbles) {
    if (!sendAddress(link, address)) return -1;
    const int offset = writeAnswerOffset(base);
    for (int i = 0; i < count; ++i) {
        const int d = nibbles[i] & 0x0F;
        const auto answer = link.exchange(static_cast<std::uint8_t>(base + 4 * d));
        if (!answer || *answer != d + offset) return -1;
    }
    return count;
}
