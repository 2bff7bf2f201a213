#include "client/QNDClientController.h"

#include <QAbstractSocket>
#include <QTcpSocket>
#include <QTimer>
#include <algorithm>

#include "client/ClientSettings.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"

namespace qnd::client {

namespace cs = qnd::client::setting;

QNDClientController::QNDClientController(dnssd::Session& session, ClientPanel& panel,
                                         ClientWindow& window, Defaults& defaults, Clock& clock,
                                         ConsoleSink console)
    : session_(session),
      panel_(panel),
      window_(window),
      defaults_(defaults),
      clock_(clock),
      console_(std::move(console)) {
    cs::registerClientDefaults(defaults_);
    if (!defaults_.synchronize())
        say(QStringLiteral("The client's settings file %1 cannot be written")
                .arg(defaults_.filePath()));
}

QNDClientController::~QNDClientController() {
    if (timer_) timer_->cancel();
    abandonRequest();
    resolveToken_.reset();
    resolve_.reset();
    browser_.reset();
}

std::optional<dnssd::ServiceId> QNDClientController::serviceBeingResolved() const {
    return serviceBeingResolved_;
}

void QNDClientController::say(const QString& line) const {
    if (console_) console_(line);
}

void QNDClientController::start() {
    say(QStringLiteral("Searching for server..."));
    serverKnown_ = false;
    abandonRequest();
    readInProgress_ = false;
    lastRequestFailed_ = false;
    // Searching again: what an earlier server answered says nothing of the next.
    setRepliesUnreadable(false);
    panel_.setResetRequest([this] { requestResetMinMax(); });
    registerWithServer();
    records_.windRun = WindRunData{};
    records_.minMax.valid = false;
    if (!timer_)
        timer_ = clock_.startTimer(kPollInterval_s, kPollInterval_s, [this] { updateWeather(); });
    if (defaults_.get(cs::ShowSolar) != 0) {
        showSolar_ = true;
        setWideWindow();
    }
}

// ---- Discovery ----

void QNDClientController::registerWithServer() {
    stopResolve();
    services_.clear();
    browser_.reset();
    dnssd::BrowseHandlers handlers;
    handlers.found = [this](const dnssd::ServiceId& s) { serviceFound(s); };
    handlers.removed = [this](const dnssd::ServiceId& s) { serviceRemoved(s); };
    handlers.failed = [this](const QString& detail) {
        say(QStringLiteral("The search for the server stopped: %1").arg(detail));
    };
    browser_ = session_.browse(QString::fromLatin1(kServiceType), std::move(handlers));
}

void QNDClientController::serviceFound(const dnssd::ServiceId& service) {
    services_.append(service);
    resolveFirstService();
}

void QNDClientController::resolveFirstService() {
    if (services_.isEmpty()) return;
    const dnssd::ServiceId first = services_.first();
    if (resolve_ && serviceBeingResolved_ == first) return;
    stopResolve();
    serviceBeingResolved_ = first;
    resolveToken_ = std::make_shared<int>(0);
    const std::weak_ptr<int> token = resolveToken_;
    dnssd::ResolveHandlers handlers;
    handlers.resolved = [this, token](const QList<dnssd::ServiceAddress>& addresses) {
        if (!token.expired()) addressesResolved(addresses);
    };
    handlers.failed = [this, token](const QString& detail) {
        if (token.expired()) return;
        say(QStringLiteral("The server's details could not be found: %1").arg(detail));
        stopResolve();
    };
    resolve_ = session_.resolve(first, std::move(handlers));
}

void QNDClientController::stopResolve() {
    // This may run inside one of the resolve's own handlers, so the resolve is
    // destroyed from the event loop; until then its handlers find their token expired.
    resolveToken_.reset();
    serviceBeingResolved_.reset();
    if (!resolve_) return;
    std::shared_ptr<dnssd::Resolve> stopped(std::move(resolve_));
    QTimer::singleShot(0, [stopped]() mutable { stopped.reset(); });
}

void QNDClientController::serviceRemoved(const dnssd::ServiceId& service) {
    services_.removeAll(service);
    if (serviceBeingResolved_ == service) stopResolve();
}

void QNDClientController::addressesResolved(const QList<dnssd::ServiceAddress>& addresses) {
    say(QStringLiteral("Found an QND server - getting details..."));
    const auto v4 = std::find_if(addresses.begin(), addresses.end(), [](const auto& a) {
        return a.address.protocol() == QAbstractSocket::IPv4Protocol;
    });
    if (v4 == addresses.end()) return;  // the resolve goes on until it finds one
    say(QStringLiteral("Server details: %1 on port %2").arg(v4->address.toString()).arg(v4->port));
    serverAddress_ = v4->address;
    serverPort_ = v4->port;
    // A request to the old address still outstanding is dropped: one request at a time.
    abandonRequest();
    readInProgress_ = false;
    stopResolve();
    serverKnown_ = true;
}

// ---- Polling ----

void QNDClientController::updateWeather() {
    if (packetsTxd_ > 0 && packetsTxd_ % kCommsPrintRequests == 0) {
        const float quality =
            static_cast<float>(records_.packets_rxd) / static_cast<float>(packetsTxd_) * 100.0f;
        say(QString::asprintf(
            "Packets requested:%i, good packets received:%i. Server Comms Quality:%.2f%%",
            packetsTxd_, records_.packets_rxd, static_cast<double>(quality)));
    }
    if (serverKnown_ && !readInProgress_) {
        // A request that got no reply (refused, unreachable, reset) tells no more than
        // a tick without a request: it counts the countdown down too.
        // Otherwise a server that quit, or moved to another port, leaves the client
        // polling a dead address for ever, as the refusal arrives before the next
        // tick and the read is then never outstanding on a tick. The refusal arrives
        // asynchronously, so it is counted on the tick after it, before the next try.
        if (lastRequestFailed_) {
            lastRequestFailed_ = false;
            if (countDown()) return;
        }
        sendRequest();
        return;
    }
    countDown();
}

bool QNDClientController::countDown() {
    timeout_ -= 1;
    if (serverKnown_ && readInProgress_ && timeout_ == kAbandonReadAt) {
        abandonRequest();
        readInProgress_ = false;
    }
    if (timeout_ != 0) return false;
    say(QStringLiteral("Network Timeout - Resetting..."));
    start();
    panel_.setLostConnection();
    return true;
}

void QNDClientController::sendRequest() {
    auto* socket = new QTcpSocket;
    socket_ = socket;
    reply_.clear();
    requestConnected_ = false;
    QObject::connect(socket, &QTcpSocket::connected, socket, [this] {
        requestConnected_ = true;
        timeoutBeforeConnect_ = timeout_;
        timeout_ = kConnectionTimeoutTicks;
        panel_.clearLostConnection();
    });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
        // Only the first kMaxPacketBytes are ever looked at; the rest is read and
        // dropped so that the stream still runs to its end.
        const QByteArray chunk = socket->readAll();
        const qsizetype room = kMaxPacketBytes - reply_.size();
        if (room > 0) reply_.append(chunk.first(std::min(room, chunk.size())));
    });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, [this] { requestEnded(true); });
    QObject::connect(socket, &QTcpSocket::errorOccurred, socket,
                     [this](QAbstractSocket::SocketError error) {
                         requestEnded(error == QAbstractSocket::RemoteHostClosedError);
                     });
    packetsTxd_ += 1;
    readInProgress_ = true;
    socket->connectToHost(serverAddress_, serverPort_);
}

void QNDClientController::abandonRequest() {
    QTcpSocket* socket = socket_;
    if (!socket) return;
    socket_ = nullptr;
    reply_.clear();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
}

void QNDClientController::requestEnded(bool streamEnded) {
    QTcpSocket* socket = socket_;
    if (!socket) return;
    if (streamEnded && socket->bytesAvailable() > 0) {
        const QByteArray chunk = socket->readAll();
        const qsizetype room = kMaxPacketBytes - reply_.size();
        if (room > 0) reply_.append(chunk.first(std::min(room, chunk.size())));
    }
    // An error other than the server's close delivers nothing: it is dropped as too
    // short, like a connection that was never made.
    const QByteArray bytes = streamEnded && requestConnected_ ? reply_ : QByteArray();
    if (!requestConnected_) {
        lastRequestFailed_ = true;
    } else if (reply_.isEmpty()) {
        // Accepted and then reset, or closed without a byte (a server on its way out):
        // no reply, so the connection does not hold the countdown off.
        timeout_ = timeoutBeforeConnect_;
        lastRequestFailed_ = true;
    }
    abandonRequest();
    readAllTheData(bytes);
}

void QNDClientController::readAllTheData(const QByteArray& bytes) {
    readInProgress_ = false;
    DisplayUnits units;
    units.imperial = defaults_.get(cs::UnitsMenu) == 1;
    units.cloudBaseMetres = defaults_.get(cs::HeightUnitsMenu) == 1;
    const PacketReading reading = readPacket(bytes, records_, units, LocalMinute::of(clock_));
    records_ = reading.records;
    switch (reading.outcome) {
        case PacketOutcome::Dropped:
            // No reply at all (a connection that failed) says nothing of the server;
            // a reply too short to be a packet is one the client cannot read.
            if (!bytes.isEmpty()) setRepliesUnreadable(true);
            return;
        case PacketOutcome::Corrupt:
        case PacketOutcome::NoWindRun:
            say(reading.status.message());
            setRepliesUnreadable(true);
            return;
        case PacketOutcome::Accepted:
            break;
    }
    setRepliesUnreadable(false);
    if (reading.reseed) {
        panel_.updateData(records_.weather, records_.windRun);
        panel_.setMinMax(records_.minMax);
    }
    panel_.updateData(records_.weather, records_.windRun);
}

void QNDClientController::setRepliesUnreadable(bool unreadable) {
    if (repliesUnreadable_ == unreadable) return;
    repliesUnreadable_ = unreadable;
    panel_.setRepliesUnreadable(unreadable);
}

// ---- Window actions ----

void QNDClientController::requestResetMinMax() {
    records_.minMax.valid = false;
}

void QNDClientController::resetMinMax() {
    records_.minMax.valid = false;
    panel_.setMinMax(records_.minMax);
}

void QNDClientController::setWideWindow() {
    if (wideWindowSet_) return;
    wideWindowSet_ = true;
    window_.widenBy(kSolarWidening);
    panel_.setShowSolar(true);
}

void QNDClientController::clearWideWindow() {
    if (!wideWindowSet_) return;
    wideWindowSet_ = false;
    window_.widenBy(-kSolarWidening);
    panel_.setShowSolar(false);
}

void QNDClientController::changeShowSolar(bool show) {
    showSolar_ = show;
    if (show)
        setWideWindow();
    else
        clearWideWindow();
    panel_.force_redraw();
}

void QNDClientController::setShowSolarGauges(bool show) {
    defaults_.set(cs::ShowSolar, show ? 1 : 0);
    changeShowSolar(show);
}

void QNDClientController::setUnits(int units, int windUnits, int heightUnits) {
    defaults_.set(cs::UnitsMenu, units);
    defaults_.set(cs::WSUnitsMenu, windUnits);
    defaults_.set(cs::HeightUnitsMenu, heightUnits);
    resetMinMax();
}

ThermometerTops QNDClientController::setMiscPrefs(bool shadows, bool blueThermometers, double maxF,
                                                  double maxC) {
    defaults_.set(cs::ShadowsCB, shadows ? 1 : 0);
    defaults_.set(cs::ThermoBlueCB, blueThermometers ? 1 : 0);
    // A field's whole-number value drops the fraction, as typing "98.6" gives 98.
    const ThermometerTops tops{static_cast<int>(maxF), static_cast<int>(maxC)};
    defaults_.set(cs::tempGaugeMaxF, static_cast<float>(tops.maxF));
    defaults_.set(cs::tempGaugeMaxC, tops.maxC);
    resetMinMax();
    panel_.redraw();
    return tops;
}

void QNDClientController::showCC() {
    defaults_.set(cs::CCWinOpen, QStringLiteral("YES"));
    window_.bringToFront();
    panel_.force_redraw();
}

ClientPrefs QNDClientController::showPrefs() {
    defaults_.set(cs::PrefsWinOpen, QStringLiteral("Yes"));
    ClientPrefs p;
    p.units = defaults_.get(cs::UnitsMenu);
    p.windUnits = defaults_.get(cs::WSUnitsMenu);
    p.heightUnits = defaults_.get(cs::HeightUnitsMenu);
    p.shadows = defaults_.get(cs::ShadowsCB);
    p.blueThermometers = defaults_.get(cs::ThermoBlueCB);
    p.showSolar = defaults_.get(cs::ShowSolar);
    p.tempGaugeMaxF = static_cast<int>(defaults_.get(cs::tempGaugeMaxF));
    p.tempGaugeMaxC = defaults_.get(cs::tempGaugeMaxC);
    return p;
}

}  // namespace qnd::client
