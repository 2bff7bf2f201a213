/*
 * Delivers one login line and one report to the first server in a list that takes both, trying the
 * servers in order. For each server it looks the name up, connects, pauses, writes the login,
 * pauses and writes the report; a failure on the way leads to nextServer(), and finish() ends the
 * run with one code. All of this is driven by socket signals and timers on the sender's thread.
 * The counter step_ ties them together: a delayed action remembers its value and does nothing once
 * it has moved on.
 */
#include "publish/cwop/AprsSender.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QThread>

#include "platform/Clock.h"
#include "platform/QueuedCall.h"

namespace qnd::publish::cwop {

// What the timers' actions hold: a timer of a driven clock may fire on another
// thread, after the sender went.
struct AprsSender::Guard {
    explicit Guard(AprsSender* s) : sender(s) {}
    AprsSender* const sender;
};

AprsSender::AprsSender(qnd::Clock& clock, Limits limits, QObject* parent)
    : QObject(parent), clock_(clock), limits_(limits), guard_(std::make_shared<Guard>(this)) {}

AprsSender::~AprsSender() {
    // Goes before the timers are cancelled, so that an action starting after this finds no guard
    // and returns.
    guard_.reset();
    if (timer_) timer_->cancel();
    if (limit_) limit_->cancel();
}

// Refuses a second run while one is under way and leaves that one untouched. With an empty list
// the run fails at once, so done() is called before this returns.
bool AprsSender::send(QList<Server> servers, QByteArray login, QByteArray report, Events events) {
    if (busy_) return false;
    busy_ = true;
    servers_ = std::move(servers);
    login_ = std::move(login);
    report_ = std::move(report);
    events_ = std::move(events);
    // nextServer() adds one before it looks, so the first server tried is number 0.
    index_ = -1;
    events_.log(QStringLiteral("Starting connection..."));
    nextServer();
    return true;
}

// Runs `step` after the delay unless step_ has changed by then. One timer serves all pauses: a new
// call replaces the one still waiting.
void AprsSender::after(double delay_s, std::function<void()> step) {
    const unsigned long long at = step_;
    std::weak_ptr<Guard> weak = guard_;
    auto run = [weak, at, step = std::move(step)] {
        const std::shared_ptr<Guard> guard = weak.lock();
        if (guard && guard->sender->step_ == at) step();
    };
    if (timer_) timer_->cancel();
    timer_ = clock_.startTimer(delay_s, 0.0, [weak, run] {
        const std::shared_ptr<Guard> guard = weak.lock();
        if (!guard) return;
        // The clock may fire on a foreign thread, so the work is queued to the sender's. `run`
        // checks guard and step itself, since both may change while it waits in the queue.
        if (QThread::currentThread() == guard->sender->thread()) {
            run();
        } else {
            qnd::queueCall(guard->sender, run);
        }
    });
}

// Built like after(), but with a timer of its own, so that setting a pause does not cancel a
// limit.
void AprsSender::armLimit(double delay_s, QString why) {
    const unsigned long long at = step_;
    std::weak_ptr<Guard> weak = guard_;
    auto give_up = [weak, at, why = std::move(why)] {
        const std::shared_ptr<Guard> guard = weak.lock();
        // socket_ is read when the limit fires. During the lookup it is null, which still equals
        // the current socket in socketFailed(), so a hanging lookup gives the server up as well.
        if (guard && guard->sender->step_ == at)
            guard->sender->socketFailed(guard->sender->socket_, why);
    };
    if (limit_) limit_->cancel();
    limit_ = clock_.startTimer(delay_s, 0.0, [weak, give_up] {
        const std::shared_ptr<Guard> guard = weak.lock();
        if (!guard) return;
        if (QThread::currentThread() == guard->sender->thread()) {
            give_up();
        } else {
            qnd::queueCall(guard->sender, give_up);
        }
    });
}

void AprsSender::nextServer() {
    // The old socket goes and the step moves on before anything new starts; otherwise a late
    // signal or timer of the last server could act on the next.
    dropSocket();
    ++step_;
    ++index_;
    if (index_ >= servers_.size()) {
        events_.log(QStringLiteral(" ***FAILED***"));
        finish(kNoServer);
        return;
    }
    phase_ = Phase::Connecting;
    closedByServer_ = false;
    events_.log(QStringLiteral("Trying to connect to %1.").arg(host()));
    // A lookup or a connection that hangs gives the server up, not the worker.
    armLimit(limits_.connect_s, QStringLiteral("no connection within the time limit"));
    const unsigned long long at = step_;
    QHostInfo::lookupHost(host(), this, [this, at](const QHostInfo& info) { lookedUp(at, info); });
}

void AprsSender::lookedUp(unsigned long long step, const QHostInfo& info) {
    // A lookup that outlives its time limit still answers; by then another server is being tried,
    // and the answer is dropped.
    if (step != step_) return;
    QHostAddress address;
    // Takes the first IPv4 address; if that one fails, the next server is tried, not another
    // address of this host.
    for (const QHostAddress& a : info.addresses()) {
        if (a.protocol() == QAbstractSocket::IPv4Protocol) {
            address = a;
            break;
        }
    }
    if (address.isNull()) {
        // A lookup can succeed and hold only IPv6 addresses; there is no error text then.
        const QString why = info.error() != QHostInfo::NoError ? info.errorString()
                                                               : QStringLiteral("no IPv4 address");
        events_.trace(QStringLiteral("CWOPThread: Host, %1, not known %2").arg(host(), why));
        events_.log(QStringLiteral("DNS lookup failed. Host %1 is not known.").arg(host()));
        nextServer();
        return;
    }
    QTcpSocket* socket = new QTcpSocket(this);
    socket_ = socket;
    // Each handler carries its own socket, to be compared with the current one before anything is
    // done.
    connect(socket, &QTcpSocket::connected, this, [this, socket] {
        if (socket == socket_) connected();
    });
    // A dropped connection can raise both this signal and disconnected(); socketFailed() has to
    // cope with being told twice.
    connect(socket, &QTcpSocket::errorOccurred, this,
            [this, socket] { socketFailed(socket, socket->errorString()); });
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
        socketFailed(socket, QStringLiteral("the server closed the connection"));
    });
    connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] {
        if (socket == socket_) written();
    });
    // What the server says is not read, but not left to pile up either.
    connect(socket, &QTcpSocket::readyRead, this, [socket] { socket->readAll(); });
    socket->connectToHost(address, static_cast<quint16>(servers_.at(index_).port));
}

void AprsSender::connected() {
    if (phase_ != Phase::Connecting) return;
    // The step does not change here, so a limit left running would still match and mark a working
    // connection as closed.
    if (limit_) limit_->cancel();
    phase_ = Phase::Connected;
    events_.log(QStringLiteral("Connecting to %1.").arg(host()));
    after(kBeforeLogin_s, [this] { writeLine(true); });
}

// What a failure means depends on the phase: before the connection or during a line it moves on to
// the next server, in a pause it is only noted.
void AprsSender::socketFailed(QTcpSocket* socket, const QString& why) {
    if (socket != socket_) return;  // none while the name is looked up
    switch (phase_) {
        case Phase::Connecting:
            events_.trace(
                QStringLiteral("CWOPThread: Cannot connect to host: %1 %2").arg(host(), why));
            events_.log(QStringLiteral("Cannot connect to host: %1.").arg(host()));
            nextServer();
            return;
        case Phase::Connected:
            // Between lines: the next line finds the connection gone.
            if (!closedByServer_) {
                closedByServer_ = true;
                events_.trace(
                    QStringLiteral("CWOPThread: %1 closed the connection: %2").arg(host(), why));
            }
            return;
        case Phase::WritingLogin:
        case Phase::WritingReport:
            lineFailed(why);
            return;
        // While closing, the report has already been handed over, so a server hanging up does not
        // undo the success.
        case Phase::Idle:
        case Phase::Closing:
            return;
    }
}

void AprsSender::writeLine(bool login) {
    const QByteArray& line = login ? login_ : report_;
    // Set before the checks, because lineFailed() reads the phase to tell which line it was.
    phase_ = login ? Phase::WritingLogin : Phase::WritingReport;
    ++step_;
    if (!socket_ || closedByServer_ || socket_->state() != QAbstractSocket::ConnectedState) {
        lineFailed(QStringLiteral("the connection is gone"));
        return;
    }
    // This only fills the socket's buffer; the line counts as sent when written() finds the buffer
    // empty.
    if (socket_->write(line) != line.size()) {
        lineFailed(socket_->errorString());
        return;
    }
    armLimit(limits_.write_s, QStringLiteral("not sent within the time limit"));
}

void AprsSender::written() {
    // bytesWritten() may come several times for one line; all but the last are ignored.
    if (socket_->bytesToWrite() > 0) return;
    if (phase_ == Phase::WritingLogin) {
        if (limit_) limit_->cancel();
        // Back to the pause phase: a connection lost from here on is noted, and writing the report
        // then fails on it.
        phase_ = Phase::Connected;
        ++step_;
        events_.loginSent();
        after(kAfterLine_s, [this] { writeLine(false); });
    } else if (phase_ == Phase::WritingReport) {
        if (limit_) limit_->cancel();
        phase_ = Phase::Closing;
        ++step_;
        events_.log(QStringLiteral("Sending data to %1. Success.").arg(host()));
        // The first server gives 250, the fifth 254, matching the "Running (Server n)" words. It
        // is worked out now and carried through the pause.
        const int code = 250 + static_cast<int>(index_);
        after(kAfterLine_s, [this, code] {
            events_.log(QStringLiteral("Finished."));
            finish(code);
        });
    }
}

void AprsSender::lineFailed(const QString& why) {
    const bool login = phase_ == Phase::WritingLogin;
    events_.trace(
        QStringLiteral("CWOPThread: Could not send the %1 to %2: %3")
            .arg(login ? QStringLiteral("login") : QStringLiteral("report"), host(), why));
    events_.log(login ? QStringLiteral("Could not send the login to %1.").arg(host())
                      : QStringLiteral("Could not send the report to %1.").arg(host()));
    // A failed report starts over with the next server's login, since a login holds for its own
    // connection only.
    nextServer();
}

void AprsSender::dropSocket() {
    if (!socket_) return;
    // socket_ is cleared first, so that nothing abort() sets off can pass for the current socket.
    // deleteLater() is needed because this may run inside one of the socket's own signals.
    QTcpSocket* socket = std::exchange(socket_, nullptr);
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void AprsSender::finish(int code) {
    ++step_;
    phase_ = Phase::Idle;
    if (timer_) timer_->cancel();
    if (limit_) limit_->cancel();
    if (socket_) {
        // A closing socket still hands the system what it holds; it goes when closed.
        QTcpSocket* socket = std::exchange(socket_, nullptr);
        socket->disconnect(this);
        // A socket already unconnected would not signal disconnected() again and so is released
        // here directly.
        if (socket->state() == QAbstractSocket::UnconnectedState) {
            socket->deleteLater();
        } else {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            socket->disconnectFromHost();
        }
    }
    busy_ = false;
    // The run is closed and its events moved out before done() is called, so a handler may call
    // send() again at once without its new events being wiped.
    Events events = std::move(events_);
    events_ = {};
    events.done(code);
}

}  // namespace qnd::publish::cwop
