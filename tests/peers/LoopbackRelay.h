#pragma once
// A real mail relay on loopback (tests/peers/smtp/smtp_server.py, run with the
// system's /usr/bin/python3 and aiosmtpd), a self-signed certificate made with the
// openssl command for its STARTTLS, and a reader of the messages it kept (Python's
// email package, as a mail program reads them).
//
// Thread-safety: the relay and the parser belong to the test's thread.

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <memory>

class QProcess;

namespace qnd::test {

/// A certificate for 127.0.0.1 and localhost, signed by itself (so it is its own CA
/// file). Made once per test process.
struct TestCertificate {
    QString certFile;
    QString keyFile;
};
const TestCertificate& testCertificate();

/// The mail relay on loopback, for the life of the object.
class LoopbackRelay {
public:
    struct Options {
        /// "normal", "stall", "stall-data" or "refuse-login".
        QString mode = QStringLiteral("normal");
        /// A login is required when set.
        QString user;
        QString password;
        /// STARTTLS with the test certificate.
        bool tls = false;
    };

    explicit LoopbackRelay(const Options& options);
    LoopbackRelay() : LoopbackRelay(Options{}) {}
    ~LoopbackRelay();
    LoopbackRelay(const LoopbackRelay&) = delete;
    LoopbackRelay& operator=(const LoopbackRelay&) = delete;

    /// False when the relay did not come up; error() says why.
    bool isRunning() const { return port_ > 0; }
    QString error() const { return error_; }
    int port() const { return port_; }

    /// Messages kept so far.
    int messageCount() const;
    /// Waits (running events) until at least `n` messages are kept.
    bool waitForMessages(int n, int limit_ms = 20000) const;
    /// The bytes of message `n` (from 1) and its envelope.
    QByteArray messageBytes(int n) const;
    QString messagePath(int n) const;
    QJsonObject envelope(int n) const;

private:
    std::unique_ptr<QProcess> process_;
    QString folder_;
    QString error_;
    int port_ = 0;
};

/// A message as Python's email package reads it: "headers" (decoded), "raw_headers",
/// "content_type", "charset", "transfer_encoding", "body" (decoded, LF line ends),
/// "defects", "longest_line", "bare_line_ends", "header_bytes_ascii". Empty on failure.
QJsonObject parseMail(const QString& path);
/// The same for bytes not sent anywhere.
QJsonObject parseMailBytes(const QByteArray& bytes);

/// A loopback port nobody listens on.
int closedPort();

}  // namespace qnd::test
