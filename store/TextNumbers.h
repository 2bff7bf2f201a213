#pragma once
// Number formatting for the store's text files, appended to a std::string: the
// exact text C's printf gives in the C locale ("%.2f", "%5i", "%02i", "%i"),
// without printf's cost per call. Thread-safe: pure functions.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace textnum {

/// printf("%i").
inline void putInt(std::string& out, long long value) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, r.ptr);
}

/// printf("%<width>i"): right-aligned in `width` characters.
inline void putIntWidth(std::string& out, long long value, int width) {
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto n = static_cast<int>(r.ptr - buffer);
    if (n < width) out.append(static_cast<std::size_t>(width - n), ' ');
    out.append(buffer, r.ptr);
}

/// printf("%02i") for 0-99 (other values as printf would, via the general path).
inline void putTwoDigits(std::string& out, int value) {
    if (value >= 0 && value < 100) {
        out.push_back(static_cast<char>('0' + value / 10));
        out.push_back(static_cast<char>('0' + value % 10));
        return;
    }
    char buffer[24];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    const auto n = r.ptr - buffer;
    if (value < 0) {
        out.append(buffer, r.ptr);  // at least three characters already
    } else {
        if (n < 2) out.push_back('0');
        out.append(buffer, r.ptr);
    }
}

/// printf("%.<precision>f") of a value (a float is promoted exactly, as printf does),
/// for precision 0-4.
inline void putFixed(std::string& out, double value, int precision) {
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double magnitude = std::fabs(value);
    // A float times 10^4 needs at most 24 + 14 bits, so the product is exact and one
    // round-half-even step gives printf's digits. Wider values take the general path.
    if (precision >= 0 && precision <= 4 && std::isfinite(value) && magnitude < 1e15) {
        const auto scaled =
            static_cast<std::uint64_t>(std::nearbyint(magnitude * kScale[precision]));
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, scaled);
        auto n = static_cast<int>(r.ptr - digits);
        if (std::signbit(value)) out.push_back('-');
        if (precision == 0) {
            out.append(digits, r.ptr);
            return;
        }
        if (n <= precision) {
            // 0.0x: the integer part is 0 and the decimals are zero-padded on the left.
            out.append("0.");
            out.append(static_cast<std::size_t>(precision - n), '0');
            out.append(digits, r.ptr);
            return;
        }
        out.append(digits, static_cast<std::size_t>(n - precision));
        out.push_back('.');
        out.append(digits + (n - precision), static_cast<std::size_t>(precision));
        return;
    }
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    out.append(buffer, r.ptr);
}

}  // namespace textnum
