#pragma once
// What the station set-up window shows and decides, without its widgets: the
// loaded drivers, the serial ports the system lists, the port path (chosen from
// that list or typed: pseudo-terminals and stable by-id links are not listed),
// the address of a network station, the probe behind Test and what OK stores.
//
// A network-based driver is probed at its address and never needs a serial port;
// a serial driver is probed at the port path. An empty path or address fails the
// probe without contacting anything.
//
// The stored set-up is three settings: stationDriverName1, stationCommsPort1 and
// stationIPAddress1. A port or an address makes it complete (see
// checkStationCommsSetup()); forgetStationCommsSetup() undoes both, so that the
// next start opens the window again.
//
// Thread-safety: a QObject of the main thread; the probe runs the driver's test
// on the calling thread.

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class StationPlugInManager;

namespace qnd {
class Defaults;
}

class CommsSetupModel final : public QObject {
    Q_OBJECT
public:
    /// Lists the serial device paths present now.
    using PortLister = std::function<QStringList()>;

    /// `settings` null: the program's shared settings. `ports` empty: the system's list.
    explicit CommsSetupModel(StationPlugInManager& host, qnd::Defaults* settings = nullptr,
                             PortLister ports = {}, QObject* parent = nullptr);
    ~CommsSetupModel() override;

    /// The serial ports the system knows of, by device path.
    static QStringList systemSerialPorts();

    /// True when the stored set-up names a serial port or a network address: the
    /// start-up then connects and goes on without the window.
    static bool checkStationCommsSetup(const qnd::Defaults& settings);
    /// Empties the stored port and address, so that checkStationCommsSetup() says
    /// no and the next start opens the window (the driver's name stays).
    static void forgetStationCommsSetup(qnd::Defaults& settings);

    /// Fills the driver and port lists and the address from the settings, selects the
    /// first driver and the first port, then handleStationChange(). False when no
    /// driver was loaded.
    bool setupComms();
    /// Follows the selected driver: the address is used for a network-based one,
    /// the port for the others. Clears the result. False when no driver was loaded.
    bool handleStationChange();

    const QStringList& driverNames() const { return drivers_; }
    const QStringList& ports() const { return ports_; }
    bool hasDrivers() const { return !drivers_.isEmpty(); }

    /// A negative or out-of-range index counts as the first driver.
    void selectDriver(int index) { selected_ = index; }
    /// The selected driver's name; empty when no driver was loaded.
    QString driverName() const;
    bool isNetworkDriver() const { return networkDriver_; }
    bool addressEnabled() const { return networkDriver_; }
    bool portEnabled() const { return !networkDriver_; }

    void setPortPath(const QString& path) { portPath_ = path; }
    QString portPath() const { return portPath_; }
    void setAddress(const QString& address) { address_ = address; }
    QString address() const { return address_; }

    QString resultText() const { return resultText_; }

    /// Probes for the selected driver's station at the address or the port; the
    /// tested driver stays the host's active driver.
    bool testConnection();
    /// testConnection() and its result text; a failure forgets the stored set-up.
    bool test();
    /// Stores the choice, probes, clears the result text; true when the station answered.
    bool done();

Q_SIGNALS:
    /// The result text changed; the window shows it at once.
    void resultTextChanged(const QString& text);

private:
    qnd::Defaults& settings() const;
    void setResultText(const QString& text);

    StationPlugInManager& host_;
    qnd::Defaults* settings_;
    PortLister lister_;
    QStringList drivers_;
    QStringList ports_;
    int selected_ = 0;
    bool networkDriver_ = false;
    QString portPath_;
    QString address_;
    QString resultText_;
};
