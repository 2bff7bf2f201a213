#pragma once
// Inline bodies of the month file's scanning primitives, shared by the reader's hot
// loop and the public wrappers in MonthFileScan.h. Internal to the store.

#include <locale.h>

#include <climits>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/DMSample.h"
#include "store/MonthFileScan.h"

namespace qn2scan::detail {

/// Longest value text the reader accepts, in bytes.
inline constexpr long kMaxValueBytes = 1023;

inline bool isDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool endsToken(char c) {
    return c == ' ' || c == '\n';
}

inline int extraKey(ExtraField f) {
    return kKeyExtraBase + static_cast<int>(f);
}
inline int coreKey(SampleField f) {
    return static_cast<int>(f);
}

[[gnu::always_inline]] inline int keyBeforeColon(const char* begin, const char* colon) {
    if (colon - begin < 1) return kKeyNone;
    const char c1 = colon[-1];
    switch (c1) {
        case 't':
            return kKeyTime;
        case 'T':
            return coreKey(SampleField::Temperature);
        case 'D':
            return coreKey(SampleField::DewPoint);
        case 'W':
            return coreKey(SampleField::WindSpeed);
        case 'H':
            return coreKey(SampleField::Humidity);
        case 'P':
            return coreKey(SampleField::RainTotal);
        case 'S':
            return coreKey(SampleField::Solar);
        case 'U':
            return coreKey(SampleField::UV);
        case 'C':
            return kKeyConditions;
        case 'V':
            return kKeyValidation;
        case 'Z':
            return kKeyUtcOffset;
        default:
            break;
    }
    if (colon - begin < 2) return kKeyNone;
    const char c2 = colon[-2];
    if (c1 >= '1' && c1 <= '8') {
        const int n = c1 - '1';
        if (c2 == 'T')
            return extraKey(static_cast<ExtraField>(static_cast<int>(ExtraField::T1) + n));
        if (c2 == 'H')
            return extraKey(static_cast<ExtraField>(static_cast<int>(ExtraField::H1) + n));
        if (n > 3 || colon - begin < 3) return kKeyNone;
        const char c3 = colon[-3];
        ExtraField first;
        if (c3 == 'L' && c2 == 'w') {
            first = ExtraField::Lw1;
        } else if (c3 == 'S' && c2 == 'm') {
            first = ExtraField::Sm1;
        } else if (c3 == 'S' && c2 == 't') {
            first = ExtraField::St1;
        } else if (c3 == 'L' && c2 == 't') {
            first = ExtraField::Lt1;
        } else {
            return kKeyNone;
        }
        return extraKey(static_cast<ExtraField>(static_cast<int>(first) + n));
    }
    switch (c1) {
        case 'i':
            if (c2 == 'T') return coreKey(SampleField::IndoorTemperature);
            if (c2 == 'H') return coreKey(SampleField::IndoorHumidity);
            break;
        case 'r':
            if (c2 == 'P') return coreKey(SampleField::Pressure);
            break;
        case 'd':
            if (c2 == 'W') return coreKey(SampleField::WindDirection);
            if (c2 == 'E') return extraKey(ExtraField::DailyEt);
            break;
        case 'c':
            if (c2 == 'W') return coreKey(SampleField::WindChill);
            break;
        case 'g':
            if (c2 == 'W') return coreKey(SampleField::Gust);
            break;
        case 'h':
            if (c2 == 'P') return coreKey(SampleField::RainRate);
            break;
        case 'm':
            if (c2 == 'P') return extraKey(ExtraField::MonthlyRain);
            if (c2 == 'E') return extraKey(ExtraField::MonthlyEt);
            break;
        case 'y':
            if (c2 == 'P') return extraKey(ExtraField::YearlyRain);
            if (c2 == 'E') return extraKey(ExtraField::YearlyEt);
            break;
        default:
            break;
    }
    return kKeyNone;
}

struct [[nodiscard]] IntToken {
    bool ok;
    int value;
    const char* stop;  ///< the blank, LF or end that ended the value (when ok)
};

[[gnu::always_inline]] inline IntToken readInt(const char* p, const char* end) {
    long long v = 0;
    bool negative = false;
    const char* s = p;
    for (; s < end && !endsToken(*s); ++s) {
        const char c = *s;
        if (isDigit(c)) {
            if (v <= INT_MAX) v = v * 10 + (c - '0');
        } else if (c == '-') {
            negative = true;
        } else {
            return {false, 0, s};
        }
    }
    if (v > INT_MAX) v = negative ? static_cast<long long>(INT_MAX) + 1 : INT_MAX;
    return {true, static_cast<int>(negative ? -v : v), s};
}

struct [[nodiscard]] FloatToken {
    bool ok;
    float value;
    const char* stop;  ///< end of the value's text (blank, LF or end), when ok
    bool plain;        ///< the value's text holds no ':' (scanning may go on from stop)
};

inline locale_t cLocale() {
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// strtof in the C locale over a bounded text.
inline float strtofBounded(const char* p, const char* stop) {
    char buffer[kMaxValueBytes + 1];
    const auto n = static_cast<std::size_t>(stop - p);
    std::memcpy(buffer, p, n);
    buffer[n] = '\0';
    return strtof_l(buffer, nullptr, cLocale());
}

[[gnu::always_inline]] inline FloatToken readFloat(const char* p, const char* end) {
    static constexpr float kPow10[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f,
                                       1e6f, 1e7f, 1e8f, 1e9f, 1e10f};
    // Fast path: [sign] digits [. digits] with a mantissa below 2^24 and at most ten
    // decimals. Both operands are exact floats, so one division rounds correctly,
    // exactly as strtof would.
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '-' || *s == '+')) negative = *s++ == '-';
    std::uint64_t mantissa = 0;
    int digits = 0;
    int decimals = 0;
    while (s < end && isDigit(*s) && digits < 19)
        mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0'), ++digits;
    if (s < end && *s == '.') {
        ++s;
        while (s < end && isDigit(*s) && digits < 19) {
            mantissa = mantissa * 10 + static_cast<unsigned>(*s++ - '0');
            ++digits;
            ++decimals;
        }
    }
    const bool fast =
        digits > 0 && digits < 19 && mantissa <= (1u << 24) && decimals <= 10 &&
        !(s < end && (isDigit(*s) || *s == 'e' || *s == 'E' || *s == 'x' || *s == 'X'));
    if (fast && (s == end || endsToken(*s))) {
        return {
            true,
            std::copysign(static_cast<float>(mantissa) / kPow10[decimals], negative ? -1.0f : 1.0f),
            s, true};
    }
    // General path: the whole token, bounded, converted by the C library.
    const char* stop = p;
    bool plain = true;
    while (stop < end && !endsToken(*stop)) {
        if (*stop == ':') plain = false;
        if (stop - p >= kMaxValueBytes) return {false, 0.0f, stop, false};
        ++stop;
    }
    float v;
    if (fast) {
        v = static_cast<float>(mantissa) / kPow10[decimals];
        if (negative) v = -v;
    } else {
        v = strtofBounded(p, stop);
    }
    return {true, v, stop, plain};
}

/// Where a quoted text starting at `from` ends.
struct QuoteEnd {
    const char* closing;  ///< the '"' that closes it, or nullptr when the line ends first
    const char* stop;     ///< that '"', else the line's LF (or `end`): the text ends here
};

inline QuoteEnd findQuoteEnd(const char* from, const char* end) {
    for (const char* q = from; q < end; ++q) {
        if (*q == '"') return {q, q};
        if (*q == '\n') return {nullptr, q};
    }
    return {nullptr, end};
}

/// The '"' that closes a quoted text starting at `from`, or nullptr when the line
/// (or the text) ends first.
inline const char* closingQuote(const char* from, const char* end) {
    return findQuoteEnd(from, end).closing;
}

/// Walks the text from `from` and reports to the visitor:
///   const char* dataLine(t, colon)        a t field; returns where to go on (nullptr stops)
///   const char* quoted(colon, quoteEnd)   a C:"..." value; a quote that does not close
///                                         on its line ends at the line's end
///   const char* colon(colon)              any other ':' outside quotes
///   void lineEnd()                        an LF
/// `begin` bounds every look back.
template <class Visitor>
void scan(const char* begin, const char* from, const char* end, Visitor& v) {
    const char* p = from;
    while (p < end) {
        while (p < end && *p != ':' && *p != '\n') ++p;
        if (p >= end) break;
        if (*p == '\n') {
            v.lineEnd();
            ++p;
            continue;
        }
        const char* c = p;
        if (c > begin && c[-1] == 't') {
            p = v.dataLine(c - 1, c);
            if (!p) return;
        } else if (c > begin && c[-1] == 'C' && c + 1 < end && c[1] == '"') {
            p = v.quoted(c, findQuoteEnd(c + 2, end));
        } else {
            p = v.colon(c);
        }
    }
}

}  // namespace qn2scan::detail
