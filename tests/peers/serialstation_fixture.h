#pragma once
// A bare serial client for talking to the station simulator byte by byte, set up the
// way a driver sets up its port (raw, 2400 baud, a read returns one byte or gives up
// after the time-out), and the read and write conversations spelled out by hand.

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace qnd::test {

using Bytes = std::vector<std::uint8_t>;

/// "82 96 BA" for readable comparisons.
std::string hexText(const Bytes& bytes);

class RawLink {
public:
    /// Opens `path` raw; a read waits at most `timeout_tenths` tenths of a second.
    explicit RawLink(const QString& path, int timeout_tenths = 10);
    ~RawLink();
    RawLink(const RawLink&) = delete;
    RawLink& operator=(const RawLink&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    bool send(std::uint8_t byte);
    bool send(const Bytes& bytes);
    /// One byte, or nothing after the time-out.
    std::optional<std::uint8_t> readByte();
    /// Sends one byte and reads its one-byte answer.
    std::optional<std::uint8_t> exchange(std::uint8_t byte);

private:
    int fd_ = -1;
};

/// One read conversation as it went over the wire.
struct ReadExchange {
    Bytes sent;         ///< four address bytes and the count byte
    Bytes answers;      ///< the answer to each of them
    Bytes data;         ///< the data bytes that followed
    int checksum = -1;  ///< the checksum byte, -1 when it did not come
};

/// Sends the address and count bytes for a read of `count` bytes at `address`, reading
/// each answer, then the data and the checksum.
ReadExchange readAt(RawLink& link, int address, int count);
/// The data bytes of a read whose answers and checksum are all correct; empty otherwise.
Bytes readChecked(RawLink& link, int address, int count);

/// The byte that carries address nibble `nibble`.
inline std::uint8_t addressByte(int nibble) {
    return static_cast<std::uint8_t>(0x82 + 4 * nibble);
}

/// One write conversation: four address bytes, then one byte per nibble with base 0x42.
struct WriteExchange {
    Bytes sent;
    Bytes answers;
};
WriteExchange writeAt(RawLink& link, int address, const Bytes& nibbles, int base = 0x42);

}  // namespace qnd::test
