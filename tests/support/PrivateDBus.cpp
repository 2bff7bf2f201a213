/*
 * Runs a message bus of the test's own and drives it with command-line clients. start() launches
 * the daemon and takes its address from the first line it prints; connect(), busctl(), gdbus() and
 * probe() pass that address on, so start() has to succeed before them. The client calls go through
 * runClient(), which waits for the process and hands back its exit code and output. The destructor
 * drops the connections first, then ends the daemon.
 */
#include "support/PrivateDBus.h"

#include <QFile>
#include <QJsonDocument>

#include "support/TestSupport.h"

namespace qnd::test {

namespace {
// Applies to each wait separately, so a slow start followed by a hang takes longer in total.
constexpr int kLimit_ms = 20000;

ClientOutcome runTo(QProcess& process, const QString& program, const QStringList& args) {
    process.start(program, args);
    ClientOutcome outcome;
    if (!process.waitForStarted(kLimit_ms)) return outcome;
    const bool ended =
        waitUntil([&] { return process.state() == QProcess::NotRunning; }, kLimit_ms);
    if (!ended) {
        // The killed process is waited for, so that the QProcess is not destroyed while it still
        // runs.
        process.kill();
        process.waitForFinished(kLimit_ms);
        return outcome;
    }
    // After a crash exitCode() means nothing, so a client ended by a signal reports -1.
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.out = process.readAllStandardOutput();
    outcome.err = process.readAllStandardError();
    return outcome;
}
}  // namespace

ClientOutcome runClient(const QString& program, const QStringList& args) {
    QProcess process;
    return runTo(process, program, args);
}

PrivateDBus::~PrivateDBus() {
    for (const QString& name : connections_) QDBusConnection::disconnectFromBus(name);
    if (daemon_.state() == QProcess::NotRunning) return;
    daemon_.terminate();
    if (!daemon_.waitForFinished(kLimit_ms)) {
        daemon_.kill();
        daemon_.waitForFinished(kLimit_ms);
    }
}

bool PrivateDBus::start() {
    // --nofork keeps the daemon a direct child, so that terminate() and kill() reach it;
    // --print-address puts the address on its standard output.
    QStringList arguments{QStringLiteral("--print-address"), QStringLiteral("--nofork")};
    if (services_ == Services::Started) {
        arguments.prepend(QStringLiteral("--session"));
    } else {
        // The session bus's own rules, without its folders of services to start.
        const QString folder = makeScratchFolder(QStringLiteral("private-dbus"));
        const QString config = folder + QStringLiteral("/bus.conf");
        QFile file(config);
        // QFile buffers what it writes, so the flush is needed for a failed write to show here.
        if (!file.open(QIODevice::WriteOnly) ||
            file.write(QByteArrayLiteral(
                "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-BUS Bus Configuration "
                "1.0//EN\" \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                "<busconfig>\n  <type>session</type>\n  <listen>unix:tmpdir=/tmp</listen>\n"
                "  <auth>EXTERNAL</auth>\n  <policy context=\"default\">\n"
                "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                "    <allow eavesdrop=\"true\"/>\n    <allow own=\"*\"/>\n  </policy>\n"
                "</busconfig>\n")) < 0 ||
            !file.flush()) {
            error_ =
                QStringLiteral("the bus configuration could not be written: ") + file.errorString();
            return false;
        }
        arguments.prepend(QStringLiteral("--config-file=") + config);
    }
    daemon_.start(QStringLiteral("dbus-daemon"), arguments);
    if (!daemon_.waitForStarted(kLimit_ms)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + daemon_.errorString();
        return false;
    }
    // Waits for a whole line, since an early read could cut the address short.
    if (!waitUntil([&] { return daemon_.canReadLine(); }, kLimit_ms)) {
        error_ = QStringLiteral("dbus-daemon printed no address");
        return false;
    }
    address_ = QString::fromUtf8(daemon_.readLine()).trimmed();
    if (address_.isEmpty()) error_ = QStringLiteral("dbus-daemon printed an empty address");
    return !address_.isEmpty();
}

QDBusConnection PrivateDBus::connect(const QString& name) {
    // Qt keeps connection names for the whole process: a name still connected gives back the
    // existing connection.
    const QString unique = QStringLiteral("private-dbus-%1").arg(name);
    connections_.append(unique);
    return QDBusConnection::connectToBus(address_, unique);
}

ClientOutcome PrivateDBus::busctl(QStringList args) {
    // "--" so that a negative value is not taken for an option.
    args = QStringList{QStringLiteral("--address=") + address_, QStringLiteral("--")} + args;
    return runClient(QStringLiteral("busctl"), args);
}

ClientOutcome PrivateDBus::gdbus(QStringList args) {
    // The address follows the command word ("call --address ...").
    if (!args.isEmpty()) args.insert(1, QStringLiteral("--address"));
    // Relies on the insert above: {call, -e} becomes {call, --address, the address, -e}, while an
    // empty list stays empty.
    if (args.size() > 1) args.insert(2, address_);
    return runClient(QStringLiteral("gdbus"), args);
}

QJsonObject PrivateDBus::probe(const QString& busName, const QString& path, QStringList args) {
    args = QStringList{sourceDir() + QStringLiteral("/tests/support/dbus_probe.py"), address_,
                       busName, path} +
           args;
    const ClientOutcome o = runClient(QStringLiteral("/usr/bin/python3"), args);
    // Output that is no JSON object gives an empty answer, to which a failure below still adds its
    // text.
    QJsonObject answer = QJsonDocument::fromJson(o.out).object();
    if (o.exitCode != 0) {
        answer.insert(QStringLiteral("probeFailed"),
                      QString::fromUtf8(o.err.isEmpty() ? o.out : o.err));
    }
    return answer;
}

}  // namespace qnd::test
