// The TAP block the modem sends and the printable form of wire bytes in the log. The
// checksums were worked out apart from this code (a short Python sum over the bytes).

#include "alerts/sms/TapBlock.h"

#include <gtest/gtest.h>

namespace {

using qnd::sms::buildTAPMessageBlock;
using qnd::sms::MyLogString;

QByteArray block(const QByteArray& part, const char* sum) {
    return QByteArray("\x02") + part + QByteArray("\x03") + QByteArray(sum) + QByteArray("\r");
}

TEST(TapBlock, GoldenBlocks) {
    struct Case {
        const char* name;
        QString part;
        QByteArray expected;
        bool cut;
    };
    const QByteArray longPart = QByteArray("1\r") + QByteArray(297, 'x') + QByteArray("\r");
    const QByteArray cutPart = QByteArray("1\r") + QByteArray(246, 'x') + QByteArray("\r");
    const Case cases[] = {
        // The sum 145 is 0x091.
        {"smallest", QStringLiteral("1\rA\r"), QByteArray::fromHex("02310D410D033039310D"), false},
        // The published example: nibble 11 is written as ";".
        {"published", QStringLiteral("123\rABC\r"), block("123\rABC\r", "17;"), false},
        {"preferences test", QStringLiteral("1\rTest message from QND\r"),
         QByteArray::fromHex("02310D") + "Test message from QND" +
             QByteArray::fromHex("0D03373C3C0D"),
         false},
        // Text beyond 7 bits is reduced before the sum is taken.
        {"accent and degree", QStringLiteral("07700\rCaf\u00e9 5\u00b0C\r"),
         block("07700\rCafe 5degC\r", "454"), false},
        // Cut to 249 bytes, still ending its field with CR.
        {"too long", QString::fromLatin1(longPart), block(cutPart, "3:0"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnd::sms::TAPMessageBlock built = buildTAPMessageBlock(c.part);
        EXPECT_EQ(built.bytes.toHex(' '), c.expected.toHex(' '));
        EXPECT_EQ(built.cut, c.cut);
        for (const char byte : built.bytes) EXPECT_LT(static_cast<unsigned char>(byte), 0x80);
    }
}

TEST(TapBlock, SevenBitText) {
    struct Case {
        QString text;
        QByteArray expected;
    };
    const Case cases[] = {
        {QStringLiteral("plain ASCII ~!"), "plain ASCII ~!"},
        {QStringLiteral("\u00c9t\u00e9 \u00e0 Z\u00fcrich"), "Ete a Zurich"},
        {QStringLiteral("Stra\u00dfe \u00c6r\u00f8"), "Strasse AEro"},
        {QStringLiteral("12\u00b0C \u2013 \u201cwet\u201d"), "12degC - \"wet\""},
        // Nothing to spell it with: a question mark, one per character.
        {QStringLiteral("\u96e8\U0001F327"), "??"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(qnd::sms::sevenBitText(c.text), c.expected);
    }
}

TEST(TapBlock, PrintableForm) {
    struct Case {
        QByteArray bytes;
        const char* expected;
    };
    const Case cases[] = {
        {"ATZ\r", "ATZ\\r"},
        {"a\tb\nc", "a\\tb\\nc"},
        {"\x1bPG1\r", "\\ePG1\\r"},
        {QByteArray::fromHex("0206150D"), "\\002\\006\\025\\r"},
        {QByteArray::fromHex("7F80FF00"), "\\177\\200\\377\\000"},
        {"back\\slash ~", "back\\slash ~"},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(MyLogString(c.bytes), QString::fromLatin1(c.expected));
    }
}

}  // namespace
