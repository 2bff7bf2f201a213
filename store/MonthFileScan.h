#pragma once
// The scanning primitives of the month file reader: small functions over the file's
// bytes in place, each bounded by an end pointer, none allocating. The reader in
// MonthFile.cpp is built from them; they are public so each can be tested alone.
//
// How a data line is found and read:
//   - A data line starts at a 't' directly followed by ':' (the t field); its keys
//     run from there to the line's LF, or to the next t field on the same line.
//   - A key is recognised by the characters right before a ':' (nothing before the
//     key is checked, so "xT:" is the key "T"); the first occurrence of a key wins.
//   - The value of C:"..." is opaque: neither a "t:" nor a key inside the quotes is
//     ever taken for a line start or a key. The quotes close on the same line; a
//     quote that does not (a damaged or hand-edited file) ends at the line's end.
//
// Thread-safety: pure functions.

#include <cstdint>
#include <string_view>

namespace qn2scan {

/// What a key names. Core keys use their SampleField number, V and the extras follow;
/// the numbers double as bits of a 64-bit "seen" mask.
enum KeyId : int {
    kKeyNone = -1,
    kKeyConditions = 15,  ///< "C" (SampleField::Conditions)
    kKeyValidation = 16,  ///< "V"
    kKeyExtraBase = 17,   ///< "T1" ... "Ey": kKeyExtraBase + ExtraField
    kKeyUtcOffset = 62,   ///< "Z": minutes ahead of UTC, on a minute the clock repeats
    kKeyTime = 63,        ///< "t"
};

/// The key whose name ends right before the ':' at `colon` (`begin` bounds the look
/// back), or kKeyNone.
int keyBeforeColon(const char* begin, const char* colon);

/// The integer value starting at `p`: the characters up to the next blank or LF (or
/// `end`) must be digits or '-' (a '-' anywhere makes it negative); none reads as 0.
/// Saturates at the limits of int. False for any other character.
bool readIntValue(const char* p, const char* end, int* out);

/// The float value starting at `p`: the characters up to the next blank or LF (or
/// `end`), at most 1,023 of them, converted like the C library's strtof in the C
/// locale (a text that is not a number gives 0). False for a longer run.
bool readFloatValue(const char* p, const char* end, float* out);

/// The quoted text starting at `p` (which must be '"'), closed by the next '"' before
/// `lineEnd`. `closing` receives that quote, or nullptr when there is none. True when
/// the text is closed and at most 1,023 bytes long; `text` then holds it.
bool readQuotedValue(const char* p, const char* lineEnd, std::string_view* text,
                     const char** closing);

/// The format version: the first "VERS:" before the first data line, its value read
/// as an integer. False when there is none or its value is not an integer.
bool readVersion(std::string_view text, int* version);

/// The number of data lines (t fields outside quoted texts).
int countDataLines(std::string_view text);

/// The position of the first data line's 't' at or after `from`, or npos.
std::size_t findDataLine(std::string_view text, std::size_t from);

}  // namespace qn2scan
