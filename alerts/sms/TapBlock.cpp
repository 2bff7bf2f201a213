/*
 * Turns a Unicode message part into the bytes of one paging block, and wire bytes into log text.
 * buildTAPMessageBlock() reduces the text first, cuts it next and sums it last, because one
 * character can become several bytes and the checksum must cover exactly what is sent. The table
 * of spellings is asked before the Unicode decomposition, and a character neither can handle
 * becomes a question mark.
 */
#include "alerts/sms/TapBlock.h"

#include <QList>
#include <QStringView>
#include <array>
#include <utility>

namespace qnd::sms {

namespace {

// Characters whose decomposition gives no ASCII letter, spelt as a reader would.
constexpr std::array<std::pair<char32_t, const char*>, 28> kSpelt{{
    {U'ß', "ss"}, {U'æ', "ae"},  {U'Æ', "AE"}, {U'ø', "o"},      {U'Ø', "O"},  {U'œ', "oe"},
    {U'Œ', "OE"}, {U'ł', "l"},   {U'Ł', "L"},  {U'đ', "d"},      {U'Đ', "D"},  {U'ð', "d"},
    {U'Ð', "D"},  {U'þ', "th"},  {U'Þ', "TH"}, {U'°', "deg"},    {U'µ', "u"},  {U'×', "x"},
    {U'÷', "/"},  {U'‘', "'"},   {U'’', "'"},  {U'“', "\""},     {U'”', "\""}, {U'–', "-"},
    {U'—', "-"},  {U'…', "..."}, {U'⁄', "/"},  {U'\u00a0', " "},
}};

QByteArray spelt(char32_t c) {
    for (const auto& [from, to] : kSpelt) {
        if (from == c) return QByteArray(to);
    }
    return {};
}

// Accented letters and compatibility forms by their decomposition, without the marks.
QByteArray decomposed(char32_t c) {
    const QString parts = QString::fromUcs4(&c, 1).normalized(QString::NormalizationForm_KD);
    QByteArray ascii;
    for (const uint part : parts.toUcs4()) {
        if (part < 0x80) {
            ascii.append(char(part));
        } else if (QChar::category(part) != QChar::Mark_NonSpacing) {
            // One part that is neither ASCII nor a non-spacing mark rejects the whole character,
            // so the caller writes a question mark instead of half a character.
            return {};
        }
    }
    return ascii;
}

}  // namespace

QByteArray sevenBitText(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    // Going by code points keeps a surrogate pair together, so an emoji gives one question mark,
    // not two.
    for (const uint c : text.toUcs4()) {
        if (c < 0x80) {
            out.append(char(c));
            continue;
        }
        QByteArray ascii = spelt(c);
        if (ascii.isEmpty()) ascii = decomposed(c);
        out.append(ascii.isEmpty() ? QByteArray("?") : ascii);
    }
    return out;
}

// STX, A and ETX sum to 2 + 65 + 3 = 70, or 0x46, which gives 046. A group above 9 runs on past
// the digits in ASCII: 10 becomes a colon and 15 a question mark.
QByteArray tapChecksum(const QByteArray& stxThroughEtx) {
    int sum = 0;
    for (const char byte : stxThroughEtx) sum += static_cast<signed char>(byte);
    QByteArray digits(3, '0');
    digits[0] = char('0' + ((sum >> 8) & 0xF));
    digits[1] = char('0' + ((sum >> 4) & 0xF));
    digits[2] = char('0' + (sum & 0xF));
    return digits;
}

TAPMessageBlock buildTAPMessageBlock(const QString& messagePart) {
    TAPMessageBlock block;
    QByteArray part = sevenBitText(messagePart);
    if (part.size() > kMaxMessagePart) {
        const bool endsField = part.endsWith(kCR);
        // With a closing CR, 300 bytes become the first 248 plus the CR, 249 in all.
        part.truncate(endsField ? kMaxMessagePart - 1 : kMaxMessagePart);
        if (endsField) part.append(kCR);
        block.cut = true;
    }
    block.bytes.reserve(part.size() + 6);
    block.bytes.append(kSTX);
    block.bytes.append(part);
    block.bytes.append(kETX);
    block.bytes.append(tapChecksum(block.bytes));
    block.bytes.append(kCR);
    return block;
}

QString MyLogString(const QByteArray& bytes) {
    QString out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Unsigned, so that byte 0x80 is shown as \200 and not as a negative number.
        const auto byte = static_cast<unsigned char>(c);
        switch (byte) {
            case '\t':
                out += QLatin1String("\\t");
                break;
            case '\n':
                out += QLatin1String("\\n");
                break;
            case '\r':
                out += QLatin1String("\\r");
                break;
            case 0x1b:
                out += QLatin1String("\\e");
                break;
            default:
                if (byte >= 0x20 && byte < 0x7f)
                    out += QLatin1Char(char(byte));
                else
                    out += QStringLiteral("\\%1").arg(uint(byte), 3, 8, QLatin1Char('0'));
        }
    }
    return out;
}

}  // namespace qnd::sms
