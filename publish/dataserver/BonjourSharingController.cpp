#include "publish/dataserver/BonjourSharingController.h"

#include <sys/socket.h>

#include <QHostAddress>
#include <QMutexLocker>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <cerrno>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/DataPacket.h"
#include "publish/dataserver/DataServerHost.h"

namespace qnd::publish::dataserver {

namespace {

// The wind run each client is sent: the last 24 hours of minute samples.
constexpr int kWindRunOldest = 1440;
constexpr int kWindRunNewest = 0;

// Connections waiting to be accepted. The kernel caps it at its own somaxconn.
constexpr int kListenBacklog = 128;
// How long a client may keep its side open after the packet was sent.
constexpr std::chrono::milliseconds kLingerLimit{10000};

// The system error number behind a refused listen, for the console line.
int systemErrorOf(QAbstractSocket::SocketError error) {
    switch (error) {
        case QAbstractSocket::AddressInUseError:
            return EADDRINUSE;
        case QAbstractSocket::SocketAccessError:
            return EACCES;
        case QAbstractSocket::SocketAddressNotAvailableError:
            return EADDRNOTAVAIL;
        case QAbstractSocket::SocketResourceError:
            return EMFILE;
        default:
            return static_cast<int>(error);
    }
}

}  // namespace

BonjourSharingController::BonjourSharingController(DataServerHost& host, const Defaults& settings,
                                                   dnssd::Session* dnssd, quint16 firstPort)
    : host_(host), settings_(settings), dnssd_(dnssd), firstPort_(firstPort) {}

// The advertisement goes before the listener it names.
BonjourSharingController::~BonjourSharingController() {
    publication_.reset();
}

Status BonjourSharingController::Init() {
    if (!settings_.get(setting::QNDServer)) {
        host_.do_log_entry(QStringLiteral(
            "***QND SERVER DISABLED IN PREFERENCES - QND CLIENTS WILL NOT BE ABLE TO "
            "CONNECT***"));
        return Status::success();
    }
    if (listener_) return Status::success();

    auto listener = std::make_unique<QTcpServer>();
    // Clients that arrive while the main thread is busy wait in the kernel's queue
    // instead of being refused: every client polls every 2 seconds, so a short queue
    // turns a moment's delay into failed polls.
    listener->setListenBacklogSize(kListenBacklog);
    host_.consoleTrace(QStringLiteral("Trying to bind to network port"));
    const int lastPort = firstPort_ + kServerPortCount - 1;
    bool bound = false;
    for (int port = firstPort_; port <= lastPort && !bound; ++port) {
        bound = listener->listen(QHostAddress::AnyIPv4, static_cast<quint16>(port));
    }
    if (!bound) {
        host_.consoleTrace(QStringLiteral("Failed to bind to network port error %1")
                               .arg(systemErrorOf(listener->serverError())));
        const QString line = QStringLiteral(
                                 "***COULD NOT BIND TO ANY PORT IN THE RANGE %1 to %2 - QND "
                                 "CLIENTS WILL NOT WORK***")
                                 .arg(firstPort_)
                                 .arg(lastPort);
        host_.do_log_entry(line);
        return Status::ioError(line);
    }
    host_.consoleTrace(QStringLiteral("Got network port"));

    connect(listener.get(), &QTcpServer::newConnection, this,
            &BonjourSharingController::connectionReceived);
    listener_ = std::move(listener);
    if (dnssd_ && !publication_) {
        dnssd::PublishHandlers handlers;
        handlers.failed = [this](dnssd::PublishError error, const QString& detail) {
            didNotPublish(error, detail);
        };
        publication_ =
            dnssd_->publish(QString::fromLatin1(kServiceName), QString::fromLatin1(kServiceType),
                            listener_->serverPort(), std::move(handlers));
    }
    host_.do_log_entry(
        QStringLiteral("QND server is starting - running on port %1").arg(listener_->serverPort()));
    return Status::success();
}

void BonjourSharingController::weAreQuitting() {
    // Only the advertisement goes: the listener stays open until the process ends.
    publication_.reset();
}

void BonjourSharingController::didNotPublish(dnssd::PublishError error, const QString& detail) {
    if (error == dnssd::PublishError::NameCollision) {
        host_.do_log_entry(QStringLiteral(
            "***COULD NOT START WEATHER SERVER - THERE IS AN QND ALREADY RUNNING ON THIS "
            "NETWORK***"));
    } else if (error == dnssd::PublishError::NoDaemon) {
        host_.do_log_entry(QStringLiteral(
            "***COULD NOT START WEATHER SERVER - THE AVAHI DAEMON IS NOT RUNNING: QND CLIENTS "
            "CANNOT FIND THIS SERVER***"));
        host_.do_log_entry(QStringLiteral(
            "Start it with \"sudo systemctl enable --now avahi-daemon\", then restart QND."));
    } else {
        host_.do_log_entry(QStringLiteral("***COULD NOT START WEATHER SERVER - UNKNOWN ERROR***"));
        host_.do_log_entry(QStringLiteral("The DNS-SD service said: %1").arg(detail));
    }
    // A server nobody can find serves nothing until the program starts again.
    listener_.reset();
    publication_.reset();
}

void BonjourSharingController::updateCurrentWeather(WeatherReading reading) {
    QMutexLocker lock(&mutex_);
    currentData_ = reading;
}

void BonjourSharingController::updateCurrentMinMax(const MinMaxStruct& minMax) {
    QMutexLocker lock(&mutex_);
    clientMinMax_ = minMax;
}

quint16 BonjourSharingController::port() const {
    return listener_ && listener_->isListening() ? listener_->serverPort() : 0;
}

void BonjourSharingController::connectionReceived() {
    while (QTcpSocket* client = listener_->nextPendingConnection()) {
        // Whatever a client sends is read and dropped: unread bytes at the close would
        // make the kernel reset the connection, and a reset can reach the client
        // before the packet has been read.
        connect(client, &QTcpSocket::readyRead, client, [client] { client->readAll(); });
        // The client's own close ends the connection; one that never closes is let
        // go after a while.
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        QTimer::singleShot(kLingerLimit, client, [client] { client->abort(); });

        WindRunData windRun{};
        host_.getWindRunData(windRun, kWindRunOldest, kWindRunNewest);
        WeatherReading reading;
        MinMaxStruct today;
        {
            QMutexLocker lock(&mutex_);
            reading = currentData_;
            today = clientMinMax_;
        }
        const Result<QByteArray> packet = buildDataPacket(reading, windRun, today);
        if (packet.ok()) {
            client->write(packet.value);
        } else {
            host_.do_log_entry(packet.status.message());
        }
        if (client->state() != QAbstractSocket::ConnectedState) {
            // A client that left first is closed already and never says so again.
            client->deleteLater();
            continue;
        }
        // The end of the packet is the end of the stream: once every byte is with the
        // kernel, the sending side is shut, and the socket stays open for reading
        // until the client closes its side.
        const auto endPacket = [client] {
            if (client->bytesToWrite() > 0) return;
            ::shutdown(static_cast<int>(client->socketDescriptor()), SHUT_WR);
        };
        connect(client, &QTcpSocket::bytesWritten, client, endPacket);
        client->flush();
        endPacket();
    }
}

}  // namespace qnd::publish::dataserver
