#pragma once
// The station driver for a weather console reached through its network data
// logger ("Davis WeatherLink I.P."): the logger passes the console's serial
// protocol through one TCP connection (NetLoggerDriverSerialComms).
//
// Once a second the driver asks the console for a LOOP packet, decodes it into
// its raw reading (davis_weather), checks every quantity into the published
// reading (hw_weather) and keeps the gusts. A run of cycles without a good packet
// reconnects and, every ninth, resets the connection with mails to the
// administrator. The battery byte and console voltage of every packet are watched
// (NetLoggerPowerWatch). Once a day, just after midnight, it sets the console's
// clock. For the host's history requests it downloads the console's archive once
// and answers from that copy, fetching newer records when a request reaches past
// them. It exposes 63 channels whose names the user can change.
//
// Thread-safety: two threads reach the driver, as every driver. The driver thread
// runs prepareToRun() and updateData(); the main thread runs the rest (load,
// probe, connect, sleep and wake, channel questions, history requests and the
// preferences window, the last two with the driver thread paused). No lock
// guards the driver's state; the connection handle is atomic, and the transport
// keeps a connection alive for an exchange that meets sleep() closing it.

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include "drivers/NetLoggerDriver/NetLoggerDriverSerialComms.h"
#include "drivers/NetLoggerDriver/NetLoggerPowerWatch.h"
#include "drivers/NetLoggerDriver/VantageArchive.h"
#include "drivers/skeleton/StandardChannels.h"
#include "drivers/skeleton/StationDriverSkeleton.h"

namespace qnd {
class Clock;
}

class NetLoggerDriver final : public QObject, public StationDriverSkeleton {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_STATION_PLUGIN_IID)
    Q_INTERFACES(StationPlugInProtocol)

public:
    NetLoggerDriver();
    ~NetLoggerDriver() override;

    // --- StationPlugInProtocol --------------------------------------------------
    std::uint32_t driverVersion() const override { return 200; }
    QString getName() const override;
    float getUpdateRateInSeconds() const override { return 1.0f; }
    bool isIPBased() const override { return true; }
    void initWithQND(StationPlugInManagerAPI* host) override;
    bool testForStation(const QString& path) override;
    std::int32_t initialiseComms(const QString& path) override;
    void prepareToRun() override;
    void sleep() override;
    void awake() override;
    std::uint32_t getNumberOfChannels() const override;
    QString getChannelName(std::int32_t channel) const override;
    ChannelType getChannelType(std::int32_t channel) const override;
    void updateData() override;
    ChannelData getChannelData(std::int32_t channel) const override;
    bool getHistoricalFromHW(const QDateTime& wanted, HistoricalReading* where) override;
    bool getOldestHistoricalFromHW(HistoricalReading* where) override;
    void showPrefs() override;
    std::optional<QString> getForecastString() const override;
    std::optional<float> getRainStormValue() const override;
    std::optional<QDateTime> getRainStormStartDate() const override;

    // --- The LOOP packet ---------------------------------------------------------
    /// One LOOP exchange on the connection, then the decode; davis_weather's
    /// got_comms says whether a good packet came. A reply read more than
    /// kLateAnswer_s after its request is set aside and the console asked again
    /// (three asks in all).
    void get_loop(std::int32_t sockfd);
    /// Decodes the acknowledge byte followed by the 99-byte packet. A packet that
    /// fails its check changes nothing but the count of failed checks.
    void decode_data(const QByteArray& bytes);

    // --- Console settings and clock ----------------------------------------------
    /// Closes the connection and reopens it from the address setting; 1 when the
    /// reopen failed, 0 when it succeeded.
    std::int32_t resetSLABS();
    /// Reads the console's rain collector. Only a reply that checks out is used.
    void getRainCollectorUnits();
    /// Reads the archive period into archive_period (0 when unreadable).
    void readArchivePeriodInMinutes();
    /// readArchivePeriodInMinutes(), then the period (main thread, driver thread paused).
    std::int32_t getStationArchiveInterval1();
    /// Sets the console clock in the first cycle of 00:05, once a day.
    void checkForClockSet();
    /// Sets the console clock to the computer's local time; with `pause` the
    /// driver thread is paused around it (main thread).
    bool setDateTime(bool pause);
    /// The 8 data bytes of the clock command for a local time: second, minute,
    /// hour, day, month, year - 1900 and their CRC.
    static QByteArray setTimeBytes(const QDateTime& local);

    // --- Power ------------------------------------------------------------------
    void startPowerTest();
    /// The battery byte and console volts of the last good packet.
    void getStationVoltages(std::uint8_t* battery, float* volts) const;

    // --- Archive ----------------------------------------------------------------
    bool getHistoricalWeather(const QDateTime& wanted, HistoricalReading* where);
    /// Downloads the whole archive afresh (records kept only when it completes).
    bool downloadRecords(std::int32_t sockfd);
    /// Clears the console's archive log (driver thread paused by the caller).
    bool zeroArchiveThreadStopped();
    /// Sets the archive period (1, 5, 10, 15, 30, 60 or 120 minutes), then clears
    /// the log, which no longer matches it (main thread).
    bool setArchiveInterval(std::int32_t minutes);

    // --- Channel names ------------------------------------------------------------
    /// Reads the names file; without a usable one, the default names, written to it.
    void loadChannelNamesArray();
    /// The user's names, edited in place by the names sheet (main thread).
    QStringList& getChannelNamesArray() { return channel_names_; }
    /// Writes the names file; false (after a log line) when it could not be written.
    bool saveChannelNamesArray();
    QString getDefaultChannelName(std::int32_t channel) const;
    /// The localised default names of channels 0 to 58.
    QStringList defaultChannelNames() const;

    // --- For the preferences window -------------------------------------------
    using StationDriverSkeleton::startUpdateThread;
    using StationDriverSkeleton::stopUpdateThread;
    /// A text of the driver's own string table.
    static QString text(const char* key);
    /// A text of the main program's table ("OK", "Cancel").
    static QString programText(const char* key) { return mainLocalised(key); }
    /// The clock the driver and its windows run on.
    qnd::Clock& clock() const;

    // --- Seams for tests ---------------------------------------------------------
    /// The clock the driver and its windows read (nullptr: the process's clock).
    void setClock(qnd::Clock* clock) {
        StationDriverSkeleton::setClock(clock);
        clock_ = clock;
    }
    void setLinkTimings(const nlgr::LinkTimings& timings) { comms_.setTimings(timings); }
    /// Replaces the plain sleeps (tests advance a clock instead).
    void setPause(nlgr::Pause pause) { comms_.setPause(std::move(pause)); }
    nlgr::NetLoggerDriverSerialComms& transport() { return comms_; }
    std::int32_t connection() const { return DavisFileDescriptor.load(); }
    const WeatherReading& rawReading() const { return davis_weather; }
    std::int32_t rainCollectorType() const { return rain_collector_type; }
    std::int32_t archivePeriod() const { return archive_period; }
    const QList<QVariantMap>& archiveRecords() const { return sortedArray; }

protected:
    void sequentialUpdateData() override;
    void closeComms() override { sleep(); }
    void waitSeconds(double seconds) override { comms_.pause(seconds); }
    bool clearStationLog() override { return zeroArchiveThreadStopped(); }

private:
    using Channel = ChannelEntry<NetLoggerDriver>;
    /// The channels: default name, quantity and how each is read (NetLoggerChannels.cpp).
    static std::span<const Channel> channels();

    void shareWindow();
    /// Wakes the console, asks for one LOOP packet and reads the reply into a
    /// buffer of 0xFF; empty when the console did not wake or gave 2 bytes or fewer.
    /// `asked_at` and `read_at` are when the request went out and the reply was in hand.
    QByteArray askForLoop(std::int32_t sockfd, double* asked_at, double* read_at);
    void checkReadings();
    void keepGusts();
    void successPath();
    void failurePath();
    void sendResetSuccessfulMail();
    bool adviceMail(const char* body_key, const char* subject_key, const char* sent_line,
                    const char* failed_line);
    void reject(bool& flag, std::int32_t* sensor_count = nullptr);
    void logInvalidDirection();
    /// Sends a command and reads its acknowledge, up to 10 times; true once acknowledged.
    bool commandWithAck(const QByteArray& command, int reply_max);
    /// Reads the records closing after `after` (all of them when invalid) into
    /// `into`, page by page; false when the console would not give them all, or the
    /// host cancelled the download (checked between two pages).
    bool dumpArchive(std::int32_t sockfd, const QDateTime& after, QList<QVariantMap>& into);
    /// Reads one page, asking for it again after a bad CRC; empty when the console
    /// would not give it (or the download was cancelled).
    QByteArray readArchivePage(std::int32_t sockfd);
    /// sortedArray from archiveArray, in time order, with the day's running rain
    /// continuing the end of the stored history the host tells.
    void sortAndCorrect();
    /// sortAndCorrect() again when the host tells another end of the stored history
    /// than the kept records continue (a later gap, one asked for again).
    void correctForStoredEnd();

    nlgr::NetLoggerDriverSerialComms comms_;
    nlgr::NetLoggerPowerWatch power_;
    std::atomic<std::int32_t> DavisFileDescriptor{-1};
    QString myCommsPath;

    WeatherReading davis_weather;  // the raw reading of the last packet
    std::uint8_t forecast_byte = 0;
    std::atomic<std::uint8_t> transmitter_battery_status{0};
    std::atomic<float> console_battery_voltage{0.0f};
    float current_rain_storm_mm = 0.0f;
    bool has_rain_storm_start = false;
    double current_rain_storm_start_time = 0.0;  // seconds since 1 January 2001
    std::int32_t checksum_errors = 0;
    std::int32_t rain_collector_type = 0;  // 0: 0.01 inch a tip, otherwise 0.2 mm

    // The outage state machine.
    std::int32_t fail_count = 0;
    std::int32_t reset_SLABS_count = 0;
    bool sent_driver_failed_mail = false;
    bool have_sent_initial_fail_email = false;
    bool have_sent_driver_fail_email = false;
    std::int32_t wind_error_count = 0;
    std::int32_t last_hour = 0;
    std::int32_t archive_period = 0;

    // Sensor error counts of the channels, besides the skeleton's.
    std::int32_t rain_h_fails = 0;
    std::int32_t ext_hum_fails = 0;
    std::int32_t solar_fails = 0;
    std::int32_t uv_fails = 0;

    // The last accepted values under the spike rule.
    SpikeReference spike_int_temperature_;
    SpikeReference spike_ext_temperature_;
    SpikeReference spike_dewpoint_;
    SpikeReference spike_windchill_;

    // The archive, kept from the download for the whole run (history requests).
    bool have_archive_data = false;
    QList<QVariantMap> archiveArray;
    QList<QVariantMap> sortedArray;
    // The end of the stored history sortedArray's running rain continues.
    QDateTime corrected_for_date_;
    float corrected_for_rain_mm_ = 0.0f;
    vantage::ArchiveDecoder archive_decoder_;

    QStringList channel_names_;
    qnd::Clock* clock_ = nullptr;
};
