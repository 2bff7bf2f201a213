#pragma once
// The main program's host for station drivers. It loads every driver plug-in
// once at start-up (and never unloads one), makes one of them the active driver
// by name, opens its comms, runs it on the station driver thread, turns its
// channels into the program's WeatherReading and each sample's SampleReading,
// detects stale data, and forwards history downloads, sleep and wake, the
// driver's preferences and its optional extras. It is also the host every
// driver is given and calls back (StationPlugInManagerAPI).
//
// Exported channels: the active driver's channels in its own order, followed by
// two the host calculates, cloud base (500) and heat index (501). A driver may
// have at most 98 channels, so the exported numbering runs 0 to 99 at most.
//
// One driver, one thread at a time: the driver thread holds the driver lock
// around each update, and every other call that could touch the station
// (history, sleep and wake, probe and connect, the optional extras) holds it
// too, so it waits for the update in progress rather than running beside it.
//
// History: the gap fill of the station's location reads the archive on the
// driver thread (readHistoryAside), as a job between two updates, so the
// download of a console's whole archive holds up neither the main thread nor the
// store; a waiting pause (a driver's own station commands from its preferences)
// waits for that job as for an update. The job is the store's catch-up
// (ArchiveCatchUp), run through this host's own history forwarders: the host
// hands it the driver's report of an archive it could not read, and tells the
// driver to stop its download when the catch-up is cancelled or the host goes.
// The host's destructor stops the driver thread and waits for it, however long
// the driver's call in progress takes.
//
// Lock order: the store's monitor comes before the driver lock, never after it.
// A driver that asks the store for today's rain from inside one of its calls (a
// channel read under the driver lock) is answered with the value the host took
// from the store before it took the lock; one that asks for the end of the
// stored history during a history job is answered as the store stood when the
// job was handed over. Nothing waits for the store's monitor while holding the
// driver lock.
// Channel values are read on the driver thread at each refresh into a table
// that any thread reads under the host's lock (the driver directly only until
// the first refresh). The host's reading is read and written under that lock as
// well, and copies are handed out whole.
//
// Stale data: a driver whose last good sample is more than 600 s old is stale.
// The change (fresh to stale and back) is announced when a refresh detects it,
// in the log and by a mail to the administrator address: samples stop while the
// data are stale, so waiting for one to announce it would never announce it.
//
// Thread-safety: loading, choosing, connecting and starting run on the main
// thread. getImmediateWeather() runs on the station driver thread. The exported
// channel operations, getCommsFlag() and the StationPlugInManagerAPI services
// may be called from any thread; logging, the critical alert and the progress
// panel are handed to the main thread. getLatestWeather(), readHistoryAside()
// and the sleep, wake and preferences forwarders belong to the main thread; the
// history forwarders run on the thread of the history job (or the main thread).

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/readings/StationReadings.h"
#include "core/runtime/MainThreadHandOff.h"
#include "core/stationhost/StationDriverLock.h"
#include "drivers/api/ChannelData.h"
#include "drivers/api/ChannelType.h"
#include "drivers/api/HistoricalReading.h"
#include "drivers/api/StationPlugInManagerAPI.h"
#include "drivers/api/StationPlugInProtocol.h"
#include "drivers/api/WeatherReading.h"
#include "store/ArchiveAnswers.h"
#include "store/DataTypeCode.h"

class ArchiveCatchUp;
class MailService;
class QPluginLoader;
class StationHostController;
class WeatherStationThreadObject;

namespace qnd {
class Clock;
class WorkerThread;
}  // namespace qnd

class StationPlugInManager final : public StationPlugInManagerAPI {
public:
    /// Data older than this many seconds are stale.
    static constexpr double kStaleAfter_s = 600.0;
    /// The size of the channel table: the driver's channels and the two calculated.
    static constexpr int kChannelTableSize = 100;
    /// A waiting pause polls the driver thread this often...
    static constexpr std::chrono::milliseconds kStopPollInterval{500};
    /// ...and gives up after this many polls (8 s).
    static constexpr int kStopPolls = 16;

    /// Keeps the controller and the mail service (neither owned; either may be
    /// null in tests). Loads nothing yet: see loadAllBundles().
    StationPlugInManager(StationHostController* controller, MailService* mail);
    /// Stops the driver thread (the program's host is never destroyed; tests' are).
    ~StationPlugInManager() override;
    /// Tells a download under way to stop and joins the driver thread, however long
    /// its call in progress takes. The owner calls it while the thread can still
    /// reach this host through it, before letting the host go. Main thread; a
    /// second call does nothing.
    void stopThread();
    StationPlugInManager(const StationPlugInManager&) = delete;
    StationPlugInManager& operator=(const StationPlugInManager&) = delete;

    /// The clock of the staleness test; null (the default) is the process's clock.
    void setClock(qnd::Clock* clock);
    /// How long a waiting pause waits between its polls (tests shorten it).
    void setStopPollInterval(std::chrono::milliseconds interval);

    // ---- Loading and choosing the driver (main thread) ----

    /// Loads every driver plug-in of the station plug-in folder, in name order.
    /// A driver built for a newer interface than this host's is refused.
    void loadAllBundles();
    QStringList getNamesOfDrivers() const;
    /// The named driver's isIPBased(); false when no driver has that name.
    bool isStationIPBased(const QString& name) const;
    /// Makes the named driver active and probes for its station there.
    bool testForStation(const QString& name, const QString& commsPath);
    /// Makes the named driver active and opens its comms: with the IP address when
    /// the driver is network based, else with the serial path. True on success.
    bool connectToStation(const QString& name, const QString& commsPath, const QString& ipAddress);
    /// Makes the named driver active and builds the channel table from it; false
    /// (after a log line) when no driver has that name or it has too many channels.
    bool activateDriver(const QString& name);
    /// activateDriver(), then starts the driver thread (once per host). The path
    /// is not used.
    bool startThread(const QString& name, const QString& comms_path);

    // ---- Readings ----

    /// Station driver thread: refreshes the host's reading from the driver and,
    /// while the data are fresh, copies it into `place` (stale: `place` keeps
    /// what it held). Announces a change between fresh and stale.
    void getImmediateWeather(WeatherReading& place);
    /// Main thread: the sample built from the host's reading as it stands.
    SampleReading getLatestWeather();
    /// The host's reading as it stands (a copy).
    WeatherReading currentReading() const;
    /// True while the driver's data are fresh.
    bool getCommsFlag() const;
    /// True while the driver's data are stale.
    bool isDataStale() const;

    // ---- Exported channels (any thread) ----

    int getNumberOfChannels() const;
    /// 500 and 501 for the last two; 0 (no type) outside the exported range.
    std::int32_t getChannelType(int index) const;
    QString getChannelName(int index) const;
    /// The value in base units; 0.0 for a calculated channel without its inputs
    /// and for an index outside the exported range.
    float getCurrentChannelData(int index) const;
    /// The same converted to the user's units (`code` names the quantity).
    float getCurrentChannelDataConverted(int index, DataTypeCode code) const;
    /// A driver channel's status; for the calculated channels, whether their
    /// inputs are valid; false outside the exported range.
    bool getCurrentChannelStatus(int index) const;
    int getCurrentChannelSensorErrorCount(int index) const;
    /// The first driver channel of that type, or -1.
    int findChannelOfType(std::int32_t type) const;
    /// The status of the first driver channel of that type; false when none.
    bool channelExists(std::int32_t type) const;

    // ---- Forwarders to the active driver ----

    QString getStationAbbreviatedName() const;
    void doSleep();
    void doAwake();
    float getAndResetHighestRainRate();
    void showHardwarePrefs();
    /// The driver's forecast, or "N/A".
    QString getForecastString();
    /// The driver's rain-storm amount in the user's rain unit, or 0.0.
    float getConvertedRainStormValue();
    /// The driver's rain-storm start, or an invalid date.
    QDateTime geRainStormStartDate();

    // ---- History ----

    /// Main thread: runs the catch-up (its history requests through the forwarders
    /// below) on the driver thread as a job between two updates, then hands `then`
    /// to the main thread, after whatever the driver handed over meanwhile (its
    /// progress panel). Without a driver thread both run at once, here; with one
    /// that has stopped, the catch-up is cancelled. While it runs, the driver is told
    /// the end of the stored history the catch-up carries.
    void readHistoryAside(const std::shared_ptr<ArchiveCatchUp>& catchUp,
                          std::function<void()> then);
    /// Clears the caller's record, then has the driver fill it for that date.
    bool getHistoricalFromHW(const QDateTime& date, HistoricalReading* where);
    bool getOldestHistoricalFromHW(HistoricalReading* where);
    /// Asks the driver for that date into a scratch record so that it fetches its
    /// archive; always false.
    bool downloadHistoricalFromHW(const QDateTime& date);

    // ---- Current conditions ----

    /// The scripting text while recent, else the conditions plug-in's, else the
    /// weather formulas' words for these values.
    QString getCurrentConditionsString(float rain_mm_per_hour, float humidity_percent,
                                       float temperature_C, float solar_WM2);
    /// The conditions plug-in's text; empty without the plug-in.
    QString getCurrentConditions();

    // ---- The driver thread's side ----

    /// Driver thread: one driver update, under the driver lock, unless updates
    /// were stopped meanwhile.
    void runDriverUpdate();
    /// Driver thread: the driver's prepareToRun(), under the driver lock.
    void prepareDriverToRun();
    /// The driver thread object, once started (owned by its thread).
    WeatherStationThreadObject* driverThread() const { return myHWWXThread.load(); }
    /// The nesting count of pauses.
    int stopCount() const;
    /// Threads waiting for the driver now (a call waiting for an update to end).
    int callersWaitingForDriver() const { return driverLock_.waiting(); }

    // ---- StationPlugInManagerAPI ----

    void logString(const QString& text) override;
    bool sendAdminEmail(const QString& body, const QString& subject) override;
    void showHistoricalProgress(double total) override;
    void updateHistoricalProgress(double done) override;
    void closeHistoricalProgress() override;
    QDateTime getLastKnownGoodDataDate() override;
    float getLastKnownRawRainInMM() override;
    float calcWindChillInC(float temperature_C, float windspeed_kmh) override;
    float calcDewpointInC(float humidity_percent, float temperature_in_C) override;
    float GetAngularDiff(float current_deg, float wanted_deg) override;
    QNDDataManagerAPI* get_QNDdatamanager() override;
    /// Pauses the driver thread (nested). With wait, waits for a cycle or history
    /// job in progress to end, also when the thread is paused already: up to 16
    /// polls 0.5 s apart, then gives up (false) with the pause still counted. A
    /// caller that holds the driver (a driver calling back from inside one of its
    /// own calls) or runs on the driver thread has nothing to wait for.
    bool stopUpdateThread(bool wait) override;
    void startUpdateThread() override;
    void performCriticalAlertWithQuit(const QString& title, const QString& message) override;
    /// True while the catch-up being read is cancelled, or the driver thread is asked
    /// to stop.
    bool isHistoryDownloadCancelled() override;
    /// Handed to the catch-up being read.
    void historyUnreadUntil(double retry_at) override;

private:
    /// The station location's data manager as the drivers reach it: under the
    /// driver lock it answers today's rain as the host last took it (before it
    /// took the lock); elsewhere it reads the store.
    class DriverDataView final : public QNDDataManagerAPI {
    public:
        explicit DriverDataView(StationPlugInManager& host) : host_(host) {}
        /// Takes today's rain from the store, when a driver uses it (or it was
        /// never taken). Never called under the driver lock.
        void refresh();
        float getDailyRain() override;
        std::int32_t get_units(std::int32_t code) override;

    private:
        QNDDataManagerAPI* store() const;

        StationPlugInManager& host_;
        std::atomic<float> daily_rain_{0.0f};
        std::atomic<bool> taken_{false};
        std::atomic<bool> asked_{false};
    };

    struct ChannelTable {
        int number_of_channels = 0;
        int number_of_exported_channels = 0;
        std::array<std::int32_t, kChannelTableSize> channel_identifiers{};
    };

    StationPlugInProtocol* findDriver(const QString& name) const;
    StationPlugInProtocol* active() const { return activeDriver.load(); }
    void setActive(StationPlugInProtocol* driver) { activeDriver.store(driver); }
    double now() const;
    /// A driver channel's data: from the last refresh, or from the driver itself
    /// before the first one.
    ChannelData driverChannel(int index) const;
    float cloudBaseOf(const WeatherReading& w) const;
    float heatIndexOf(const WeatherReading& w) const;
    /// Logs and mails a change between fresh and stale data.
    void announceStaleChange(bool stale);
    void storeDailyRainFromStore(WeatherReading& w);

    /// The station's archive as a catch-up reads it: this host's history forwarders.
    class HostArchive final : public StationArchive {
    public:
        explicit HostArchive(StationPlugInManager& host) : host_(host) {}
        void downloadHistoricalFromHW(double fromDate) override;
        bool getHistoricalFromHW(double date, HistoricalReading& where) override;

    private:
        StationPlugInManager& host_;
    };
    /// Runs a catch-up here, as the one being read while it runs.
    void runHistory(const std::shared_ptr<ArchiveCatchUp>& catchUp);
    /// The catch-up being read on this thread, if any.
    std::shared_ptr<ArchiveCatchUp> historyHere() const;

    StationHostController* myController;
    MailService* mail_;
    std::atomic<qnd::Clock*> clock_{nullptr};
    MainThreadHandOff mainThread_;

    // Loaded once, main thread; read-only afterwards.
    std::vector<std::unique_ptr<QPluginLoader>> loaders_;
    QList<StationPlugInProtocol*> driverInstances;
    QStringList driverNames;
    std::atomic<StationPlugInProtocol*> activeDriver{nullptr};

    // The driver thread, started on the main thread; the object is read by the
    // driver thread and by whoever pauses it.
    std::unique_ptr<qnd::WorkerThread> thread_;
    std::atomic<WeatherStationThreadObject*> myHWWXThread{nullptr};
    mutable StationDriverLock driverLock_;
    mutable DriverDataView driverData_{*this};
    HostArchive archive_{*this};

    // The catch-up being read (on the driver thread, or here without one), guarded by
    // historyMutex_.
    mutable QMutex historyMutex_;
    std::shared_ptr<ArchiveCatchUp> history_;

    // Guarded by stateMutex_.
    mutable QMutex stateMutex_;
    ChannelTable table_;
    std::array<ChannelData, kMaxDriverChannels> channelData_{};
    bool haveChannelData_ = false;
    WeatherReading hw_weather;
    bool data_stale = false;
    bool old_data_stale = false;
    bool have_daily_rain = false;

    // Guarded by pauseMutex_.
    mutable QMutex pauseMutex_;
    int stop_count = 0;
    std::chrono::milliseconds stopPollInterval_{kStopPollInterval};

    // Main thread only.
    SampleReading return_weather;
};
