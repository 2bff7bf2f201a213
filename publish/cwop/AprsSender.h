#pragma once
// Hands one CWOP report to the first of a list of APRS-IS servers that takes it:
// for each server in turn, look its name up (first IPv4 address), connect, wait a
// second, send the login line, wait three seconds, send the report, wait three
// seconds and close. Nothing is read from the server; what it says is discarded.
//
// Every send is checked: a line counts as sent only once all its bytes were handed
// to the system, and a server that closed the connection, failed or took longer
// than the write limit before that is given up for the next. The login counts only
// after it was sent; the report is delivered only after both were sent.
//
// All of it is asynchronous on the thread the sender lives on (the CWOP worker's):
// no step blocks that thread or any other. The waits and limits are timers of the
// clock service, so tests drive them; a timer that fires on another thread hands its
// step over to the sender's thread.
//
// Thread-safety: send() and everything it calls back run on the sender's thread.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QTcpSocket;
class QHostInfo;

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

namespace qnd::publish::cwop {

class AprsSender final : public QObject {
public:
    struct Server {
        QString host;
        int port = 0;
    };
    struct Limits {
        /// From the lookup's start to the connection.
        double connect_s = 30.0;
        /// From a line's write to its last byte handed to the system.
        double write_s = 20.0;
    };
    /// The pauses of the exchange.
    static constexpr double kBeforeLogin_s = 1.0;
    static constexpr double kAfterLine_s = 3.0;
    /// What send() answers when no server took the report.
    static constexpr int kNoServer = 801;

    struct Events {
        /// A line for the CWOP log, and one for the console.
        std::function<void(const QString&)> log;
        std::function<void(const QString&)> trace;
        /// The login line was sent to a server.
        std::function<void()> loginSent;
        /// The exchange ended: 250 + n - 1 when server n (1 to 5) took the report, else
        /// kNoServer.
        std::function<void(int code)> done;
    };

    AprsSender(qnd::Clock& clock, Limits limits, QObject* parent = nullptr);
    ~AprsSender() override;

    /// Starts an exchange; false (and nothing started) while one is under way.
    bool send(QList<Server> servers, QByteArray login, QByteArray report, Events events);
    bool busy() const { return busy_; }

private:
    enum class Phase { Idle, Connecting, Connected, WritingLogin, WritingReport, Closing };

    void nextServer();
    void lookedUp(unsigned long long step, const QHostInfo& info);
    void connected();
    /// The current socket failed or was closed (a failure of an older socket is ignored).
    void socketFailed(QTcpSocket* socket, const QString& why);
    void writeLine(bool login);
    void written();
    /// Gives the current server up as `why` after `delay_s`, unless the exchange moved on.
    void armLimit(double delay_s, QString why);
    void lineFailed(const QString& why);
    void finish(int code);
    void dropSocket();
    /// Runs `step` after `delay_s` on the sender's thread, unless the exchange moved on.
    void after(double delay_s, std::function<void()> step);
    const QString& host() const { return servers_.at(index_).host; }

    qnd::Clock& clock_;
    const Limits limits_;
    struct Guard;
    std::shared_ptr<Guard> guard_;

    bool busy_ = false;
    QList<Server> servers_;
    qsizetype index_ = -1;
    QByteArray login_;
    QByteArray report_;
    Events events_;
    Phase phase_ = Phase::Idle;
    /// Raised at every change of server or phase: older callbacks and timers do nothing.
    unsigned long long step_ = 0;
    QTcpSocket* socket_ = nullptr;
    bool closedByServer_ = false;
    std::shared_ptr<qnd::Timer> timer_;
    std::shared_ptr<qnd::Timer> limit_;
};

}  // namespace qnd::publish::cwop
