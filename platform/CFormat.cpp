/*
 * Formats and parses numbers by the rules of the C locale. Both formatting functions share
 * vformat(), which switches the calling thread's locale while it works; parsing needs no switch,
 * as it hands the locale to strtod_l and strtoll_l. The whole-text parsers build on the
 * leading-number ones and succeed only if these used up the entire trimmed text.
 */
#include "platform/CFormat.h"

#include <locale.h>

#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace qnd {

namespace {

locale_t cLocale() {
    // Created on first use and kept for the life of the process, since guards on several threads
    // may be using it.
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Switches this thread to the C locale for the life of the guard.
class CLocaleGuard {
public:
    // uselocale() returns the locale it replaces, which the destructor puts back, also when an
    // exception leaves the scope.
    CLocaleGuard() : previous_(uselocale(cLocale())) {}
    ~CLocaleGuard() { uselocale(previous_); }
    CLocaleGuard(const CLocaleGuard&) = delete;
    CLocaleGuard& operator=(const CLocaleGuard&) = delete;

private:
    locale_t previous_;
};

std::string vformat(const char* format, va_list args) {
    CLocaleGuard guard;
    char small[256];
    va_list copy;
    // The first vsnprintf uses up its argument list, so it gets a copy and `args` stays fresh for
    // a second pass.
    va_copy(copy, args);
    const int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return {};
    // n leaves out the terminating zero: 255 characters still fit the 256 bytes, while 256 need
    // the second pass with a buffer of 257.
    if (static_cast<size_t>(n) < sizeof small) return std::string(small, static_cast<size_t>(n));
    std::vector<char> big(static_cast<size_t>(n) + 1);
    std::vsnprintf(big.data(), big.size(), format, args);
    return std::string(big.data(), static_cast<size_t>(n));
}

}  // namespace

QString cformat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string s = vformat(format, args);
    va_end(args);
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string cformatStd(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string s = vformat(format, args);
    va_end(args);
    return s;
}

// Length of the leading decimal number at `p` ([+-]digits[.digits][e[+-]digits]);
// hexadecimal, "inf" and "nan" are not decimal numbers and are refused.
static size_t decimalSpan(const char* p) {
    size_t i = 0;
    if (p[i] == '+' || p[i] == '-') ++i;
    size_t digits = 0;
    while (p[i] >= '0' && p[i] <= '9') ++i, ++digits;
    if (p[i] == '.') {
        ++i;
        while (p[i] >= '0' && p[i] <= '9') ++i, ++digits;
    }
    // Digits on either side of the point count together, so ".5" and "5." are numbers, but "." and
    // "-" are not.
    if (digits == 0) return 0;
    if (p[i] == 'e' || p[i] == 'E') {
        // The exponent is taken only if a digit follows: "2e5x" gives 3 characters, "2e+x" just 1.
        size_t j = i + 1;
        if (p[j] == '+' || p[j] == '-') ++j;
        if (p[j] >= '0' && p[j] <= '9') {
            while (p[j] >= '0' && p[j] <= '9') ++j;
            i = j;
        }
    }
    return i;
}

double parseLeadingDouble(const char* text, int* consumed) {
    if (consumed) *consumed = 0;
    if (!text) return 0.0;
    size_t skip = 0;
    while (text[skip] == ' ' || text[skip] == '\t' || text[skip] == '\n' || text[skip] == '\r')
        ++skip;
    const size_t span = decimalSpan(text + skip);
    if (span == 0) return 0.0;
    // The copy ends where the decimal number does; given the whole of "0x10", strtod would read 16
    // instead of 0.
    const std::string number(text + skip, span);
    const double v = strtod_l(number.c_str(), nullptr, cLocale());
    // Skipped blanks count as used: two blanks and "3.5x" give 5.
    if (consumed) *consumed = static_cast<int>(skip + span);
    return v;
}

long long parseLeadingInt(const char* text, int* consumed) {
    if (consumed) *consumed = 0;
    if (!text) return 0;
    char* end = nullptr;
    errno = 0;
    const long long v = strtoll_l(text, &end, 10, cLocale());
    if (end == text) return 0;
    if (consumed) *consumed = static_cast<int>(end - text);
    return v;  // strtoll already saturates at LLONG_MIN/LLONG_MAX
}

bool parseDouble(const QString& text, double* out) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty()) return false;
    int used = 0;
    const double v = parseLeadingDouble(bytes.constData(), &used);
    // Anything left over fails the parse and leaves *out untouched, as with "30 5", where 2 of 4
    // bytes are used.
    if (used != bytes.size()) return false;
    if (out) *out = v;
    return true;
}

bool parseInt(const QString& text, long long* out) {
    const QByteArray bytes = text.trimmed().toLatin1();
    if (bytes.isEmpty()) return false;
    int used = 0;
    const long long v = parseLeadingInt(bytes.constData(), &used);
    // Stricter than parseLeadingInt(): "30.0" stops at the point and is refused.
    if (used != bytes.size()) return false;
    if (out) *out = v;
    return true;
}

}  // namespace qnd
