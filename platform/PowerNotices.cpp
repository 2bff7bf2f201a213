/*
 * Holds a logind delay lock and turns the PrepareForSleep signal into two callbacks. start() takes
 * the lock and then subscribes; from there prepareForSleep() drives the cycle, dropping lock_
 * after the will-sleep callback and taking a new one before the wake callback. takeSleepLock()
 * serves both places and leaves the reason for a failure in error_.
 */
#include "platform/PowerNotices.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QLoggingCategory>

namespace qnd {

namespace {
Q_LOGGING_CATEGORY(lcPower, "qnd.power")

const char kService[] = "org.freedesktop.login1";
const char kPath[] = "/org/freedesktop/login1";
const char kManager[] = "org.freedesktop.login1.Manager";
// logind answers at once or not at all; a missing service fails at once.
constexpr int kCallTimeout_ms = 5000;
}  // namespace

PowerNotices::PowerNotices(QObject* parent) : PowerNotices(QDBusConnection::systemBus(), parent) {}

PowerNotices::PowerNotices(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), bus_(bus) {}

PowerNotices::~PowerNotices() {
    // Set only by a successful subscription, so a failed start() leaves nothing to undo here. The
    // arguments must match those of the connect() in start().
    if (listening_) {
        bus_.disconnect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                        QString::fromLatin1(kManager), QStringLiteral("PrepareForSleep"), this,
                        SLOT(prepareForSleep(bool)));
    }
}

bool PowerNotices::start(Notice willSleep, Notice hasPoweredOn) {
    willSleep_ = std::move(willSleep);
    hasPoweredOn_ = std::move(hasPoweredOn);
    if (!bus_.isConnected()) {
        const QString reason = bus_.lastError().message();
        error_ = reason.isEmpty() ? QStringLiteral("the system bus is not available") : reason;
        return false;
    }
    // The lock is taken first: it is what tells whether logind is there at all (a
    // signal subscription succeeds whoever is listening).
    if (!takeSleepLock()) return false;
    listening_ = bus_.connect(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                              QString::fromLatin1(kManager), QStringLiteral("PrepareForSleep"),
                              this, SLOT(prepareForSleep(bool)));
    if (!listening_) {
        error_ = bus_.lastError().message();
        // Without the signal nothing would release the lock before a sleep, so it is given back at
        // once.
        lock_ = QDBusUnixFileDescriptor();
        return false;
    }
    error_.clear();
    return true;
}

bool PowerNotices::takeSleepLock() {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QString::fromLatin1(kService), QString::fromLatin1(kPath),
                                       QString::fromLatin1(kManager), QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep") << QStringLiteral("QND2")
         << QStringLiteral("Putting the weather station to sleep") << QStringLiteral("delay");
    const QDBusReply<QDBusUnixFileDescriptor> reply =
        bus_.call(call, QDBus::Block, kCallTimeout_ms);
    // A valid reply can still carry no usable descriptor; D-Bus has no error text for that case,
    // so it gets its own.
    if (!reply.isValid() || !reply.value().isValid()) {
        error_ = reply.isValid() ? QStringLiteral("logind gave no inhibitor lock")
                                 : reply.error().message();
        return false;
    }
    lock_ = reply.value();
    return true;
}

void PowerNotices::prepareForSleep(bool start) {
    if (start) {
        // Must finish its work before it returns, because the lock goes right after it.
        if (willSleep_) willSleep_();
        // Dropping the last copy of the descriptor releases the lock: the sleep goes on.
        lock_ = QDBusUnixFileDescriptor();
        return;
    }
    // A failure is only logged: the wake callback still runs and the subscription stays, but the
    // next sleep will not be held up for the will-sleep callback.
    if (!takeSleepLock()) {
        qCWarning(lcPower).noquote()
            << QStringLiteral("Could not take the sleep lock again after the wake: %1").arg(error_);
    }
    if (hasPoweredOn_) hasPoweredOn_();
}

}  // namespace qnd
