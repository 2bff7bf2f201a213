#pragma once
// The interface of a station driver plug-in, as the station driver host drives it.
//
// A driver is a Qt plug-in: a shared library in lib/qnd2/StationPlugins/ whose
// root object (a QObject) implements this interface and declares
//     Q_PLUGIN_METADATA(IID QND_STATION_PLUGIN_IID)
//     Q_INTERFACES(StationPlugInProtocol)
// The host loads every driver once, at start-up, whether or not it is used, and
// never unloads one: the driver object and its library live until the process
// ends, so a driver may hand out pointers into itself and need not tidy up on
// unload. Only one driver, the active one, is run.
//
// Versions: interfaceVersion() is the first virtual function and keeps that place
// in every version of this interface, so the host can ask any driver, whatever it
// was built against. A driver answers the kStationPlugInInterfaceVersion it was
// compiled with; the host refuses a driver whose version is newer than its own.
//
// The order of the host's calls, on which a driver may rely:
//  1. load (main thread): initWithQND(), getName(), interfaceVersion();
//  2. station set-up (main thread): isIPBased(), testForStation();
//  3. connect (main thread): initialiseComms() with the station's address when
//     isIPBased(), else its serial device path;
//  4. start (main thread, only when connected): getUpdateRateInSeconds(),
//     getNumberOfChannels(), getChannelType() for every channel from 0;
//  5. the driver thread: prepareToRun() once, then for ever (unless paused)
//     updateData(), getTimeOfLastUpdate() and getChannelData() for every channel;
//  6. at any time, main thread: getChannelName(), getChannelType(),
//     getChannelData(); once per sample getAndResetHighestRainRate();
//  7. sleep() / awake() on the main thread, never beside an update: the host
//     waits for the update in progress to end;
//  8. showPrefs() on the main thread, beside the running driver thread;
//  9. history requests on the driver thread while its updates are paused (a gap
//     fill's requests, between two updates, however long its download takes),
//     never beside an update. A download asks the host between its pages or
//     records whether it is cancelled (the program quits), and tells the host
//     when it could not read the archive (interface version 2 on);
// 10. the optional operations, whose empty answer means "not implemented".
//
// Thread-safety: two threads reach a driver, the driver thread (prepareToRun,
// updateData, the reading refresh and the history requests) and the main thread
// (everything else). The host never runs prepareToRun, updateData, the reading
// refresh, the probe, the connect, sleep, awake, the history requests or the
// optional operations beside one another: each waits for the one in progress. getChannelData() must
// be a plain copy of fields the driver thread writes (the host reads it on the driver thread, and
// from other threads only before the first refresh, never beside an update); getChannelType() and
// getChannelName() are constant answers, asked from any thread; getAndResetHighestRainRate() is
// asked from the main thread beside the driver thread, so the peak must be kept atomically.
// showPrefs() and the driver's own windows run beside the driver thread and pause it themselves
// (StationPlugInManagerAPI::stopUpdateThread) around their station commands.

#include <QDateTime>
#include <QString>
#include <QtPlugin>
#include <cstdint>
#include <optional>

#include "drivers/api/ChannelData.h"
#include "drivers/api/ChannelType.h"
#include "drivers/api/HistoricalReading.h"
#include "drivers/api/StationPlugInManagerAPI.h"

class QObject;

/// The interface version this header describes. 2 added the host's
/// isHistoryDownloadCancelled() and historyUnreadUntil(), which a driver of version 1
/// never calls.
inline constexpr std::uint32_t kStationPlugInInterfaceVersion = 2;

/// The most channels a driver may declare: the host's table of 100 also holds
/// its two calculated channels.
inline constexpr std::uint32_t kMaxDriverChannels = 98;

#define QND_STATION_PLUGIN_IID "com.quillmoor.qnd.StationPlugInProtocol"

class StationPlugInProtocol {
public:
    /// Must stay the first virtual function (see Versions above).
    virtual std::uint32_t interfaceVersion() const = 0;
    virtual ~StationPlugInProtocol() = default;

    /// The driver's own version number.
    virtual std::uint32_t driverVersion() const = 0;
    /// The display name; also the key the host lists and finds the driver by
    /// (the setting stationDriverName1), so it differs between drivers.
    virtual QString getName() const = 0;
    /// The pause between two driver cycles.
    virtual float getUpdateRateInSeconds() const = 0;
    /// True when the station is reached over the network: the comms operations
    /// then get the station's address, otherwise a serial device path.
    virtual bool isIPBased() const = 0;

    /// Called once, right after loading: keep the host (not owned), log the
    /// initialising line through it, create what the driver works with.
    virtual void initWithQND(StationPlugInManagerAPI* host) = 0;
    /// Probes whether a station of this family answers there, opening and
    /// closing what it needs by itself.
    virtual bool testForStation(const QString& path) = 0;
    /// Opens the comms for running: 0 or more on success (a serial driver's file
    /// descriptor), negative on failure.
    virtual std::int32_t initialiseComms(const QString& path) = 0;
    /// Once, on the driver thread, before the first updateData().
    virtual void prepareToRun() = 0;
    /// The computer is going to sleep: close the port or connection.
    virtual void sleep() = 0;
    /// The computer woke: reopen the port or connection.
    virtual void awake() = 0;

    /// At most kMaxDriverChannels.
    virtual std::uint32_t getNumberOfChannels() const = 0;
    /// The channel's localised name; empty for a channel the driver does not have.
    virtual QString getChannelName(std::int32_t channel) const = 0;
    /// The channel's fixed quantity; OutOfRange (after a log line) for a channel
    /// the driver does not have.
    virtual ChannelType getChannelType(std::int32_t channel) const = 0;
    /// One cycle: talk to the station, decode, check, keep gusts and averages,
    /// count errors.
    virtual void updateData() = 0;
    /// The latest decoded value of a channel; for a channel the driver does not
    /// have, a log line and {kNoChannelValue, 0, 0}.
    virtual ChannelData getChannelData(std::int32_t channel) const = 0;

    virtual float getConsoleBatteryVoltage() const = 0;
    virtual float getPSUVoltage() const = 0;
    virtual std::int32_t getNumberOfTxBatteries() const = 0;
    virtual QString getBatteryName(std::int32_t battery) const = 0;
    /// The highest rain rate (mm/h) since the previous call; then 0 again.
    virtual float getAndResetHighestRainRate() = 0;
    /// No driver has one: nullptr.
    virtual QObject* configurationWindowController() = 0;
    /// Seconds since 1970 (UTC) of the last good reading; 0 while there was none.
    virtual double getTimeOfLastUpdate() const = 0;

    /// Fills the record with the logger's archive record for the wanted time;
    /// false when there is none. Driver thread, its updates paused.
    virtual bool getHistoricalFromHW(const QDateTime& wanted, HistoricalReading* where) = 0;
    /// Fills the record with the oldest record the logger holds; false when none.
    virtual bool getOldestHistoricalFromHW(HistoricalReading* where) = 0;
    /// Opens the driver's own preferences window (main thread).
    virtual void showPrefs() = 0;

    /// Optional operations: no value means the driver does not offer them, and
    /// the host uses "N/A", 0 and no date instead.
    virtual std::optional<QString> getForecastString() const { return std::nullopt; }
    virtual std::optional<float> getRainStormValue() const { return std::nullopt; }
    virtual std::optional<QDateTime> getRainStormStartDate() const { return std::nullopt; }
};

Q_DECLARE_INTERFACE(StationPlugInProtocol, QND_STATION_PLUGIN_IID)
