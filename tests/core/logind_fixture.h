#pragma once
// A private D-Bus bus of the test's own, with (or without) a stand-in logind on it:
// python3-dbusmock's logind template, run by Debian's /usr/bin/python3. The test
// asks the stand-in to announce a sleep or a wake, and to list the inhibitor locks
// it holds. Nothing of the machine's own buses is touched.

#include <QDBusConnection>
#include <QProcess>
#include <QString>

namespace logind_test {

class PrivateLogind {
public:
    explicit PrivateLogind(bool withLogind);
    ~PrivateLogind();
    PrivateLogind(const PrivateLogind&) = delete;
    PrivateLogind& operator=(const PrivateLogind&) = delete;

    /// Empty when the bus (and the stand-in, when asked for) came up.
    QString error() const { return error_; }
    QDBusConnection connection() const;

    /// logind's PrepareForSleep signal.
    bool prepareForSleep(bool start);
    /// The "delay" inhibitor locks logind holds now; -1 when it cannot be asked.
    int delayLocks() const;

private:
    QProcess bus_;
    QProcess logind_;
    QString address_;
    QString connectionName_;
    QString error_;
};

}  // namespace logind_test
