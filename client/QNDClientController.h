#pragma once
// The remote client's one controller: finds the main program's data server by
// DNS-SD, asks it for one packet every 2 seconds over a fresh TCP connection (opening
// the connection is the request), reads each reply into the client's records and
// hands them to the gauge panel; and carries out what the client's windows ask
// (units, solar gauges, preferences).
//
// Connections never block the main thread: each request is an asynchronous socket
// whose reply is read to the end of its stream and then completed. A connection
// that fails completes with nothing, which is dropped as too short.
//
// Status: the panel tells apart a client still looking for a server, one whose
// server answers with replies it cannot read (another version, or no data server
// at all: the connection is made, so the server is never given up), and one that
// lost its server.
//
// Lost server: a successful connection sets a countdown of 30 ticks; each tick
// without a successful connection counts it down, and reaching 0 forgets the server,
// shows the lost-connection display and starts discovery again. The countdown only
// fires counting down from a successful connection, so a client that never reached a
// server keeps searching without showing the lost display.
//
// Thread-safety: main thread only (ticks, DNS-SD handlers and socket completions all
// arrive there).

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "client/ClientPanel.h"
#include "client/ClientWindow.h"
#include "client/PacketReader.h"
#include "platform/DnsSd.h"

class QTcpSocket;

namespace qnd {
class Clock;
class Defaults;
class Timer;
}  // namespace qnd

namespace qnd::client {

/// The service type the data server advertises.
inline constexpr char kServiceType[] = "_qndrx._tcp";
/// Seconds between requests.
inline constexpr double kPollInterval_s = 2.0;
/// Ticks without a successful connection before the server is given up.
inline constexpr int kConnectionTimeoutTicks = 30;
/// A read still pending when the countdown reaches this is abandoned (two ticks after
/// its connection was made).
inline constexpr int kAbandonReadAt = 28;
/// Requests between statistics lines.
inline constexpr int kCommsPrintRequests = 1800;
/// How much wider the window gets for the solar gauges, in points.
inline constexpr int kSolarWidening = 140;

/// What the preferences window shows.
struct ClientPrefs {
    int units = 0;
    int windUnits = 0;
    int heightUnits = 0;
    int shadows = 0;
    int blueThermometers = 0;
    int showSolar = 0;
    int tempGaugeMaxF = 0;  ///< as a whole number
    int tempGaugeMaxC = 0;
};

/// The thermometer tops as stored, whole numbers, for the fields to show.
struct ThermometerTops {
    int maxF = 0;
    int maxC = 0;
};

class QNDClientController {
public:
    using ConsoleSink = std::function<void(const QString& line)>;

    /// Registers the client's settings. Nothing runs until start().
    QNDClientController(dnssd::Session& session, ClientPanel& panel, ClientWindow& window,
                        Defaults& defaults, Clock& clock, ConsoleSink console);
    ~QNDClientController();
    QNDClientController(const QNDClientController&) = delete;
    QNDClientController& operator=(const QNDClientController&) = delete;

    /// Start-up: forgets any server, starts discovery, arms the 2-second tick (once)
    /// and widens the window when the solar gauges are on. Repeated by the network
    /// timeout.
    void start();

    /// The 2-second tick; the clock's timer calls it.
    void updateWeather();

    // Window actions.
    /// Re-seeds the panel's markers now, from the last reply, and again on the next.
    void resetMinMax();
    /// The next complete reply re-seeds the panel's markers.
    void requestResetMinMax();
    void changeShowSolar(bool show);
    void setWideWindow();
    void clearWideWindow();
    /// The solar check box: stores it, then shows or hides the solar gauges.
    void setShowSolarGauges(bool show);
    /// The unit pop-ups' selected indexes.
    void setUnits(int units, int windUnits, int heightUnits);
    /// Stores the check boxes and the thermometer tops (as whole numbers, which it
    /// returns for the fields), re-seeds and redraws.
    ThermometerTops setMiscPrefs(bool shadows, bool blueThermometers, double maxF, double maxC);
    /// Brings the gauges window to the front and draws it again.
    void showCC();
    /// Notes that the preferences window is open; returns what it shows.
    ClientPrefs showPrefs();

    // State, for the windows and tests.
    bool serverKnown() const { return serverKnown_; }
    QHostAddress serverAddress() const { return serverAddress_; }
    quint16 serverPort() const { return serverPort_; }
    bool readInProgress() const { return readInProgress_; }
    /// The last reply from the server could not be read.
    bool repliesUnreadable() const { return repliesUnreadable_; }
    int timeout() const { return timeout_; }
    int packetsTxd() const { return packetsTxd_; }
    int packetsRxd() const { return records_.packets_rxd; }
    bool showSolar() const { return showSolar_; }
    bool wideWindow() const { return wideWindowSet_; }
    const ClientRecords& records() const { return records_; }
    /// The services found, in order of arrival.
    const QList<dnssd::ServiceId>& services() const { return services_; }
    /// The service whose address is being resolved, if any.
    std::optional<dnssd::ServiceId> serviceBeingResolved() const;

private:
    void registerWithServer();
    void resolveFirstService();
    void stopResolve();
    void serviceFound(const dnssd::ServiceId& service);
    void serviceRemoved(const dnssd::ServiceId& service);
    void addressesResolved(const QList<dnssd::ServiceAddress>& addresses);
    void sendRequest();
    /// Stops listening to the outstanding request and closes its connection.
    void abandonRequest();
    void requestEnded(bool streamEnded);
    void readAllTheData(const QByteArray& bytes);
    /// Counts one tick without a successful connection; true when the server was
    /// given up (the countdown reached 0).
    bool countDown();
    void setRepliesUnreadable(bool unreadable);
    void say(const QString& line) const;

    dnssd::Session& session_;
    ClientPanel& panel_;
    ClientWindow& window_;
    Defaults& defaults_;
    Clock& clock_;
    ConsoleSink console_;

    std::unique_ptr<dnssd::Browse> browser_;
    QList<dnssd::ServiceId> services_;
    std::unique_ptr<dnssd::Resolve> resolve_;
    std::optional<dnssd::ServiceId> serviceBeingResolved_;
    // The current resolve's handlers hold this weakly: a stopped resolve (destroyed
    // only from the event loop) finds it expired and is ignored.
    std::shared_ptr<int> resolveToken_;

    bool serverKnown_ = false;
    QHostAddress serverAddress_;
    quint16 serverPort_ = 0;

    bool readInProgress_ = false;
    bool repliesUnreadable_ = false;
    int timeout_ = 0;
    int packetsTxd_ = 0;
    // The outstanding request: its socket, the reply so far, and whether its
    // connection was made.
    QTcpSocket* socket_ = nullptr;
    QByteArray reply_;
    bool requestConnected_ = false;
    // The last request ended without a reply (its connection refused, or reset or
    // closed before a byte came): the next tick counts it down.
    bool lastRequestFailed_ = false;
    /// The countdown as it stood before the current request's connection was made.
    int timeoutBeforeConnect_ = 0;

    ClientRecords records_;
    bool showSolar_ = false;
    bool wideWindowSet_ = false;
    std::shared_ptr<Timer> timer_;
};

}  // namespace qnd::client
