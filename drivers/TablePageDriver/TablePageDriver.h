#pragma once
// The station driver for a web station that publishes its current readings as a
// table page over HTTP.
//
// Every cycle it reads the page (up to 6 tries), decodes seven values into its raw
// reading (davis_weather), checks each into the published reading (hw_weather)
// against fixed windows and the spike rule, keeps the gusts, integrates the wind
// direction and derives a rain rate from rises of the station's yearly rain
// total. It keeps no station history, sets no clock and has no serial link.
//
// Thread-safety: the driver thread runs prepareToRun() and updateData(); the main
// thread the rest. testForStation() uses only the comms object's own state and
// may run beside the driver thread. No lock guards the driver's state.

#include <QString>
#include <cstdint>
#include <memory>
#include <span>

#include "drivers/TablePageDriver/TablePageDriverSerialComms.h"
#include "drivers/skeleton/StandardChannels.h"
#include "drivers/skeleton/StationDriverSkeleton.h"

class TablePageDriver : public StationDriverSkeleton {
public:
    TablePageDriver();
    /// With a page fetcher of the caller's (tests).
    explicit TablePageDriver(std::unique_ptr<tablepage::PageFetcher> fetcher);
    ~TablePageDriver() override;

    // --- StationPlugInProtocol --------------------------------------------------
    std::uint32_t driverVersion() const override { return 110; }
    QString getName() const override;
    float getUpdateRateInSeconds() const override { return 3.0f; }
    bool isIPBased() const override { return true; }
    void initWithQND(StationPlugInManagerAPI* host) override;
    bool testForStation(const QString& path) override;
    std::int32_t initialiseComms(const QString& path) override;
    void prepareToRun() override;
    void sleep() override {}
    void awake() override {}
    std::uint32_t getNumberOfChannels() const override;
    QString getChannelName(std::int32_t channel) const override;
    ChannelType getChannelType(std::int32_t channel) const override;
    /// sequentialUpdateData(), the integrator over the raw reading's direction (when
    /// the page gave one), rainTick().
    void updateData() override;
    ChannelData getChannelData(std::int32_t channel) const override;
    bool getHistoricalFromHW(const QDateTime&, HistoricalReading*) override { return false; }
    bool getOldestHistoricalFromHW(HistoricalReading*) override { return false; }
    std::int32_t downloadHistoricalFromHW() { return 0; }
    void showPrefs() override;

    // --- The cycle's pieces -----------------------------------------------------
    /// Up to 6 reads of the page; the first that arrives in time is decoded (one read
    /// more than kLateAnswer_s after it was asked for is set aside). When none does,
    /// the raw reading's got_comms is cleared and nothing else changes.
    void get_loop_monitor();
    /// The rain rate from rises of the published yearly total.
    void rainTick();

    // --- For the preferences window and tests -----------------------------------
    /// A text of the driver's own string table.
    static QString text(const char* key);
    QString stationURL() const { return stationURL_; }
    const WeatherReading& rawReading() const { return davis_weather; }
    const WeatherReading& publishedReading() const { return hw_weather; }
    TablePageDriverSerialComms& comms() { return *mySerialDriver; }

protected:
    void sequentialUpdateData() override;
    void closeComms() override {}

private:
    using Channel = ChannelEntry<TablePageDriver>;
    /// The channels: name, quantity and how each is read (TablePageChannels.cpp).
    static std::span<const Channel> channels();

    void clearPublishedFlags();
    void checkAndPublish();
    void keepGusts();
    void countSensorError(std::int32_t* fail_counter);
    void logInvalidDirection();
    void logFetchFailure(const qnd::Status& status);

    std::unique_ptr<TablePageDriverSerialComms> mySerialDriver;
    QString stationURL_;
    WeatherReading davis_weather;  // the decoded page

    // The rain rate.
    bool first_rain = true;
    float old_total_rain = 0.0f;  // mm: the yearly total at the last rise
    bool have_first_rain_click = false;
    double last_rain_click_time = 0.0;  // seconds since 1970
    double discharge_time = 0.0;        // seconds since 1970: when the rate next decays

    std::int32_t wind_error_count = 0;
    std::int32_t checksum_errors = 0;  // nothing checks a page; stays 0
    QString last_fetch_failure_;       // logged once until a page arrives again

    // The last published values under the spike rule.
    SpikeReference spike_temperature_;
    SpikeReference spike_dewpoint_;
    SpikeReference spike_windchill_;
};
