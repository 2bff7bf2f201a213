#pragma once
// The data server: listens on the first free TCP port of five (49250 to 49254) on
// every IPv4 address, advertises itself by DNS-SD as "Quillmoor Weather Data Server"
// of type "_qndrx._tcp" on that port, and answers each connection with one packet
// (DataPacket.h), built from the latest station reading, the last 24 hours of wind
// run and today's extremes, then shuts its sending side; the end of the stream is
// the end of the packet. What a client sends is read and dropped, and the socket
// closes when the client closes its side (or after a few seconds), so that no client
// is ever reset. Nothing else is kept per client; a packet too long to send is logged
// and the client gets a bare close.
//
// When the advertisement fails (the name is taken on the network: another station
// program already serves it; or the DNS-SD daemon cannot be reached), the failure is
// logged and the listener closed: the server serves nothing more until the program
// starts again. At quit the advertisement is withdrawn and the listener left open.
//
// Readings and extremes may arrive before Init(): they only fill the copies. With
// the QNDServer setting off, Init() logs so and nothing listens; the setting is read
// there only, so a change takes effect at the next start of the program.
//
// Thread-safety: Init(), weAreQuitting() and the connections run on the thread that
// calls Init() (the main thread); updateCurrentWeather() comes from the station
// driver thread and updateCurrentMinMax() from the main thread. The copies are
// replaced and read whole under one mutex, so a packet never mixes two readings.

#include <QMutex>
#include <QObject>
#include <QtGlobal>
#include <memory>

#include "core/sampling/RealTimeSinks.h"
#include "drivers/api/WeatherReading.h"
#include "platform/DnsSd.h"
#include "platform/Status.h"
#include "store/MinMaxStruct.h"

class QTcpServer;

namespace qnd {
class Defaults;
}

namespace qnd::publish::dataserver {

class DataServerHost;

/// The first of the five ports the server tries in turn.
inline constexpr quint16 kFirstServerPort = 49250;
inline constexpr int kServerPortCount = 5;
/// What the server advertises itself as; the clients browse for the type.
inline constexpr char kServiceName[] = "Quillmoor Weather Data Server";
inline constexpr char kServiceType[] = "_qndrx._tcp";

class BonjourSharingController final : public QObject, public LiveDataServer {
public:
    /// The server advertises itself through `dnssd`, which must outlive it; without
    /// one it listens unadvertised. `firstPort` is for tests, which must not take the
    /// program's own ports.
    BonjourSharingController(DataServerHost& host, const Defaults& settings,
                             dnssd::Session* dnssd = nullptr, quint16 firstPort = kFirstServerPort);
    ~BonjourSharingController() override;

    /// Starts listening and advertising, once. Succeeds when the server listens or the
    /// setting keeps it off; fails, with the line it logged, when no port of the five
    /// could be taken. A failed advertisement comes later, from the event loop.
    Status Init();
    /// Stops advertising the server; the listener still answers until the process ends.
    void weAreQuitting();

    void updateCurrentWeather(WeatherReading reading) override;
    /// Today's extremes of the first location in metric units.
    void updateCurrentMinMax(const MinMaxStruct& minMax);

    /// The port listened on; 0 when nothing listens.
    quint16 port() const;
    /// Whether the advertisement stands, or is still being made.
    bool advertising() const { return publication_ != nullptr; }

private:
    void connectionReceived();
    void didNotPublish(dnssd::PublishError error, const QString& detail);

    DataServerHost& host_;
    const Defaults& settings_;
    dnssd::Session* const dnssd_;
    const quint16 firstPort_;
    std::unique_ptr<QTcpServer> listener_;
    std::unique_ptr<dnssd::Publication> publication_;

    mutable QMutex mutex_;  // guards the two copies below
    WeatherReading currentData_{};
    MinMaxStruct clientMinMax_{};
};

}  // namespace qnd::publish::dataserver
