#pragma once
// The system's sleep and wake notices, from systemd-logind over D-Bus.
//
// logind announces a coming sleep with PrepareForSleep(true) and the wake with
// PrepareForSleep(false). A "delay" inhibitor lock makes it wait (up to its own
// limit) until we have got ready: the lock is taken at start and again after each
// wake, and released right after the will-sleep notice has been handled, which is
// what lets the sleep go ahead.
//
// Where logind cannot be reached (no system bus, no logind: containers, some
// minimal systems) start() answers false with the reason; the program runs on
// without sleep and wake notices.
//
// Thread-safety: a QObject of the thread that made it (the main thread); the
// notices run on that thread's event loop.

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>
#include <QObject>
#include <QString>
#include <functional>

namespace qnd {

class PowerNotices final : public QObject {
    Q_OBJECT
public:
    using Notice = std::function<void()>;

    /// On the system bus.
    explicit PowerNotices(QObject* parent = nullptr);
    /// On a given bus (tests run a private one with a stand-in logind).
    explicit PowerNotices(const QDBusConnection& bus, QObject* parent = nullptr);
    ~PowerNotices() override;

    /// Listens for the notices and takes the delay lock. `willSleep` runs before the
    /// lock is released; `hasPoweredOn` after the wake, once the lock is taken again.
    /// False when logind could not be reached; errorString() says why.
    bool start(Notice willSleep, Notice hasPoweredOn);

    /// True while the delay lock is held.
    bool holdsSleepLock() const { return lock_.isValid(); }
    /// Why the last start or lock failed; empty when it did not.
    QString errorString() const { return error_; }

private Q_SLOTS:
    void prepareForSleep(bool start);

private:
    bool takeSleepLock();

    QDBusConnection bus_;
    Notice willSleep_;
    Notice hasPoweredOn_;
    QDBusUnixFileDescriptor lock_;
    QString error_;
    bool listening_ = false;
};

}  // namespace qnd
