/*
 * Gives the tests scratch folders, file access, external programs and event waits. Paths hang off
 * the HOME in force at the moment of the call, so a changed HOME moves later scratch folders with
 * it. File writes create missing folders first. Programs run synchronously, while waitUntil keeps
 * the calling thread's events going between checks.
 */
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QUuid>

namespace qnd::test {

QString scratchHome() {
    return QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")));
}

QString makeScratchFolder(const QString& name) {
    // The eight random characters keep two calls with the same name apart.
    const QString path = scratchHome() + QStringLiteral("/scratch/") + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    // A short write counts as failure too.
    return f.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

QString sourceDir() {
    return QStringLiteral(QND_SOURCE_DIR);
}

QString testStationPluginDir() {
    return QStringLiteral(QND_TEST_STATION_PLUGIN_DIR);
}

QString productStationPluginDir() {
    return QStringLiteral(QND_STATION_PLUGIN_DIR);
}

int runProgram(const QString& program, const QStringList& args, const QByteArray& input,
               QByteArray* out, QByteArray* err, int timeout_ms) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(10000)) return -1;
    if (!input.isEmpty()) p.write(input);
    // End of input is signalled even when there was none to send; a program that reads standard
    // input to its end would otherwise run into the timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(timeout_ms)) {
        // On a timeout the killed program is waited for, and out and err keep what they held
        // before.
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

QList<qint64> childProcesses(const QByteArray& name) {
    QList<qint64> found;
    const qint64 self = QCoreApplication::applicationPid();
    QDirIterator it(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        bool isPid = false;
        const qint64 pid = it.next().section(QLatin1Char('/'), -1).toLongLong(&isPid);
        if (!isPid) continue;
        const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
        // "pid (comm) state ppid ..."
        const qsizetype open = stat.indexOf('(');
        // The last parenthesis is taken because a command name may contain some: "12 (a) b) S 7"
        // gives the name "a) b" and then the fields "S" and "7", the parent's id being the second.
        const qsizetype close = stat.lastIndexOf(')');
        if (open < 0 || close < 0 || stat.mid(open + 1, close - open - 1) != name) continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == self) found << pid;
    }
    return found;
}

bool waitUntil(const std::function<bool()>& done, int limit_ms) {
    QDeadlineTimer deadline(limit_ms);
    while (!done()) {
        // One last check catches a condition that came true during the final pause.
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

void forgetApplicationExit() {
    // A loop that returns before it has run says the exit is still pending.
    QEventLoop probe;
    // With no exit pending this timer ends the probe with 0; with one pending, exec() gives -1
    // without running it.
    QTimer::singleShot(0, &probe, &QEventLoop::quit);
    if (probe.exec() == 0) return;
    // The application's loop starts by forgetting it and forgets it again when it ends.
    QTimer::singleShot(0, QCoreApplication::instance(), [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

}  // namespace qnd::test
