#pragma once
// What the mail tests share: a real mail relay on loopback (tests/peers/smtp/
// smtp_server.py, run with the system's /usr/bin/python3 and aiosmtpd), a
// self-signed certificate made with the openssl command for its STARTTLS, a reader
// of the messages it kept (Python's email package, as a mail program reads them),
// and stand-ins for the transport and the password source.
//
// Thread-safety: the relay and the parser belong to the test's thread; the
// RecordingTransport and the FixedPasswords may be used from any thread.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QWaitCondition>
#include <atomic>
#include <chrono>
#include <memory>

#include "alerts/mail/SmtpPassword.h"
#include "alerts/mail/SmtpTransport.h"
#include "peers/LoopbackRelay.h"

class QProcess;

namespace qnd::test {

/// Records what would be sent; answers `failWith` (empty: success). While `hold` is
/// set, send() waits until release() (at most a long safety limit) and notes that
/// it was entered.
class RecordingTransport final : public mail::MailTransport {
public:
    struct Sent {
        mail::SmtpRelay relay;
        QByteArray from;
        QByteArray to;
        QByteArray message;
    };

    Status send(const mail::SmtpRelay& relay, const QByteArray& from, const QByteArray& to,
                const QByteArray& message) override;

    QList<Sent> sent() const;
    int count() const;
    void setFailure(const QString& reason);
    void hold();
    void release();
    bool entered() const { return entered_.load(); }
    bool finished() const { return finished_.load(); }

private:
    mutable QMutex mutex_;
    QWaitCondition released_;
    QList<Sent> sent_;      // guarded by mutex_
    QString failWith_;      // guarded by mutex_
    bool holding_ = false;  // guarded by mutex_
    std::atomic<bool> entered_{false};
    std::atomic<bool> finished_{false};
};

/// A password source that gives one password, or a failure.
class FixedPasswords final : public mail::SmtpPasswordSource {
public:
    explicit FixedPasswords(QString password) : password_(std::move(password)) {}
    SecretResult read(const QString& userName) override;
    std::atomic<int> reads{0};
    QString lastUser() const;

private:
    mutable QMutex mutex_;
    QString password_;
    QString lastUser_;  // guarded by mutex_
};

/// The subject line, the decoded-as-sent body (7bit messages) and a header of a
/// composed message, read without a mail library: enough for ASCII mails.
QString headerOf(const QByteArray& message, const char* name);
QString bodyOf(const QByteArray& message);

}  // namespace qnd::test
