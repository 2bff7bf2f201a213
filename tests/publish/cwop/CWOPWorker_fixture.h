#pragma once
// A CWOP worker on a driven clock, with its own settings file, a web folder in the
// scratch home, a host whose reading the test sets, and listeners on loopback that
// stand in for the APRS-IS servers. The worker lives on the test's thread, so each
// cycle runs inside clock.advance(); the exchange with a server runs on this
// thread's events, which the tests turn while they wait.

#include <QTcpServer>
#include <QTcpSocket>
#include <cmath>
#include <memory>

#include "peers/LoopbackRelay.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/cwop/CWOPWorker.h"
#include "support/FakeCWOPHost.h"
#include "support/LoadedMachine.h"
#include "support/TestSupport.h"
#include "tests/publish/cwop/AprsReadings_fixture.h"

namespace cwoptest {

using qnd::publish::CWOPWorker;

// 28 November 2023, 19:05:42 UTC.
inline constexpr double kStart_s = 1701198342.0;

/// A TCP listener on loopback in one of the manners of a server.
class AprsListener {
public:
    enum class Manner {
        Capture,          ///< keeps every byte of every connection
        CloseAtOnce,      ///< closes each connection as it comes
        CloseAfterLogin,  ///< closes each connection after its first line
    };

    explicit AprsListener(Manner manner) : manner_(manner) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { accept(); });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
    }
    bool isListening() const { return listening_; }
    int port() const { return server_.serverPort(); }
    int connections() const { return static_cast<int>(received_.size()); }
    /// The bytes of connection `n` (from 0) so far.
    QByteArray received(int n) const { return received_.value(n); }
    int closed() const { return closed_; }

private:
    void accept() {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            const qsizetype n = received_.size();
            received_.append(QByteArray());
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                ++closed_;
                socket->deleteLater();
            });
            if (manner_ == Manner::CloseAtOnce) {
                socket->disconnectFromHost();
                continue;
            }
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, n] {
                received_[n] += socket->readAll();
                if (manner_ == Manner::CloseAfterLogin && received_[n].contains("\r\n")) {
                    socket->disconnectFromHost();
                }
            });
        }
    }

    const Manner manner_;
    QTcpServer server_;
    bool listening_ = false;
    QList<QByteArray> received_;
    int closed_ = 0;
};

class CWOPWorkerFixture {
public:
    CWOPWorkerFixture() : support_(qnd::test::makeScratchFolder(QStringLiteral("support"))) {
        const QString file =
            qnd::test::makeScratchFolder(QStringLiteral("conf")) + QStringLiteral("/QND2.conf");
        settings_ = std::make_unique<qnd::Defaults>(file);
        using namespace qnd::setting;
        settings_->set(webPath, support_);
        settings_->set(CWOPEnabled, true);
        settings_->set(CWOPStationID, QStringLiteral("CW1234"));
        settings_->set(CWOPLogOperationCheckBox, true);
        settings_->set(CWOPUpdateTime, 10);
        settings_->set(locationSet, true);
        settings_->set(locLatitude, -(51 * 6000 + 30 * 100));
        settings_->set(locLongitude, 1 * 6000 + 15 * 100);
        // Nothing listens until a test points a server at a listener.
        for (int n = 1; n <= 5; ++n) pointAtClosedPort(n);
        host.setReading(fullReading());
        host.keepFreshOn(&clock);
        host.setStoredRain(qnd::publish::cwop::StoredRain{20.0, true});
    }

    void point(int n, const AprsListener& listener) {
        settings_->set(qnd::setting::CWOPURL(n), QStringLiteral("127.0.0.1"));
        settings_->set(qnd::setting::CWOPURLPort(n), listener.port());
    }
    void pointAtClosedPort(int n) {
        settings_->set(qnd::setting::CWOPURL(n), QStringLiteral("127.0.0.1"));
        settings_->set(qnd::setting::CWOPURLPort(n), qnd::test::closedPort());
    }

    /// The jitter's draws: 0.5 then 0.9, so every wait is 615 s for 10 minutes.
    std::unique_ptr<CWOPWorker> makeWorker() {
        CWOPWorker::Options options;
        options.random = [this] { return (draws_++ % 2 == 0) ? 0.5 : 0.9; };
        return std::make_unique<CWOPWorker>(host, *settings_, clock, options);
    }
    /// A worker started disabled, then started by the user: its first cycle comes 0.2 s
    /// later, without a count-down.
    std::unique_ptr<CWOPWorker> startedByTheUser() {
        settings_->set(qnd::setting::CWOPEnabled, false);
        auto worker = makeWorker();
        worker->CWOPThreadMethod(nullptr);
        worker->SetRunState(true);
        return worker;
    }

    /// Turns this thread's events until a log line containing `text` arrived (after the
    /// `skip` earlier ones).
    bool waitForLine(const QString& text, int skip = 0, int limit_ms = 20000) {
        return qnd::test::waitUntil([&] { return countLines(text) > skip; }, limit_ms);
    }
    /// Turns this thread's events until connection `n` of `server` has received
    /// exactly `bytes`: what the worker wrote may not have been read in yet.
    static ::testing::AssertionResult receives(const AprsListener& server, int n,
                                               const QByteArray& bytes, int limit_ms = 20000) {
        if (qnd::test::waitUntil([&] { return server.received(n) == bytes; }, limit_ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "received \"" << server.received(n).toStdString() << "\"";
    }
    /// Turns this thread's events until the clock's next timer is `seconds` away: a
    /// worker on a thread of its own has armed the pause it waits through next. The
    /// line it logs or the state it sets on the way comes before the pause is armed, and
    /// a clock moved on before that would leave the pause waiting for good.
    ::testing::AssertionResult waitForPause(double seconds, int limit_ms = 20000) {
        if (qnd::test::waitUntil(
                [&] {
                    const double next = clock.nextFireTime();
                    return next >= 0.0 && std::abs(next - clock.now() - seconds) < 1e-3;
                },
                limit_ms))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "the next of " << clock.pendingTimers() << " timers is "
               << clock.nextFireTime() - clock.now() << " s away; the log:\n"
               << host.lines().join(QLatin1Char('\n')).toStdString();
    }
    int countLines(const QString& text) const {
        int n = 0;
        for (const QString& line : host.lines()) n += line.contains(text) ? 1 : 0;
        return n;
    }
    bool waitForTrace(const QString& text) {
        return qnd::test::waitUntil([&] {
            for (const QString& line : host.traces()) {
                if (line.contains(text)) return true;
            }
            return false;
        });
    }

    QString webFolder() const { return support_ + QStringLiteral("/QNDWeb"); }
    qnd::Defaults& settings() { return *settings_; }

    qnd::ManualClock clock{kStart_s};
    qnd::test::FakeCWOPHost host;

private:
    const QString support_;
    std::unique_ptr<qnd::Defaults> settings_;
    int draws_ = 0;
};

}  // namespace cwoptest
