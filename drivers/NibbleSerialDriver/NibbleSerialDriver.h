#pragma once
// The station driver of the serial nibble-memory stations: it finds the station
// on its serial port, reads one live quantity per cycle in a fixed sequence of 17
// states, judges each reading and publishes 26 channels, downloads the station's
// archive ring once for the host's history requests, and changes the logger's
// archive period and clears its log for the preferences window.
//
// The work is spread over three files: NibbleSerialDriver.cpp (the plug-in's
// operations, the port, the cycle and the channels), NibbleSerialReaders.cpp (the
// station reads with retries and the live readers) and NibbleSerialHistory.cpp
// (the logger: archive download, history answers, period and log).
//
// Thread-safety: the cycle runs on the driver thread; history, settings, sleep and
// wake come on the main thread. The port (WS2300Port) is the one thing both
// threads use at once, and it serialises every exchange, so sleep() and awake()
// never close or read a descriptor the other thread is using. History and settings
// run while the driver thread is paused. getChannelData() copies published fields
// without a lock, as every driver does.

#include <QDateTime>
#include <QList>
#include <QVariantMap>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "drivers/NibbleSerialDriver/NibbleStationSettings.h"
#include "drivers/NibbleSerialDriver/WS2300MemoryMap.h"
#include "drivers/NibbleSerialDriver/WS2300Port.h"
#include "drivers/NibbleSerialDriver/serialDriver.h"
#include "drivers/skeleton/StandardChannels.h"
#include "drivers/skeleton/StationDriverSkeleton.h"

class NibbleSerialDriver : public StationDriverSkeleton, public NibbleStationSettings {
public:
    static constexpr std::int32_t kChannelCount = 26;
    /// The states of the reading sequence, 0 to kLastState.
    static constexpr int kLastState = 16;

    NibbleSerialDriver();
    ~NibbleSerialDriver() override;

    // --- StationPlugInProtocol ----------------------------------------------------------

    std::uint32_t driverVersion() const override { return 110; }
    QString getName() const override;
    float getUpdateRateInSeconds() const override { return 1.0f; }
    bool isIPBased() const override { return false; }
    void initWithQND(StationPlugInManagerAPI* host) override;
    bool testForStation(const QString& path) override;
    std::int32_t initialiseComms(const QString& path) override;
    void prepareToRun() override;
    void sleep() override;
    void awake() override;
    std::uint32_t getNumberOfChannels() const override { return kChannelCount; }
    QString getChannelName(std::int32_t channel) const override;
    ChannelType getChannelType(std::int32_t channel) const override;
    ChannelData getChannelData(std::int32_t channel) const override;
    bool getHistoricalFromHW(const QDateTime& wanted, HistoricalReading* where) override;
    bool getOldestHistoricalFromHW(HistoricalReading* where) override;
    void showPrefs() override;

    // --- NibbleStationSettings (the preferences window) ---------------------------------

    bool pauseDriverThread() override;
    void resumeDriverThread() override;
    int getStationArchiveInterval1() override;
    bool setArchiveInterval(int minutes) override;
    QString localisedText(const char* key) const override;
    QString mainText(const char* key) const override;

    // --- Set-up -------------------------------------------------------------------------

    /// Time-outs, tries and pauses of every station conversation. Set before use.
    void setTiming(const WS2300Timing& timing);
    /// Replaces the system's serial port list the station is searched in.
    void setPortLister(serialDriver::PortLister lister);

    /// The descriptor of the station's port; -1 when it is closed.
    int portDescriptor() const { return port_.descriptor(); }
    /// The state the next cycle reads.
    int sequentialState() const { return sequential_state; }
    /// Reads that failed their checksum since the driver was created.
    std::int32_t checksumErrors() const { return checksum_errors.load(); }

    // --- The station's memory, with retries (NibbleSerialReaders.cpp) -------------------

    /// `number` bytes at `address`: up to the timing's read attempts, each a presence
    /// handshake and a read; the count, or -1 after the last failed attempt. A read
    /// that took more than kLateAnswer_s (the program was stopped in it) counts as
    /// a failed attempt.
    int NibbleSerialDriver_read(int address, int number, std::uint8_t* readdata);
    /// `number` nibbles at `address` with the write form `base`: the count, or -1.
    int NibbleSerialDriver_write(int address, int number, int base, const std::uint8_t* nibbles);

    // The live readers: the value in base units, or a reader marker.
    double temperature_indoor();
    double temperature_outdoor();
    double windchill();
    double dewpoint();
    double rel_pressure();
    double rain_1h();
    double rain_24h();
    double rain_total();
    int humidity_indoor();
    int humidity_outdoor();
    /// The speed in km/h (the ratio is not used); the direction into `winddir`.
    double wind_current(double conversion_ratio, double* winddir);

    // --- The logger (NibbleSerialHistory.cpp) -------------------------------------------

    /// The archive information: the index r, or -1 when the read failed.
    int getArchiveInfo(ws2300::ArchiveInfo* info);
    /// Archive record `index`: (index + 1) mod 175, or -1 when the read failed.
    int getArchiveRecord(int index, ws2300::ArchiveRecord* record);
    /// The station's pressure correction, mb; -10000.0 when the read failed.
    double pressure_correction();
    /// Reads the archive period from the station; kept as it was when that fails.
    void readArchivePeriodInMinutes();
    /// The archive period as last read from the station or set, minutes.
    int archivePeriod() const { return archive_period.load(); }
    /// Downloads the whole archive ring into the list the history answers come from.
    bool downloadHistoricalWeather();
    bool getHistoricalWeather(const QDateTime& wanted, HistoricalReading* where);
    /// Not offered by this station: false.
    bool downloadHistoricalFromHW(const QDateTime& wanted);
    /// Clears the station's archive log (one try).
    bool zeroArchiveThreadStopped();

protected:
    void sequentialUpdateData() override;
    /// When the read being settled was in hand.
    double answerReadAt() const override;
    /// Every quantity read before the pause loses its flag until its state comes round.
    void readingsHeldTooLong(double idle_s) override;
    void closeComms() override;
    void waitSeconds(double seconds) override;
    bool clearStationLog() override;

private:
    using Channel = ChannelEntry<NibbleSerialDriver>;
    /// The channels: name, quantity and how each is read.
    static std::span<const Channel> channels();

    // The cycle's readings (NibbleSerialDriver.cpp).
    void readTemperature(double raw, float& field, bool& flag, std::int32_t* fail_counter,
                         SpikeReference& spike);
    void readWindChill();
    void readDewPoint();
    void readWind();
    void readPressure();
    void readRainRate();
    void readRain24h();
    void readRainTotal();
    void readOutsideHumidity();
    void readInsideHumidity();

    // Readers' helpers (NibbleSerialReaders.cpp).
    double readTemperatureAt(int address);
    int readHumidityAt(int address);
    /// The rain digits at `address`, or the marker `refused` when outside 0..limit;
    /// divided by the rain multiplier.
    double readRainAt(int address, double limit, double refused);
    static double rainMultiplier();
    void pause(double seconds) const { pauseFor(timing_, seconds); }

    // History helpers (NibbleSerialHistory.cpp).
    bool readArchiveRecordWithAttempts(int index, ws2300::ArchiveRecord* record);
    void replaceImpossibleValues(ws2300::ArchiveRecord& record) const;
    /// The archive information, read again a few times: the index r, or -1.
    int readArchiveInfoWithAttempts(ws2300::ArchiveInfo* info);
    /// The records to read for the header's `count`: no more than the ring holds.
    int recordsInRing(int count);
    /// The pressure correction, read again a few times; below -9000 when every read failed.
    double readPressureCorrectionWithAttempts();
    /// Whether the station answers the reads that must succeed before the ring is read.
    bool awaitArchiveReady(int latestSlot);
    /// Reads the `n` records that end at slot `latestSlot` into archiveArray.
    bool readArchiveRing(int latestSlot, int n, const QDateTime& latest, int period,
                         double correction);
    /// Reads a record again while its rain count jumps implausibly from `previousCount`;
    /// sets the count and the rain rate, or answers false when the download must stop.
    bool settleRainCount(int index, double correction, ws2300::ArchiveRecord& record,
                         std::optional<int>& previousCount, double& rainRate);
    void appendArchiveEntry(const ws2300::ArchiveRecord& record, const QDateTime& t,
                            double rainRate, int rainCount);
    /// The downloaded records become the list the history answers come from, their
    /// rain continuing the end of the stored history the host tells.
    void keepArchive(const QDateTime& latest, int period);
    /// keepArchive() again when the host tells another end of the stored history than
    /// the kept list continues (a later gap, one asked for again).
    void keepForStoredEnd();
    bool isStale(const QDateTime& wanted) const;

    std::unique_ptr<serialDriver> serial_;  // created by initWithQND
    serialDriver::PortLister lister_;
    WS2300Timing timing_;
    WS2300Port port_;  // WS2300FileDescriptor: shared by both threads, serialised inside

    std::atomic<std::int32_t> checksum_errors{0};
    // When the last good read was in hand; 0 at the start of each cycle. Written by
    // whichever thread read, taken by the driver thread's stamp right after its read.
    std::atomic<double> answer_read_at_{0.0};
    int sequential_state = 0;  // driver thread
    SpikeReference spike_int_temperature_;
    SpikeReference spike_ext_temperature_;
    SpikeReference spike_windchill_;
    SpikeReference spike_dewpoint_;

    // The logger; the history requests and the preferences (the driver thread's
    // updates paused), archive_period also read and written by prepareToRun.
    std::atomic<int> archive_period{0};
    bool have_archive_data = false;
    QList<QVariantMap> archiveArray;
    QList<QVariantMap> sortedArray;
    QDateTime archive_latest_;         // the station's newest record, as its download found it
    int archive_download_period_ = 0;  // minutes between the downloaded records
    QDateTime kept_for_date_;          // the end of the stored history sortedArray continues
    float kept_for_rain_mm_ = 0.0f;
};
