#pragma once
// Reading the replies of the decoder tools. A reply is plain text of `key: value`
// items; this is the one place that knows how such text is cut up.
//
// - Line breaks (CR, LF, U+0085) count as blanks, and a run of blanks and tabs
//   shrinks to its first character (removeNewlines).
// - A key is matched case-sensitively anywhere except at the text's very first
//   character, so a tool's reply starts with something else, such as a line break.
// - A number is the word between the first blank after the key and the next blank;
//   a text is what stands between the next pair of double quotes after the key.
//
// Thread-safety: stateless; call from any thread.

#include <QByteArray>
#include <QString>

#include "platform/QMMiscLib.h"

class DecoderOutput {
public:
    DecoderOutput() = delete;

    /// A tool's output bytes as text: UTF-8 (so plain ASCII too), or Latin-1 when the
    /// bytes are not valid UTF-8, so that no byte is lost on the way.
    static QString decode(const QByteArray& bytes);

    /// CR, LF and U+0085 become a blank; of a run of blanks and tabs only the first
    /// character survives, while a blank made from a line break always survives and
    /// starts a new run.
    static QString removeNewlines(const QString& text);

    /// The number after `key`. A missing key, a missing or empty word, or a word
    /// that does not begin with a number stores 0 and gives false.
    static bool decode_int(const QString& text, const QString& key, int& int_return);
    static bool decode_float(const QString& text, const QString& key, float& float_return);
    /// The quoted text after `key`. When there is none `string_return` is left as it
    /// was and the answer is false; an empty quoted text is found (true).
    static bool decode_string(const QString& text, const QString& key, QString& string_return);

    /// The cursor a search for a key starts with: the whole text but its first character.
    static QMSearchRange startOfSearch(const QString& text);
    /// decode_string from a cursor, for reading records one after another: the key is
    /// looked for inside the cursor's range, and on success the cursor points behind
    /// the closing quote.
    static bool nextString(const QString& text, const QString& key, QMSearchRange& cursor,
                           QString& string_return);

private:
    /// The word a number is read from, or a null string when there is none.
    static QString numberWord(const QString& text, const QString& key);
};
