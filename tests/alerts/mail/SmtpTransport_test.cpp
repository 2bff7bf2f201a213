// SMTP through libcurl against a real relay on loopback: delivery as sent, a login
// only over TLS with a checked certificate, and every way a relay can fail ending
// as a failure with a reason, within the time limits, never holding the password.

#include "alerts/mail/SmtpTransport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>

#include "MailTest_fixture.h"
#include "alerts/mail/MailMessage.h"

using namespace std::chrono_literals;
using qnd::mail::SmtpLimits;
using qnd::mail::SmtpRelay;
using qnd::mail::SmtpTransport;
using qnd::test::LoopbackRelay;

namespace {

// Relays that take a login are set up with this same pair, so in those cases a login fails only
// for the reason the case arranges, never through a mismatch of credentials.
const QString kUser = QStringLiteral("station");
const QString kPassword = QStringLiteral("s3cret-Pa55word");

// Short limits: a failing case ends in seconds.
SmtpLimits shortLimits(const QString& caFile = {}) {
    // An empty caFile leaves the test relay's certificate untrusted. The case "the certificate is
    // not trusted" rests on that, so do not fill in a default here.
    SmtpLimits limits;
    limits.connectTimeout = 2000ms;
    limits.totalTimeout = 3000ms;
    limits.lowSpeedTime = 2s;
    limits.caFile = caFile;
    return limits;
}

// Only the body varies. Both addresses are the ones the tests also pass to send(), and the time is
// fixed, so nothing in the call depends on the clock.
QByteArray composed(const QString& body) {
    const qnd::Result<QByteArray> bytes =
        qnd::mail::composeMessage({QStringLiteral("reader@example.org"),
                                   QStringLiteral("qnd@example.org"),
                                   QStringLiteral("Test"),
                                   body,
                                   1260709533.0,
                                   {}});
    return bytes.value;
}

// The user name and password are filled in even when login is false: authenticate alone asks for a
// login. The plain delivery test relies on this, since a requested login without TLS ends as a
// failure.
SmtpRelay relayAt(int port, bool login = false) {
    SmtpRelay relay;
    relay.host = QStringLiteral("127.0.0.1");
    relay.port = port;
    relay.authenticate = login;
    relay.userName = kUser;
    relay.password = kPassword;
    return relay;
}

}  // namespace

TEST(SmtpTransport, DeliversTheMessageAsComposedDotLinesIncluded) {
    LoopbackRelay relay;
    ASSERT_TRUE(relay.isRunning()) << relay.error().toStdString();
    // A lone "." would end the data early unless the client stuffs it.
    const QString body = QStringLiteral(".\n.hidden\n..two dots\nlast line");
    const QByteArray message = composed(body);
    SmtpTransport transport(shortLimits());
    const qnd::Status status =
        transport.send(relayAt(relay.port()), "qnd@example.org", "reader@example.org", message);
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    // The relay takes the message in on its own side of the connection, so wait until it has
    // recorded it before reading it back. Messages and envelopes are numbered from 1.
    ASSERT_TRUE(relay.waitForMessages(1));
    // On the wire each line that starts with a dot gets one more, so "." travels as ".." and
    // "..two dots" as "...two dots", and the receiver takes one off again. Comparing all bytes
    // shows that both steps happened exactly once and that the headers and line ends arrived
    // unchanged.
    EXPECT_EQ(relay.messageBytes(1), message);
    // The envelope comes from the address arguments of send(), not from the message's headers, so
    // it is checked separately.
    const QJsonObject envelope = relay.envelope(1);
    EXPECT_EQ(envelope[QStringLiteral("mail_from")].toString(), QStringLiteral("qnd@example.org"));
    EXPECT_EQ(envelope[QStringLiteral("rcpt_tos")].toArray().toVariantList(),
              QVariantList{QStringLiteral("reader@example.org")});
    EXPECT_FALSE(envelope[QStringLiteral("tls")].toBool());
}

TEST(SmtpTransport, LogsInOnlyAfterStartTlsWithTheCertificateChecked) {
    // The options are the relay's behaviour, the user name and password it accepts, and whether it
    // offers TLS.
    LoopbackRelay relay({QStringLiteral("normal"), kUser, kPassword, true});
    ASSERT_TRUE(relay.isRunning()) << relay.error().toStdString();
    // Naming the test certificate as the CA file is what lets the check succeed. The same relay
    // without it is a failing case in the table below.
    SmtpTransport transport(shortLimits(qnd::test::testCertificate().certFile));
    const QByteArray message = composed(QStringLiteral("over TLS"));
    const qnd::Status status = transport.send(relayAt(relay.port(), true), "qnd@example.org",
                                              "reader@example.org", message);
    ASSERT_TRUE(status.ok()) << status.message().toStdString();
    ASSERT_TRUE(relay.waitForMessages(1));
    EXPECT_EQ(relay.messageBytes(1), message);
    EXPECT_TRUE(relay.envelope(1)[QStringLiteral("tls")].toBool());
    EXPECT_EQ(relay.envelope(1)[QStringLiteral("login")].toString(), kUser);
}

TEST(SmtpTransport, EveryFailureEndsWithAReasonWithinTheLimits) {
    struct Case {
        const char* name;
        // Not used when closedPort is set, because then no relay is started.
        LoopbackRelay::Options relay;
        bool login;
        bool trustTestCertificate;
        bool closedPort;
        // One match is enough and case is ignored, so a case does not hang on a single wording of
        // the error.
        QStringList reasonHasOneOf;
    };
    // The two stalls differ in how far the session gets: "stall" sends no greeting after the
    // connection, while "stall-data" lets the client hand over the whole message and then stays
    // silent. The last three cases ask for a login and fail at different points: at the
    // credentials, at the certificate, and at the missing STARTTLS.
    const Case cases[] = {
        {"nobody listens",
         {},
         false,
         false,
         true,
         {QStringLiteral("connect"), QStringLiteral("Connection refused")}},
        {"the relay never greets",
         {QStringLiteral("stall"), {}, {}, false},
         false,
         false,
         false,
         {QStringLiteral("timed out"), QStringLiteral("Timeout")}},
        {"the relay never answers the end of the data",
         {QStringLiteral("stall-data"), {}, {}, false},
         false,
         false,
         false,
         {QStringLiteral("timed out"), QStringLiteral("Timeout")}},
        {"the login is refused",
         {QStringLiteral("refuse-login"), kUser, kPassword, true},
         true,
         true,
         false,
         {QStringLiteral("Login denied")}},
        {"the certificate is not trusted",
         {QStringLiteral("normal"), kUser, kPassword, true},
         true,
         false,
         false,
         {QStringLiteral("certificate")}},
        {"a login but the relay offers no TLS",
         {QStringLiteral("normal"), kUser, kPassword, false},
         true,
         false,
         false,
         {QStringLiteral("STARTTLS")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owned by the loop body, so each relay ends with its case, and the closed port case has
        // none.
        std::unique_ptr<LoopbackRelay> relay;
        int port = qnd::test::closedPort();
        if (!c.closedPort) {
            relay = std::make_unique<LoopbackRelay>(c.relay);
            ASSERT_TRUE(relay->isRunning()) << relay->error().toStdString();
            port = relay->port();
        }
        SmtpTransport transport(shortLimits(
            c.trustTestCertificate ? qnd::test::testCertificate().certFile : QString()));
        // Started after the relay is up, so the relay's own start does not count towards the time.
        QElapsedTimer took;
        took.start();
        const qnd::Status status =
            transport.send(relayAt(port, c.login), "qnd@example.org", "reader@example.org",
                           composed(QStringLiteral("x")));
        // Far above the 3 s limit: only a send that waits for ever fails this.
        EXPECT_LT(took.elapsed(), 60000);
        // A send that succeeds here ends the whole test, so the cases after it do not run.
        ASSERT_FALSE(status.ok());
        const QString reason = status.message();
        bool named = false;
        for (const QString& word : c.reasonHasOneOf)
            named = named || reason.contains(word, Qt::CaseInsensitive);
        EXPECT_TRUE(named) << reason.toStdString();
        EXPECT_FALSE(reason.contains(kPassword)) << reason.toStdString();
        // A login sends the password in base64, so a relay's reply or an error text could repeat
        // it in that form too.
        EXPECT_FALSE(reason.contains(QString::fromLatin1(kPassword.toUtf8().toBase64())));
        if (relay) {
            // This holds for "stall-data" as well: data that was sent but never acknowledged does
            // not count as a delivered message.
            EXPECT_EQ(relay->messageCount(), 0);
        }
    }
}

// The table above looks for the words "Login denied". This test asks for the relay's own code as
// well, 535 being SMTP's reply to failed credentials, so the reason has to carry both.
TEST(SmtpTransport, ARefusedLoginQuotesTheRelaysReply) {
    LoopbackRelay relay({QStringLiteral("refuse-login"), kUser, kPassword, true});
    ASSERT_TRUE(relay.isRunning()) << relay.error().toStdString();
    SmtpTransport transport(shortLimits(qnd::test::testCertificate().certFile));
    const qnd::Status status = transport.send(relayAt(relay.port(), true), "qnd@example.org",
                                              "reader@example.org", composed(QStringLiteral("x")));
    ASSERT_FALSE(status.ok());
    EXPECT_TRUE(status.message().contains(QStringLiteral("535"))) << status.message().toStdString();
}

TEST(SmtpTransport, RelayAddresses) {
    struct Case {
        QString host;
        int port;
        const char* url;
    };
    // Port 465 alone selects smtps, where TLS starts with the connection; 25 and 587 give smtp.
    // Blanks around the name are dropped, and a bare IPv6 address gets brackets, without which its
    // colons would run into the port, while one already in brackets is not wrapped twice.
    const Case cases[] = {
        {QStringLiteral("mail.example.org"), 25, "smtp://mail.example.org:25"},
        {QStringLiteral("mail.example.org"), 587, "smtp://mail.example.org:587"},
        {QStringLiteral("mail.example.org"), 465, "smtps://mail.example.org:465"},
        {QStringLiteral(" mail.example.org "), 25, "smtp://mail.example.org:25"},
        {QStringLiteral("::1"), 25, "smtp://[::1]:25"},
        {QStringLiteral("[::1]"), 465, "smtps://[::1]:465"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(qnd::mail::smtpUrl(c.host, c.port), QByteArray(c.url)) << c.url;
}

TEST(SmtpTransport, ServerNamesThatAreNotHostsAreRefusedBeforeConnecting) {
    SmtpTransport transport(shortLimits());
    // Put into a URL unchecked, "user:pw@" would be read as credentials and "/x" as a path, so the
    // name would no longer mean just a host.
    for (const QString& host :
         {QString(), QStringLiteral("user:pw@mail.example.org"),
          QStringLiteral("mail.example.org/x"), QStringLiteral("mail example.org")}) {
        SCOPED_TRACE(host.toStdString());
        SmtpRelay relay = relayAt(25);
        relay.host = host;
        const qnd::Status status = transport.send(relay, "qnd@example.org", "reader@example.org",
                                                  composed(QStringLiteral("x")));
        ASSERT_FALSE(status.ok());
        EXPECT_TRUE(status.message().contains(QStringLiteral("server")))
            << status.message().toStdString();
    }
}

TEST(SmtpTransport, ThePasswordIsTakenOutOfEveryText) {
    // The PLAIN login is the base64 of an empty identity, a zero byte, the user, a zero byte and
    // the password. The leading zero needs the (1, '\0') constructor, because a string literal
    // starting with a zero byte would convert to an empty array.
    const QString plainLogin = QString::fromLatin1(
        (QByteArray(1, '\0') + kUser.toUtf8() + '\0' + kPassword.toUtf8()).toBase64());
    for (const QString& leak :
         {kPassword, QString::fromLatin1(kPassword.toUtf8().toBase64()), plainLogin}) {
        const QString text = qnd::mail::withoutPassword(
            QStringLiteral("535 rejected: ") + leak + QStringLiteral(" (again)"), kUser, kPassword);
        EXPECT_FALSE(text.contains(leak)) << text.toStdString();
        // Only the password may go: the relay's code and words before it must stay readable.
        EXPECT_TRUE(text.startsWith(QStringLiteral("535 rejected: "))) << text.toStdString();
    }
}
