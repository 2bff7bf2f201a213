// The message bytes as a mail program reads them (Python's email package): headers,
// encodings and body round trips, and the header values that must never be sent.

#include "alerts/mail/MailMessage.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <ctime>

#include "MailTest_fixture.h"
#include "support/ScopedTimeZone.h"

using qnd::mail::composeMessage;
using qnd::mail::envelopeAddress;
using qnd::mail::MailMessage;

namespace {

// 13 December 2009, 13:05:33 UTC.
constexpr double kDecember2009 = 1260709533.0;

using qnd::test::ScopedTimeZone;

// Gives each test the same valid message with only subject and body to vary. The fixed time makes
// the Date header predictable: with the zone set to Berlin it must read 14:05:33 +0100.
MailMessage message(const QString& subject, const QString& body) {
    return {QStringLiteral("reader@example.org"),
            QStringLiteral("QND <qnd@example.org>"),
            subject,
            body,
            kDecember2009,
            {}};
}

// One message and what a mail program must read from it. The members are filled in order, so a
// case that gives expectedBody has to spell out from as well, even where it equals the default.
struct RoundTrip {
    const char* name;
    QString subject;
    QString body;
    QString from = QStringLiteral("QND <qnd@example.org>");
    QString expectedBody;  ///< as a reader decodes it, LF line ends
    const char* encoding;  ///< the transfer encoding expected
};

}  // namespace

TEST(MailMessage, ReadsBackAsWrittenInAMailProgram) {
    // Twice the 998 characters that fit on one mail line, so plain ASCII text alone is not enough
    // for 7bit. The body must be encoded with breaks that vanish again on decoding.
    const QString longLine = QString(2000, QLatin1Char('x'));
    // Needs both encoding and folding in the header. Spaces and multi-byte characters lie all
    // along it, so a piece cut or joined at the wrong place changes the decoded subject.
    const QString nonAsciiSubject =
        QStringLiteral("Glätte-Warnung für Ørsted – Temperatur fällt unter 1 °C, ") +
        QStringLiteral("Straßen könnten vereisen ☃ bitte Vorsicht walten lassen");
    // The body alone decides the transfer encoding: a non-ASCII subject or sender name over the
    // body "x" still expects 7bit. A body without a final line end gains one, so "x" reads back as
    // "x\n", while one that already ends in a line end gets no second. CR, CR LF and LF each count
    // as one break: "a\rb\r\nc\nd" gives the four lines a, b, c and d.
    const RoundTrip cases[] = {
        {"plain ASCII", QStringLiteral("QND ***Ice Warning***"),
         QStringLiteral("Line one\nLine two\n"), QStringLiteral("QND <qnd@example.org>"),
         QStringLiteral("Line one\nLine two\n"), "7bit"},
        {"non-ASCII body", QStringLiteral("Daily"),
         QStringLiteral("Température 12,5 °C — naïve ☂\nZürich\n"),
         QStringLiteral("QND <qnd@example.org>"),
         QStringLiteral("Température 12,5 °C — naïve ☂\nZürich\n"), "quoted-printable"},
        {"non-ASCII subject longer than a line", nonAsciiSubject, QStringLiteral("x"),
         QStringLiteral("QND <qnd@example.org>"), QStringLiteral("x\n"), "7bit"},
        {"a subject that looks encoded stays literal", QStringLiteral("=?UTF-8?B?SGk=?= there"),
         QStringLiteral("x"), QStringLiteral("QND <qnd@example.org>"), QStringLiteral("x\n"),
         "7bit"},
        {"a line longer than SMTP allows", QStringLiteral("Long"), longLine,
         QStringLiteral("QND <qnd@example.org>"), longLine + QLatin1Char('\n'), "quoted-printable"},
        {"mixed line ends", QStringLiteral("Ends"), QStringLiteral("a\rb\r\nc\nd"),
         QStringLiteral("QND <qnd@example.org>"), QStringLiteral("a\nb\nc\nd\n"), "7bit"},
        {"trailing blanks and = in an encoded body", QStringLiteral("Blanks"),
         QStringLiteral("x = 1 \nü\t\n"), QStringLiteral("QND <qnd@example.org>"),
         QStringLiteral("x = 1 \nü\t\n"), "quoted-printable"},
        {"non-ASCII sender name", QStringLiteral("From"), QStringLiteral("x"),
         QStringLiteral("Wetterstation Höhe <qnd@example.org>"), QStringLiteral("x\n"), "7bit"},
    };
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        MailMessage m = message(c.subject, c.body);
        m.from = c.from;
        const qnd::Result<QByteArray> bytes = composeMessage(m);
        // An ASSERT leaves the whole test, not just this case, so the cases after a failing one do
        // not run.
        ASSERT_TRUE(bytes.ok()) << bytes.status.message().toStdString();
        const QJsonObject mail = qnd::test::parseMailBytes(bytes.value);
        // Must come before the checks below: in an empty object a missing list has size 0 and a
        // missing number reads as 0, so the defects, longest_line and bare_line_ends checks would
        // pass without any message having been read.
        ASSERT_FALSE(mail.isEmpty());
        const QJsonObject headers = mail[QStringLiteral("headers")].toObject();
        // Compared after decoding. A subject already shaped like an encoded word has to be encoded
        // itself, or the reader would decode it and show other text than was written.
        EXPECT_EQ(headers[QStringLiteral("Subject")].toString(), c.subject);
        EXPECT_EQ(headers[QStringLiteral("From")].toString(), c.from);
        EXPECT_EQ(headers[QStringLiteral("To")].toString(), QStringLiteral("reader@example.org"));
        EXPECT_EQ(headers[QStringLiteral("MIME-Version")].toString(), QStringLiteral("1.0"));
        EXPECT_EQ(mail[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
        EXPECT_EQ(mail[QStringLiteral("charset")].toString(), QStringLiteral("utf-8"));
        EXPECT_EQ(mail[QStringLiteral("transfer_encoding")].toString(), QLatin1String(c.encoding));
        EXPECT_EQ(mail[QStringLiteral("body")].toString(), c.expectedBody);
        EXPECT_EQ(mail[QStringLiteral("defects")].toArray().size(), 0)
            << QJsonDocument(mail[QStringLiteral("defects")].toArray()).toJson().toStdString();
        // 998 is the longest line allowed in a mail, not counting its CR LF.
        EXPECT_LE(mail[QStringLiteral("longest_line")].toInt(), 998);
        EXPECT_EQ(mail[QStringLiteral("bare_line_ends")].toInt(), 0);
        EXPECT_TRUE(mail[QStringLiteral("header_bytes_ascii")].toBool());
        // Every byte of the message is 7-bit: it passes relays without 8BITMIME.
        for (const char b : bytes.value) ASSERT_GE(b, 0) << "an 8-bit byte in the message";
    }
}

// A line break inside a value would end its header early and turn the rest into a header, or an
// SMTP command, of its own. The whole message is refused, whichever of the three values holds the
// break.
TEST(MailMessage, LineBreaksInHeaderValuesAreRefused) {
    struct Case {
        const char* name;
        QString to;
        QString from;
        QString subject;
    };
    const QString to = QStringLiteral("reader@example.org");
    const QString from = QStringLiteral("qnd@example.org");
    const Case cases[] = {
        {"LF in the subject", to, from, QStringLiteral("Alert\nBcc: victim@example.org")},
        {"CR LF in the subject", to, from, QStringLiteral("Alert\r\nBcc: victim@example.org")},
        {"CR alone in the subject", to, from, QStringLiteral("Alert\rX-Evil: 1")},
        {"NUL in the subject", to, from, QStringLiteral("Alert") + QChar(0) + QStringLiteral("x")},
        {"LF in the recipient", QStringLiteral("reader@example.org\nBcc: victim@example.org"), from,
         QStringLiteral("Alert")},
        {"CR LF in the recipient, an SMTP command after it",
         QStringLiteral("reader@example.org>\r\nRCPT TO:<victim@example.org"), from,
         QStringLiteral("Alert")},
        {"LF in the sender", to, QStringLiteral("qnd@example.org\nReply-To: x@example.org"),
         QStringLiteral("Alert")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qnd::Result<QByteArray> bytes =
            composeMessage({c.to, c.from, c.subject, QStringLiteral("body"), kDecember2009, {}});
        EXPECT_FALSE(bytes.ok());
        // A refusal leaves no partial message behind that a caller could send by mistake.
        EXPECT_TRUE(bytes.value.isEmpty());
        // Holds for the NUL case too: it is refused with the same wording, although its subject
        // contains no line break.
        EXPECT_TRUE(bytes.status.message().contains(QStringLiteral("line break")))
            << bytes.status.message().toStdString();
    }
}

// The bare address is what remains once outer blanks, a display name and the angle brackets are
// gone, including blanks inside the brackets and a comma inside a quoted name. Line breaks and
// non-ASCII addresses are refused rather than repaired.
TEST(MailMessage, EnvelopeAddresses) {
    struct Case {
        QString given;
        const char* expected;  ///< null: refused
    };
    const Case cases[] = {
        {QStringLiteral("reader@example.org"), "reader@example.org"},
        {QStringLiteral("  reader@example.org \t"), "reader@example.org"},
        {QStringLiteral("Weather Reader <reader@example.org>"), "reader@example.org"},
        {QStringLiteral("\"Reader, Weather\" < reader@example.org >"), "reader@example.org"},
        {QStringLiteral("reader@example.org\r\nDATA"), nullptr},
        {QStringLiteral("jörg@example.org"), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toStdString());
        const qnd::Result<QByteArray> bare = envelopeAddress(c.given, "recipient");
        if (c.expected) {
            ASSERT_TRUE(bare.ok()) << bare.status.message().toStdString();
            EXPECT_EQ(bare.value, QByteArray(c.expected));
        } else {
            EXPECT_FALSE(bare.ok());
        }
    }
}

TEST(MailMessage, DateIsLocalTimeWithEnglishNamesAndItsOffset) {
    // Set before composing, because the Date header depends on the zone in force at that moment.
    // Berlin is one hour ahead in December, so 13:05:33 UTC becomes 14:05:33 +0100, still on
    // Sunday the 13th.
    ScopedTimeZone zone("Europe/Berlin");
    const qnd::Result<QByteArray> bytes =
        composeMessage(message(QStringLiteral("s"), QStringLiteral("b")));
    ASSERT_TRUE(bytes.ok());
    EXPECT_EQ(qnd::test::headerOf(bytes.value, "Date"),
              QStringLiteral("Sun, 13 Dec 2009 14:05:33 +0100"));
    EXPECT_EQ(qnd::mail::cTimeText(kDecember2009, "%H:%M:%S %d-%b-%y"),
              QStringLiteral("14:05:33 13-Dec-09"));
}

// The twenty messages share sender, recipient, text and time, so an id derived from those alone
// would repeat. The set drops duplicates and reaches 20 only if all ids differ.
TEST(MailMessage, EveryMessageHasItsOwnIdAtTheSendersDomain) {
    QSet<QString> ids;
    for (int i = 0; i < 20; ++i) {
        const qnd::Result<QByteArray> bytes =
            composeMessage(message(QStringLiteral("s"), QStringLiteral("b")));
        ASSERT_TRUE(bytes.ok());
        const QString id = qnd::test::headerOf(bytes.value, "Message-ID");
        EXPECT_TRUE(id.startsWith(QLatin1Char('<')) && id.endsWith(QStringLiteral("@example.org>")))
            << id.toStdString();
        ids.insert(id);
    }
    EXPECT_EQ(ids.size(), 20);
}
