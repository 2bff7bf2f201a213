#pragma once
// Numbers in files and on the wire: C-locale printf formatting and parsing,
// whatever locale the process runs in (Qt sets the user's locale at start-up).
// The output is exactly what C's printf gives in the "C" locale, rounding of
// halves included. Thread-safe: the C locale is switched per thread only.

#include <QString>
#include <string>

namespace qnd {

/// printf in the C locale, returning UTF-8 text as a QString.
QString cformat(const char* format, ...) __attribute__((format(printf, 1, 2)));
/// printf in the C locale, returning the bytes.
std::string cformatStd(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// The leading decimal number of a text ("30.5abc" → 30.5, "abc" → 0), C locale.
/// Leading blanks are skipped. `consumed`, when given, receives the characters used
/// (0 when no number was found).
double parseLeadingDouble(const char* text, int* consumed);
/// The leading integer of a text ("30.0" → 30, "-7x" → -7), saturating at the
/// limits of long long. Leading blanks are skipped.
long long parseLeadingInt(const char* text, int* consumed);

/// Whole-text parses: true only when the text (less surrounding blanks) is one number.
bool parseDouble(const QString& text, double* out);
bool parseInt(const QString& text, long long* out);

}  // namespace qnd
