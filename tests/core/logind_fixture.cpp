/*
 * Runs a dbus-daemon and, if asked, a mock logind as child processes, and talks to them over one
 * named connection. The constructor works in steps and stops at the first failure with error_ set,
 * so error() has to be checked before the other calls mean anything. prepareForSleep and
 * delayLocks are blocking calls to the mock with a ten second limit.
 */
#include "core/logind_fixture.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QProcessEnvironment>
#include <QUuid>

#include "support/TestSupport.h"

namespace logind_test {

namespace {
const QString kService = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
}  // namespace

// Qt keeps bus connections in a process-wide table by name; the UUID keeps two fixtures from
// sharing an entry.
PrivateLogind::PrivateLogind(bool withLogind)
    : connectionName_(QStringLiteral("qnd-test-bus-") + QUuid::createUuid().toString()) {
    bus_.setProgram(QStringLiteral("dbus-daemon"));
    // With --nofork the daemon stays the child that bus_ can stop, and --print-address=1 sends its
    // address to standard output, read below.
    bus_.setArguments({QStringLiteral("--session"), QStringLiteral("--nofork"),
                       QStringLiteral("--print-address=1")});
    bus_.start();
    if (!bus_.waitForStarted(10000)) {
        error_ = QStringLiteral("dbus-daemon did not start: ") + bus_.errorString();
        return;
    }
    if (!qnd::test::waitUntil([&] { return bus_.canReadLine(); }, 10000)) {
        error_ = QStringLiteral("dbus-daemon printed no address");
        return;
    }
    address_ = QString::fromUtf8(bus_.readLine()).trimmed();
    QDBusConnection bus = QDBusConnection::connectToBus(address_, connectionName_);
    if (!bus.isConnected()) {
        error_ = QStringLiteral("cannot connect to the private bus: ") + bus.lastError().message();
        return;
    }
    if (!withLogind) return;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The logind template takes its name on the system bus; this variable, set for the child only,
    // makes the private bus play that part.
    env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address_);
    logind_.setProcessEnvironment(env);
    logind_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    logind_.setProgram(QStringLiteral("/usr/bin/python3"));
    logind_.setArguments({QStringLiteral("-m"), QStringLiteral("dbusmock"),
                          QStringLiteral("--template"), QStringLiteral("logind")});
    logind_.start();
    if (!logind_.waitForStarted(10000)) {
        error_ = QStringLiteral("the stand-in logind did not start: ") + logind_.errorString();
        return;
    }
    // The wait also ends when the process dies, so a missing module fails at once instead of after
    // 20 seconds. The second check then tells the two outcomes apart.
    if (!qnd::test::waitUntil(
            [&] {
                return bus.interface()->isServiceRegistered(kService).value() ||
                       logind_.state() == QProcess::NotRunning;
            },
            20000) ||
        !bus.interface()->isServiceRegistered(kService).value()) {
        error_ = QStringLiteral(
            "the stand-in logind took no name on the bus (is "
            "python3-dbusmock installed?)");
    }
}

PrivateLogind::~PrivateLogind() {
    // The mock goes first, while its bus is still up. Each process gets five seconds to end by
    // itself before it is killed.
    for (QProcess* p : {&logind_, &bus_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(5000)) {
            p->kill();
            p->waitForFinished(5000);
        }
    }
    QDBusConnection::disconnectFromBus(connectionName_);
}

QDBusConnection PrivateLogind::connection() const {
    return QDBusConnection(connectionName_);
}

bool PrivateLogind::prepareForSleep(bool start) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        kService, kPath, QStringLiteral("org.freedesktop.DBus.Mock"), QStringLiteral("EmitSignal"));
    // EmitSignal expects interface, signal name, signature and an array of variants, hence the
    // bool wrapped in a QDBusVariant inside a list. True announces sleep, false the wake.
    call << kManager << QStringLiteral("PrepareForSleep") << QStringLiteral("b")
         << QVariant::fromValue(QVariantList{QVariant::fromValue(QDBusVariant(start))});
    const QDBusMessage reply = connection().call(call, QDBus::Block, 10000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

int PrivateLogind::delayLocks() const {
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kManager, QStringLiteral("ListInhibitors"));
    const QDBusMessage reply = connection().call(call, QDBus::Block, 10000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return -1;
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    int locks = 0;
    list.beginArray();
    while (!list.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        list.beginStructure();
        // All six fields must be read in this order, though only two are used. The match is exact:
        // a lock on "shutdown:sleep" is not counted.
        list >> what >> who >> why >> mode >> uid >> pid;
        list.endStructure();
        if (mode == QLatin1String("delay") && what == QLatin1String("sleep")) ++locks;
    }
    list.endArray();
    return locks;
}

}  // namespace logind_test
