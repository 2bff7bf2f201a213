#pragma once
// The simulated station's memory: 65536 addresses holding one 4-bit nibble each.
// The wire reads it as bytes, two neighbouring nibbles per byte (the lower address
// in the low half). Tests keep whole memories as text images:
//
//     # any comment
//     0346: 0059
//
// Each line names a hexadecimal start address and the nibbles from there on, one
// hexadecimal digit per address, in address order. Addresses no line names are 0,
// so an image holds only what matters and a saved image lists the non-zero rows.
//
// Thread-safety: none; the simulator runs on one thread.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace qnd::peers {

class StationMemory {
public:
    static constexpr int kSize = 0x10000;

    /// Addresses wrap modulo kSize.
    std::uint8_t nibble(int address) const { return nibbles_[wrap(address)]; }
    void setNibble(int address, std::uint8_t value) { nibbles_[wrap(address)] = value & 0x0F; }
    /// Stores the least significant `count` nibbles of `value`, least significant first.
    void setNibbles(int address, int count, std::uint32_t value);
    /// Byte k holds the nibble at address + 2k (low half) and address + 2k + 1 (high half).
    std::vector<std::uint8_t> readBytes(int address, int count) const;
    void clear() { nibbles_.fill(0); }

    /// Replaces the whole memory by the image text; on a malformed line the memory is
    /// left as it was and `error` says which line.
    bool parseImage(std::string_view text, std::string* error);
    std::string imageText() const;
    bool loadImage(const std::string& path, std::string* error);
    /// Writes a temporary file beside `path` and renames it over `path`.
    bool saveImage(const std::string& path, std::string* error) const;

private:
    static int wrap(int address) { return address & (kSize - 1); }

    std::array<std::uint8_t, kSize> nibbles_{};
};

/// Parses hexadecimal digits ("05E2", "0x5e2"); false unless the whole text is one number.
bool parseHex(std::string_view text, std::uint32_t* value);

}  // namespace qnd::peers
