#pragma once
// Number formatting for the store's text files: the exact text C's printf gives in
// the C locale ("%.2f", "%5i", "%02i", "%i"), without printf's cost per call. Each
// writer puts its text at a position of a buffer the caller made big enough and
// returns the position after it; the std::string forms append.
// Thread-safe: pure functions.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace textnum {

/// Room one number can take: a float at four decimals, sign included, with margin.
inline constexpr int kMaxNumberChars = 64;

/// printf("%i").
inline char* putInt(char* p, long long value) {
    return std::to_chars(p, p + 24, value).ptr;
}

/// printf("%<width>i"): right-aligned in `width` characters (width at most 20).
inline char* putIntWidth(char* p, long long value, int width) {
    char digits[24];
    const auto r = std::to_chars(digits, digits + sizeof digits, value);
    const auto n = static_cast<int>(r.ptr - digits);
    for (int i = n; i < width; ++i) *p++ = ' ';
    for (int i = 0; i < n; ++i) *p++ = digits[i];
    return p;
}

/// printf("%02i").
inline char* putTwoDigits(char* p, int value) {
    if (value >= 0 && value < 100) {
        *p++ = static_cast<char>('0' + value / 10);
        *p++ = static_cast<char>('0' + value % 10);
        return p;
    }
    return std::to_chars(p, p + 24, value).ptr;  // already two characters or more
}

/// printf("%.<precision>f") of a value (a float is promoted exactly, as printf does),
/// for precision 0-4. Writes at most kMaxNumberChars characters for any float.
inline char* putFixed(char* p, double value, int precision) {
    static constexpr double kScale[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};
    const double magnitude = std::fabs(value);
    // A float times 10^4 needs at most 24 + 14 bits, so the product is exact and one
    // round-half-even step gives printf's digits. Wider values take the general path.
    if (precision >= 0 && precision <= 4 && std::isfinite(value) && magnitude < 1e15) {
        const auto scaled =
            static_cast<std::uint64_t>(std::nearbyint(magnitude * kScale[precision]));
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, scaled);
        const auto n = static_cast<int>(r.ptr - digits);
        if (std::signbit(value)) *p++ = '-';
        if (precision == 0) {
            for (int i = 0; i < n; ++i) *p++ = digits[i];
            return p;
        }
        if (n <= precision) {
            // 0.0x: the integer part is 0 and the decimals are zero-padded on the left.
            *p++ = '0';
            *p++ = '.';
            for (int i = n; i < precision; ++i) *p++ = '0';
            for (int i = 0; i < n; ++i) *p++ = digits[i];
            return p;
        }
        for (int i = 0; i < n - precision; ++i) *p++ = digits[i];
        *p++ = '.';
        for (int i = n - precision; i < n; ++i) *p++ = digits[i];
        return p;
    }
    char buffer[400];
    const auto r =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    for (const char* q = buffer; q < r.ptr; ++q) *p++ = *q;
    return p;
}

// Appending forms.
inline void putInt(std::string& out, long long value) {
    char b[kMaxNumberChars];
    out.append(b, putInt(b, value));
}
inline void putIntWidth(std::string& out, long long value, int width) {
    char b[kMaxNumberChars];
    out.append(b, putIntWidth(b, value, width));
}
inline void putTwoDigits(std::string& out, int value) {
    char b[kMaxNumberChars];
    out.append(b, putTwoDigits(b, value));
}
inline void putFixed(std::string& out, double value, int precision) {
    char b[400];
    out.append(b, putFixed(b, value, precision));
}

}  // namespace textnum
