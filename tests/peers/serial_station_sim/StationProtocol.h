#pragma once
// The station's side of the serial conversation, one byte in, at most a few bytes out.
//
//   0x06                      reset / presence     -> 0x02
//   0x82 + 4n (k-th of four)  address nibble n     -> 16k + n   (most significant first)
//   0xC2 + 4c (after address) read c = 1..15 bytes -> 0x30 + c, c data bytes, their sum mod 256
//   0x42 + 4d (after address) write nibble d       -> 0x10 + d  (d stored, address moves on)
//   0x12 + 4d, 0x32 + 4d      other write forms    -> byte >> 2 (acknowledged, memory untouched)
//
// Every write form's answer is the command byte shifted right by two. A byte that does
// not fit where the conversation stands is not answered and returns the station to
// waiting for an address; 0x06 always starts over.
//
// Fault switches change what the computer sees: silence (nothing answered at all),
// wrong checksums on the next N read replies, the next N presence bytes ignored, and
// transient contents shown to the next N reads at one address instead of memory.
//
// Thread-safety: none; the simulator runs on one thread.

#include <cstdint>
#include <vector>

#include "StationMemory.h"

namespace qnd::peers {

class StationProtocol {
public:
    explicit StationProtocol(StationMemory& memory) : memory_(memory) {}

    /// Takes one byte from the computer and appends the station's answer, if any, to `reply`.
    void receive(std::uint8_t byte, std::vector<std::uint8_t>& reply);

    void setSilent(bool silent) { silent_ = silent; }
    bool silent() const { return silent_; }
    void setBadChecksums(int replies) { bad_checksums_ = replies; }
    int badChecksumsLeft() const { return bad_checksums_; }
    void setDroppedResets(int count) { dropped_resets_ = count; }
    /// The next `reads` reads that start at `address` see `nibbles` from there on.
    void addTransient(int address, int reads, std::vector<std::uint8_t> nibbles);

private:
    enum class State { Idle, Address, Addressed, Writing };

    void answerRead(int count, std::vector<std::uint8_t>& reply);
    void unexpected(std::uint8_t byte);

    struct Transient {
        int address;
        int reads;
        std::vector<std::uint8_t> nibbles;
    };

    StationMemory& memory_;
    State state_ = State::Idle;
    int address_ = 0;
    int address_nibbles_ = 0;
    bool silent_ = false;
    int bad_checksums_ = 0;
    int dropped_resets_ = 0;
    std::vector<Transient> transients_;
};

}  // namespace qnd::peers
