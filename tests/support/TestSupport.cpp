#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUuid>

namespace qnd::test {

QString scratchHome() {
    return QDir::cleanPath(QString::fromLocal8Bit(qgetenv("HOME")));
}

QString makeScratchFolder(const QString& name) {
    const QString path = scratchHome() + QStringLiteral("/scratch/") + name + QLatin1Char('-') +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
    QDir().mkpath(path);
    return path;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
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
    p.closeWriteChannel();
    if (!p.waitForFinished(timeout_ms)) {
        p.kill();
        p.waitForFinished();
        return -1;
    }
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

bool waitUntil(const std::function<bool()>& done, int limit_ms) {
    QDeadlineTimer deadline(limit_ms);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

}  // namespace qnd::test
