/*
 * Plays the driver's side of the station's byte protocol over a raw serial line and records what
 * passed. RawLink owns the descriptor; readAt and writeAt build the request bytes, send them one
 * at a time through exchange, and stop at the first missing answer, so a short vector shows where
 * the conversation broke off. readChecked runs readAt and accepts its data only if each answer and
 * the checksum fit.
 */
#include "peers/serialstation_fixture.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qnd::test {

std::string hexText(const Bytes& bytes) {
    std::string out;
    for (std::uint8_t b : bytes) {
        char hex[4];
        std::snprintf(hex, sizeof hex, out.empty() ? "%02X" : " %02X", b);
        out += hex;
    }
    return out;
}

RawLink::RawLink(const QString& path, int timeout_tenths) {
    // O_NOCTTY keeps the terminal from becoming the test process's controlling terminal. On
    // failure fd_ stays negative, which is what isOpen() tests.
    fd_ = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (fd_ < 0) return;
    termios tio{};
    cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    cfsetispeed(&tio, B2400);
    cfsetospeed(&tio, B2400);
    // With VMIN 0 and VTIME set, read() returns 0 once the time-out passes; readByte turns that
    // into "nothing".
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = static_cast<cc_t>(timeout_tenths);
    if (tcsetattr(fd_, TCSANOW, &tio) != 0) {
        ::close(fd_);
        fd_ = -1;
        return;
    }
    // Bytes left over from before the opening would otherwise be taken for the first answers.
    tcflush(fd_, TCIOFLUSH);
}

RawLink::~RawLink() {
    if (fd_ >= 0) ::close(fd_);
}

bool RawLink::send(std::uint8_t byte) {
    return send(Bytes{byte});
}

bool RawLink::send(const Bytes& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::optional<std::uint8_t> RawLink::readByte() {
    std::uint8_t b = 0;
    for (;;) {
        const ssize_t n = ::read(fd_, &b, 1);
        if (n == 1) return b;
        if (n < 0 && errno == EINTR) continue;
        return std::nullopt;
    }
}

std::optional<std::uint8_t> RawLink::exchange(std::uint8_t byte) {
    if (!send(byte)) return std::nullopt;
    return readByte();
}

ReadExchange readAt(RawLink& link, int address, int count) {
    ReadExchange x;
    for (int shift = 12; shift >= 0; shift -= 4)
        x.sent.push_back(addressByte((address >> shift) & 0xF));
    // A read of 3 bytes at 0x021C sends 82 8A 86 B2 and then CE.
    x.sent.push_back(static_cast<std::uint8_t>(0xC2 + 4 * count));
    for (std::uint8_t b : x.sent) {
        const auto answer = link.exchange(b);
        if (!answer) return x;
        x.answers.push_back(*answer);
    }
    for (int k = 0; k < count; ++k) {
        const auto b = link.readByte();
        if (!b) return x;
        x.data.push_back(*b);
    }
    if (const auto sum = link.readByte()) x.checksum = *sum;
    return x;
}

Bytes readChecked(RawLink& link, int address, int count) {
    const ReadExchange x = readAt(link, address, count);
    if (x.answers.size() != 5 || static_cast<int>(x.data.size()) != count) return {};
    for (int k = 0; k < 4; ++k) {
        // The answer holds the nibble's position in its high half and the nibble in its low half:
        // address 0x021C is answered 00 12 21 3C.
        if (x.answers[k] != 16 * k + ((address >> (12 - 4 * k)) & 0xF)) return {};
    }
    if (x.answers[4] != 0x30 + count) return {};
    std::uint8_t sum = 0;
    for (std::uint8_t b : x.data) sum = static_cast<std::uint8_t>(sum + b);
    // A checksum that never came is -1, which no byte sum equals.
    return x.checksum == sum ? x.data : Bytes{};
}

WriteExchange writeAt(RawLink& link, int address, const Bytes& nibbles, int base) {
    WriteExchange x;
    for (int shift = 12; shift >= 0; shift -= 4)
        x.sent.push_back(addressByte((address >> shift) & 0xF));
    // With base 0x42 the nibble 5 goes out as 0x56.
    for (std::uint8_t d : nibbles) x.sent.push_back(static_cast<std::uint8_t>(base + 4 * d));
    for (std::uint8_t b : x.sent) {
        const auto answer = link.exchange(b);
        if (!answer) return x;
        x.answers.push_back(*answer);
    }
    return x;
}

}  // namespace qnd::test
