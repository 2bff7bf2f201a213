/*
 * Stands in for the mail transport and the password source, and picks headers and body out of
 * composed bytes. A test can call hold(), let another thread enter send(), look at entered() and
 * count() meanwhile, then call release() and wait for finished(). One mutex guards the recorded
 * messages, the failure text and the hold flag; the entered and finished flags are atomic and stay
 * set after the first send.
 */
#include "MailTest_fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QMutexLocker>
#include <QProcess>
#include <QTcpServer>

#include "platform/WaitCondition.h"
#include "support/TestSupport.h"

namespace qnd::test {

Status RecordingTransport::send(const mail::SmtpRelay& relay, const QByteArray& from,
                                const QByteArray& to, const QByteArray& message) {
    QMutexLocker lock(&mutex_);
    entered_.store(true);
    // Recorded before the wait, so a message still held already shows in sent() and count().
    sent_.append({relay, from, to, message});
    if (holding_) {
        // A safety limit only: the test releases it.
        QDeadlineTimer limit(60000);
        while (holding_ && !limit.hasExpired()) qnd::waitOn(released_, mutex_, limit);
    }
    finished_.store(true);
    // Read after the wait, so a setFailure() during the hold still decides this answer.
    return failWith_.isEmpty() ? Status::success() : Status::ioError(failWith_);
}

QList<RecordingTransport::Sent> RecordingTransport::sent() const {
    QMutexLocker lock(&mutex_);
    return sent_;
}

int RecordingTransport::count() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(sent_.size());
}

void RecordingTransport::setFailure(const QString& reason) {
    QMutexLocker lock(&mutex_);
    failWith_ = reason;
}

void RecordingTransport::hold() {
    QMutexLocker lock(&mutex_);
    holding_ = true;
}

void RecordingTransport::release() {
    QMutexLocker lock(&mutex_);
    holding_ = false;
    released_.wakeAll();
}

SecretResult FixedPasswords::read(const QString& userName) {
    reads.fetch_add(1);
    QMutexLocker lock(&mutex_);
    lastUser_ = userName;
    SecretResult r;
    r.ok = true;
    r.status = SecretResult::Status::Ok;
    r.secret = password_;
    return r;
}

QString FixedPasswords::lastUser() const {
    QMutexLocker lock(&mutex_);
    return lastUser_;
}

QString headerOf(const QByteArray& message, const char* name) {
    const QByteArray head = message.left(message.indexOf("\r\n\r\n"));
    const QByteArray prefix = QByteArray(name) + ": ";
    // Splitting at LF leaves a CR on each line, which trimmed() removes. The first match wins, its
    // case must agree, and folded continuation lines are not joined.
    for (const QByteArray& line : head.split('\n'))
        if (line.startsWith(prefix)) return QString::fromUtf8(line.mid(prefix.size()).trimmed());
    return {};
}

QString bodyOf(const QByteArray& message) {
    const qsizetype start = message.indexOf("\r\n\r\n");
    if (start < 0) return {};
    // Skips the four bytes of the blank-line separator; transfer encoding is not undone.
    QByteArray body = message.mid(start + 4);
    body.replace("\r\n", "\n");
    return QString::fromUtf8(body);
}

}  // namespace qnd::test
