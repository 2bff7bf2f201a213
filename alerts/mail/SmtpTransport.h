#pragma once
// Hands one composed message to a mail relay over SMTP (libcurl).
//
// Port 465 speaks TLS from the start (smtps); any other port starts in clear and,
// when the relay takes a login, must switch to TLS with STARTTLS before the user
// name and password go out: a relay that does not offer it is a failure, never a
// login in clear. Certificates and host names are always checked, against the
// system's authorities or a CA file the caller names (tests with a self-signed
// certificate). A relay that does not answer is a failure after the connect or
// total time limit, or when the transfer crawls below one byte a second for the
// low-speed time; no send waits for ever.
//
// A failure's message is libcurl's error text plus the relay's last reply where it
// gave one; it never holds the password.
//
// Thread-safety: send() may be called from any thread, also from several at once
// (each call has its own connection). libcurl's process set-up runs once, on first
// use, whichever thread that is.

#include <QByteArray>
#include <QString>
#include <chrono>

#include "platform/Status.h"

namespace qnd::mail {

/// Where and how to log in; read from the settings for each message.
struct SmtpRelay {
    QString host;
    int port = 25;
    bool authenticate = false;
    QString userName;
    QString password;
};

/// How long a send may take, and which authority to trust.
struct SmtpLimits {
    std::chrono::milliseconds connectTimeout{30000};
    std::chrono::milliseconds totalTimeout{120000};
    /// Below one byte a second for this long is a failure.
    std::chrono::seconds lowSpeedTime{60};
    /// A CA file (PEM) to trust instead of the system's authorities; empty: the system's.
    QString caFile;
};

/// What sends a message; tests put a recorder in its place.
class MailTransport {
public:
    virtual ~MailTransport() = default;
    /// `from` and `to` are the bare envelope addresses; `message` the whole message
    /// with CR LF line ends.
    virtual Status send(const SmtpRelay& relay, const QByteArray& from, const QByteArray& to,
                        const QByteArray& message) = 0;
};

class SmtpTransport final : public MailTransport {
public:
    explicit SmtpTransport(SmtpLimits limits = {});
    Status send(const SmtpRelay& relay, const QByteArray& from, const QByteArray& to,
                const QByteArray& message) override;

    const SmtpLimits& limits() const { return limits_; }

private:
    SmtpLimits limits_;
};

/// The relay's address as libcurl takes it: "smtps://host:465", "smtp://host:587",
/// an IPv6 address in brackets.
QByteArray smtpUrl(const QString& host, int port);

/// Removes every trace of `password` (as it stands and in the base64 forms a login
/// sends) from a text meant for the user.
QString withoutPassword(QString text, const QString& userName, const QString& password);

}  // namespace qnd::mail
