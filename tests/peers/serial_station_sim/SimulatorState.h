#pragma once
// Everything the simulator keeps between bytes: the station memory, the wire
// conversation, the reply delay and the bytes the computer sent that no control
// client has fetched yet.
//
// Thread-safety: none; the simulator runs on one thread.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "StationMemory.h"
#include "StationProtocol.h"

namespace qnd::peers {

struct SimulatorState {
    /// Bytes kept for "received"; older ones are dropped beyond this.
    static constexpr std::size_t kReceivedLimit = 1 << 20;

    StationMemory memory;
    StationProtocol protocol{memory};
    int reply_delay_ms = 0;
    std::vector<std::uint8_t> received;
    bool quit = false;

    void noteReceived(std::uint8_t byte) {
        if (received.size() >= kReceivedLimit) {
            received.erase(received.begin(), received.begin() + kReceivedLimit / 2);
        }
        received.push_back(byte);
    }
};

}  // namespace qnd::peers
