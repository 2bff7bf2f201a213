#pragma once
// A private X server (Xvfb) for one test, on a display it picks itself; gone with the
// test (or with the test process). Windows on it are found and read back with the X
// tools, as a user's screen shows them.
// Thread-safety: one instance per test, used on the test's thread.

#include <QImage>
#include <QList>
#include <QProcess>
#include <QString>
#include <string>

namespace qnd::test {

class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    bool ok() const { return !display_.isEmpty(); }
    const QString& display() const { return display_; }
    const QString& error() const { return error_; }

    /// The server's state and what it printed, for a failure message.
    std::string describe();

    /// The window with that title as the screen shows it; null when there is none.
    QImage window(const QString& title) const;

    /// A top-level window: its title and its WM_CLASS (instance and class name).
    struct TopLevel {
        QString title;
        QString instance;
        QString windowClass;
    };
    /// The top-level windows that carry a WM_CLASS.
    QList<TopLevel> topLevels() const;

private:
    void start(const QString& xvfb);

    QProcess server_;
    QString display_;
    QString error_;
};

}  // namespace qnd::test
