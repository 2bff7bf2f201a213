/*
 * Plays the station's half of the wire conversation as a state machine fed one byte at a time.
 * Four address bytes lead from Idle through Address to Addressed, from where either one read
 * returns to Idle or a run of writes stays in Writing. Reads and writes work on the shared station
 * memory, while the fault switches alter only what is answered.
 */
#include "StationProtocol.h"

#include <cstdio>
#include <utility>

namespace qnd::peers {

namespace {

constexpr std::uint8_t kReset = 0x06;
constexpr std::uint8_t kPresent = 0x02;

// Every command byte but the reset ends in binary 10; the upper six bits carry the value.
bool commandShaped(std::uint8_t b) {
    return (b & 0x03) == 0x02;
}
bool isAddressByte(std::uint8_t b) {
    return commandShaped(b) && b >= 0x82 && b <= 0xBE;
}
// Begins at 0xC6, a count of one; 0xC2 would ask for zero bytes and is treated as unexpected.
bool isCountByte(std::uint8_t b) {
    return commandShaped(b) && b >= 0xC6;
}
bool isNibbleWrite(std::uint8_t b) {
    return commandShaped(b) && b >= 0x42 && b <= 0x7E;
}
bool isOtherWrite(std::uint8_t b) {
    return commandShaped(b) && b >= 0x12 && b < 0x42;
}

}  // namespace

void StationProtocol::addTransient(int address, int reads, std::vector<std::uint8_t> nibbles) {
    // Entries therefore start with at least one read left, which answerRead relies on when it
    // counts down and erases.
    if (reads > 0) transients_.push_back({address, reads, std::move(nibbles)});
}

void StationProtocol::receive(std::uint8_t byte, std::vector<std::uint8_t>& reply) {
    if (silent_) return;
    if (byte == kReset) {
        // A dropped reset still restarts the conversation; only the presence byte is withheld.
        state_ = State::Idle;
        if (dropped_resets_ > 0) {
            --dropped_resets_;
            return;
        }
        reply.push_back(kPresent);
        return;
    }
    if (isAddressByte(byte)) {
        // After a complete address the state is Addressed, so another address byte starts a new
        // address instead of extending the old one.
        if (state_ != State::Address) {
            state_ = State::Address;
            address_ = 0;
            address_nibbles_ = 0;
        }
        // For 0x0346 the bytes 0x82, 0x8E, 0x92, 0x9A are answered 0x00, 0x13, 0x24, 0x36.
        const int n = (byte - 0x82) / 4;
        reply.push_back(static_cast<std::uint8_t>(16 * address_nibbles_ + n));
        address_ = address_ * 16 + n;
        if (++address_nibbles_ == 4) state_ = State::Addressed;
        return;
    }
    if (isCountByte(byte) && state_ == State::Addressed) {
        answerRead((byte - 0xC2) / 4, reply);
        // Each read needs a fresh address.
        state_ = State::Idle;
        return;
    }
    if ((isNibbleWrite(byte) || isOtherWrite(byte)) &&
        (state_ == State::Addressed || state_ == State::Writing)) {
        reply.push_back(static_cast<std::uint8_t>(byte >> 2));
        if (isNibbleWrite(byte)) {
            memory_.setNibble(address_, static_cast<std::uint8_t>((byte - 0x42) / 4));
        } else {
            std::fprintf(stderr, "station: write form 0x%02X acknowledged, memory unchanged\n",
                         byte);
        }
        // May step past 0xFFFF; the memory wraps it on the next write.
        ++address_;
        state_ = State::Writing;
        return;
    }
    unexpected(byte);
}

void StationProtocol::answerRead(int count, std::vector<std::uint8_t>& reply) {
    std::vector<std::uint8_t> nibbles(static_cast<std::size_t>(2 * count));
    // Works on a copy, so transient nibbles laid over it never reach the memory. Where several
    // transients match, the one added last wins.
    for (int i = 0; i < 2 * count; ++i) nibbles[i] = memory_.nibble(address_ + i);
    for (auto it = transients_.begin(); it != transients_.end();) {
        // Only a read starting exactly at the transient's address sees it and uses up one of its
        // reads.
        if ((it->address & 0xFFFF) != address_) {
            ++it;
            continue;
        }
        for (std::size_t i = 0; i < it->nibbles.size() && i < nibbles.size(); ++i) {
            nibbles[i] = it->nibbles[i];
        }
        it = --it->reads > 0 ? it + 1 : transients_.erase(it);
    }

    reply.push_back(static_cast<std::uint8_t>(0x30 + count));
    std::uint8_t sum = 0;
    for (int k = 0; k < count; ++k) {
        const auto b = static_cast<std::uint8_t>(nibbles[2 * k] | (nibbles[2 * k + 1] << 4));
        reply.push_back(b);
        sum = static_cast<std::uint8_t>(sum + b);
    }
    if (bad_checksums_ > 0) {
        --bad_checksums_;
        // One more than the true sum, modulo 256, can never equal it.
        sum = static_cast<std::uint8_t>(sum + 1);
    }
    reply.push_back(sum);
}

void StationProtocol::unexpected(std::uint8_t byte) {
    std::fprintf(stderr, "station: byte 0x%02X does not fit here; not answered\n", byte);
    state_ = State::Idle;
}

}  // namespace qnd::peers
