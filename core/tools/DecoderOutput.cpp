/*
 * Cuts single values out of the plain-text replies of the decoder tools. A caller turns the bytes
 * into text with decode, flattens it with removeNewlines and then asks for a number or a quoted
 * text by its key; numbers are delimited by blanks alone, so the flattening has to come first. A
 * value takes two cuts: one from the key to the opening marker, then one from that same marker to
 * the closing one. The cursor carries the position between the cuts, and nothing is kept between
 * calls.
 */
#include "core/tools/DecoderOutput.h"

#include <QStringDecoder>
#include <limits>

#include "platform/CFormat.h"

namespace {
const QString kBlank = QStringLiteral(" ");
const QString kQuote = QStringLiteral("\"");

/// Steps a cursor left by one character, so that the marker just passed opens the next cut.
void stepBack(QMSearchRange& cursor) {
    if (cursor.location <= 0) return;
    cursor.location -= 1;
    cursor.length += 1;
}
}  // namespace

QString DecoderOutput::decode(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8);
    // Storing the result in a QString is what runs the conversion, so hasError means something
    // only after this line.
    QString text = utf8.decode(bytes);
    if (utf8.hasError()) return QString::fromLatin1(bytes);
    return text;
}

QString DecoderOutput::removeNewlines(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool inRun = false;
    for (const QChar c : text) {
        // CR and LF give a blank each: "a", blank, CR, LF, blank, "b" comes out with three blanks
        // between the letters.
        if (c == u'\r' || c == u'\n' || c == QChar(0x85)) {
            out += u' ';
            inRun = true;
        } else if (c == u' ' || c == u'\t') {
            if (!inRun) out += c;
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

QMSearchRange DecoderOutput::startOfSearch(const QString& text) {
    // A key at the very first character is not seen: replies begin with something else.
    if (text.isEmpty()) return {0, 0};
    return {1, text.size() - 1};
}

QString DecoderOutput::numberWord(const QString& text, const QString& key) {
    QMSearchRange cursor = startOfSearch(text);
    // Whatever is joined to the key is passed over: with the key "k:", the text "k:7 8 " yields
    // the word "8".
    if (QMMiscLib::getStringWithLeftBoundSens(key, kBlank, text, text.size(), cursor).isNull()) {
        return {};
    }
    stepBack(cursor);  // the blank after the key opens the word
    return QMMiscLib::getStringWithLeftBoundSens(kBlank, kBlank, text, text.size(), cursor);
}

bool DecoderOutput::decode_int(const QString& text, const QString& key, int& int_return) {
    int_return = 0;
    const QString word = numberWord(text, key);
    if (word.isEmpty()) return false;
    int consumed = 0;
    const long long value = qnd::parseLeadingInt(word.toLatin1().constData(), &consumed);
    // A word such as "N/A" is a missing value, never a reading of 0.
    if (consumed == 0) return false;
    constexpr long long kMin = std::numeric_limits<int>::min();
    constexpr long long kMax = std::numeric_limits<int>::max();
    // Values beyond int stop at its ends: with a 32-bit int, 3000000000 is stored as 2147483647.
    int_return = static_cast<int>(value < kMin ? kMin : (value > kMax ? kMax : value));
    return true;
}

bool DecoderOutput::decode_float(const QString& text, const QString& key, float& float_return) {
    float_return = 0.0f;
    const QString word = numberWord(text, key);
    if (word.isEmpty()) return false;
    int consumed = 0;
    const double value = qnd::parseLeadingDouble(word.toLatin1().constData(), &consumed);
    if (consumed == 0) return false;
    float_return = static_cast<float>(value);
    return true;
}

bool DecoderOutput::nextString(const QString& text, const QString& key, QMSearchRange& cursor,
                               QString& string_return) {
    if (QMMiscLib::getStringWithLeftBoundSens(key, kQuote, text, text.size(), cursor).isNull()) {
        return false;
    }
    stepBack(cursor);  // the opening quote
    const QString value =
        QMMiscLib::getStringWithLeftBoundSens(kQuote, kQuote, text, text.size(), cursor);
    // Tested with isNull, not isEmpty, because "" between the quotes is a valid answer.
    if (value.isNull()) return false;
    string_return = value;
    return true;
}

bool DecoderOutput::decode_string(const QString& text, const QString& key, QString& string_return) {
    QMSearchRange cursor = startOfSearch(text);
    return nextString(text, key, cursor, string_return);
}
