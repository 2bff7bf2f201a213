#pragma once
// Helpers shared by the tests.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>

namespace qnd::test {

/// The scratch HOME this test process runs in (made fresh by the test main).
QString scratchHome();
/// A new empty folder inside the scratch HOME.
QString makeScratchFolder(const QString& name);
/// Writes bytes to a file, creating its folder; false on failure.
bool writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);
/// The source tree (for fixtures).
QString sourceDir();
/// The build's folder of station drivers made for the tests (the test driver): beside
/// the product's station plug-in folder, never in it, so QND2 never loads them. Tests
/// load them from here or link them into a scratch install tree's plug-in folder.
QString testStationPluginDir();
/// The build's folder of the product's station drivers.
QString productStationPluginDir();
/// Runs a program with arguments and optional stdin; returns its exit code (-1 when it
/// could not start), with its standard output in `out`.
int runProgram(const QString& program, const QStringList& args, const QByteArray& input = {},
               QByteArray* out = nullptr, QByteArray* err = nullptr, int timeout_ms = 30000);

/// Runs the calling thread's events until `done` holds or `limit_ms` passed; returns
/// whether it holds. The limit is only a safety net for a broken test, never a measure.
bool waitUntil(const std::function<bool()>& done, int limit_ms = 20000);

/// Undoes an end of the application asked for while no application event loop ran
/// (a test's program quitting): until one runs to its end, every later event loop
/// of the main thread returns at once, and whatever waits in one (a tool's run, a
/// modal question) gives up without waiting. Main thread; outside any event loop.
void forgetApplicationExit();

/// The process ids of this test process's children whose command name is `name`
/// ("curl"), read from /proc.
QList<qint64> childProcesses(const QByteArray& name);

/// HOME pointed at a folder of the test's for the life of the object.
class ScopedHome {
public:
    explicit ScopedHome(const QString& home) : saved_(qgetenv("HOME")) {
        qputenv("HOME", home.toLocal8Bit());
    }
    ~ScopedHome() { qputenv("HOME", saved_); }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    QByteArray saved_;
};

}  // namespace qnd::test
