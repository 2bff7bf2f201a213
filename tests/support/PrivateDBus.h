#pragma once
// A session bus of the test's own, and the clients scripts use against it.
//
// Tests run in parallel inside one test session, so a test that claims a
// well-known name starts its own bus daemon: the name is then free for it alone.
// Every client runs while the calling thread's events are handled, so a service
// on that thread answers it.

#include <QByteArray>
#include <QDBusConnection>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace qnd::test {

/// How a client ended (exit code -1: it did not start, crashed or hung).
struct ClientOutcome {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

/// Runs a program to its end while this thread's events are handled.
ClientOutcome runClient(const QString& program, const QStringList& args);

/// A private bus daemon (dbus-daemon --session), ended with the object.
class PrivateDBus {
public:
    /// Whether the bus starts the desktop's services when asked for them (as a
    /// session bus does), or answers at once that nobody owns their names. A program
    /// under test that looks for the Secret Service on a bus that starts one would
    /// wait for the test session's keyring to answer there, which it never does.
    enum class Services { Started, None };

    explicit PrivateDBus(Services services = Services::Started) : services_(services) {}
    ~PrivateDBus();
    PrivateDBus(const PrivateDBus&) = delete;
    PrivateDBus& operator=(const PrivateDBus&) = delete;

    /// Starts the daemon and reads its address; false (with errorText()) on failure.
    bool start();
    QString address() const { return address_; }
    QString errorText() const { return error_; }

    /// A connection of the test to the bus under a name of its own; disconnected
    /// when the bus ends.
    QDBusConnection connect(const QString& name);

    /// busctl, gdbus and the python bindings' probe (support/dbus_probe.py),
    /// pointed at this bus.
    ClientOutcome busctl(QStringList args);
    ClientOutcome gdbus(QStringList args);
    /// One probe call at the object (`busName`, `path`); its JSON answer.
    QJsonObject probe(const QString& busName, const QString& path, QStringList args);

private:
    Services services_;
    QProcess daemon_;
    QString address_;
    QString error_;
    QStringList connections_;
};

}  // namespace qnd::test
