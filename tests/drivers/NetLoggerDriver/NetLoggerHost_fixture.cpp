/*
 * Plays the console's side of a TCP connection from scripted replies, and sets up and tears down a
 * driver that talks to it or to the simulator. Test threads fill the reply tables under the mutex,
 * while the console's own thread polls the socket, cuts the bytes into lines and sends what the
 * tables hold. The driver is created on the first call of driver(), so whatever must hold while it
 * connects has to be set before that call. Its pauses move the shared manual clock instead of
 * waiting.
 */
#include "drivers/NetLoggerDriver/NetLoggerHost_fixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QMutexLocker>
#include <chrono>

#include "drivers/NetLoggerDriver/NetLoggerSettings.h"
#include "platform/Defaults.h"

namespace qnd::test {

// --- ScriptedConsole ------------------------------------------------------------------

ScriptedConsole::ScriptedConsole() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, which getsockname() reads back below, so tests
    // running side by side do not collide.
    at.sin_port = 0;
    socklen_t length = sizeof at;
    if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0) {
        ADD_FAILURE() << "the scripted console cannot listen";
        return;
    }
    port_ = ntohs(at.sin_port);
    // The thread starts once the socket listens and the port is known. After a failure above there
    // is no thread and the port stays 0, which the destructor allows for.
    thread_ = std::thread([this] { run(); });
}

ScriptedConsole::~ScriptedConsole() {
    stop_.store(true);
    // The join comes before the close because the thread may still be polling the listener. It
    // waits for the current poll, up to 10 ms, and for any delayed reply under way.
    if (thread_.joinable()) thread_.join();
    if (listener_ >= 0) ::close(listener_);
}

void ScriptedConsole::answer(const QByteArray& line, const QList<Piece>& reply) {
    QMutexLocker lock(&mutex_);
    replies_.insert(line, reply);
}

void ScriptedConsole::answerInTurn(const QByteArray& line, const QList<QList<Piece>>& replies) {
    QMutexLocker lock(&mutex_);
    // Appends to the turns still waiting, whereas answer() and wakeAnswers() replace what was
    // there.
    in_turn_[line] += replies;
}

void ScriptedConsole::wakeAnswers(const QList<QList<Piece>>& answers) {
    QMutexLocker lock(&mutex_);
    wake_answers_ = answers;
}

QList<QByteArray> ScriptedConsole::lines() const {
    QMutexLocker lock(&mutex_);
    return lines_;
}

void ScriptedConsole::run() {
    int client = -1;
    while (!stop_.load()) {
        // Watches the client while there is one, otherwise the listener, so a second connection
        // waits in the backlog until the first closes.
        pollfd p{client >= 0 ? client : listener_, POLLIN, 0};
        // The short timeout lets the loop notice stop_ even when nothing arrives.
        if (::poll(&p, 1, 10) <= 0) continue;
        if (client < 0) {
            client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Drops a half line left by the previous connection.
            line_.clear();
            continue;
        }
        char buffer[256];
        const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
        // Zero means the driver closed its end. Going back to the listener lets it connect again,
        // with the scripts as they stand.
        if (n <= 0) {
            ::close(client);
            client = -1;
            continue;
        }
        for (ssize_t i = 0; i < n; ++i) handle(client, buffer[i]);
    }
    if (client >= 0) ::close(client);
}

void ScriptedConsole::handle(int client, char c) {
    // Either character ends a line, so a command closed by both would be followed by an empty
    // line, which counts as a wake-up.
    if (c != '\n' && c != '\r') {
        line_.append(c);
        return;
    }
    QList<Piece> reply;
    {
        // The lock covers only the choice of the reply. send() may sleep or run a test's callback,
        // and a callback that called answer() would deadlock if the mutex were still held.
        QMutexLocker lock(&mutex_);
        if (line_.isEmpty()) {
            reply = wake_answers_.isEmpty() ? QList<Piece>{{QByteArrayLiteral("\n\r"), 0}}
                                            : wake_answers_.takeFirst();
        } else {
            lines_.append(line_);
            QList<QList<Piece>>& turns = in_turn_[line_];
            // A line without a script yields an empty list, so the console stays silent.
            reply = turns.isEmpty() ? replies_.value(line_) : turns.takeFirst();
        }
    }
    line_.clear();
    send(client, reply);
}

void ScriptedConsole::send(int client, const QList<Piece>& pieces) {
    for (const Piece& piece : pieces) {
        if (piece.delay_ms > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(piece.delay_ms));
        // Runs after the delay and before the bytes, so the driver is still waiting for them when
        // a test moves its clock here.
        if (piece.before) piece.before();
        if (!piece.bytes.isEmpty())
            ::send(client, piece.bytes.constData(), static_cast<size_t>(piece.bytes.size()),
                   MSG_NOSIGNAL);
    }
}

// --- Settings --------------------------------------------------------------------------

namespace {
// A key that a test stores but that is not listed here would keep its value into the next test.
const QString kTouchedKeys[] = {
    nlgr::settings::kAddress.name(),
    nlgr::settings::kShareLogger.name(),
    nlgr::settings::kSetHardwareClock.name(),
    nlgr::settings::kSendPowerEmail.name(),
    nlgr::settings::kSendAdminEmail.name(),
    nlgr::settings::kDontSendWind.name(),
    nlgr::settings::kRainCollectorOverride.name(),
    nlgr::settings::kDeleteLog.name(),
    nlgr::settings::kStationArchiveInterval.name(),
    nlgr::settings::kArchivePeriod.name(),
};
}  // namespace

void registerDriverDefaults() {
    qnd::Defaults::standard().registerDefaults({
        {nlgr::settings::kAddress.name(), QString()},
        {nlgr::settings::kShareLogger.name(), QStringLiteral("NO")},
        {nlgr::settings::kSetHardwareClock.name(), QStringLiteral("NO")},
        {nlgr::settings::kSendPowerEmail.name(), QStringLiteral("YES")},
        {nlgr::settings::kSendAdminEmail.name(), QStringLiteral("YES")},
        {nlgr::settings::kDontSendWind.name(), QStringLiteral("NO")},
        {nlgr::settings::kDeleteLog.name(), QStringLiteral("NO")},
        {nlgr::settings::kStationArchiveInterval.name(), QStringLiteral("1")},
        {nlgr::settings::kArchivePeriod.name(), QStringLiteral("60")},
    });
}

void clearStoredDriverSettings() {
    // Removing a stored value brings the registered default back into force.
    for (const QString& key : kTouchedKeys) qnd::Defaults::standard().removeObject(key);
}

QStringList frozenConsole(const QString& start) {
    return {QStringLiteral("--start-time"), start,
            QStringLiteral("--clock-rate"), QStringLiteral("0"),
            QStringLiteral("--seed"),       QStringLiteral("7")};
}

// --- NetLoggerTest -----------------------------------------------------------------------

void NetLoggerTest::SetUp() {
    registerDriverDefaults();
    clearStoredDriverSettings();
}

void NetLoggerTest::TearDown() {
    // The driver goes first, while the simulator it is connected to still runs.
    driver_.reset();
    sim_.stop();
    clearStoredDriverSettings();
}

void NetLoggerTest::startSim(const QStringList& extra) {
    // A failed assertion leaves only this helper; the calling test carries on unless it checks for
    // the failure itself.
    ASSERT_TRUE(sim_.start(frozenConsole() + extra)) << qPrintable(sim_.errorText());
    qnd::Defaults::standard().setString(nlgr::settings::kAddress.name(), sim_.address());
}

void NetLoggerTest::control(const QString& line) {
    ASSERT_TRUE(sim_.command(line)) << qPrintable(sim_.errorText());
}

NetLoggerDriver& NetLoggerTest::driver(const QString& address) {
    // Later calls return the same driver and ignore their address.
    if (!driver_) {
        driver_ = std::make_unique<NetLoggerDriver>();
        // Clock, timings and pause are in place before the driver connects, so connecting already
        // uses them.
        driver_->setClock(&clock_);
        driver_->setLinkTimings(timings_);
        driver_->setPause([this](double seconds) {
            pauses_.push_back(seconds);
            clock_.advance(seconds);
        });
        driver_->initWithQND(&host_);
        driver_->initialiseComms(address.isEmpty() ? sim_.address() : address);
    }
    return *driver_;
}

void NetLoggerTest::quickGiveUp() {
    timings_ = nlgr::LinkTimings{0.005, 2, 2.0};
    // Works before or after driver(): a new driver takes timings_, an existing one is told at
    // once.
    if (driver_) driver_->setLinkTimings(timings_);
}

}  // namespace qnd::test
