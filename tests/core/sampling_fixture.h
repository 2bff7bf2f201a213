#pragma once
// The sampling cycle end to end: the test station driver behind a real station
// driver host, a scripted decoder tool behind a real decoder lookup, real data
// managers writing month files in the scratch home, the clock service on a manual
// clock, the time zone pinned, and a controller's side that records what the cycle
// announces and on which thread.

#include <gtest/gtest.h>

#include <QMutex>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/decoder_fixture.h"
#include "core/log/LogInterfaces.h"
#include "core/log/LogManager.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/sampling/SamplingCycle.h"
#include "core/sampling/SamplingCycleHost.h"
#include "core/stationhost_fixture.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "platform/Defaults.h"
#include "store/DataManagerHost.h"
#include "store/QNDDataManager.h"
#include "support/RecordingStoreHost.h"

namespace sampling_test {

/// Log entries as written, without their stamps.
class EntrySink final : public LogSink {
public:
    QStringList entries;
    void append(const QString& text) override;
    qsizetype length() const override { return 0; }
    void removeFront(qsizetype) override {}
    void scrollToEnd() override {}
    void redrawNow() override {}
    void markDirty() override {}

private:
    bool stampNext_ = true;
};

/// The controller's side of the cycle, recording each announcement as an event
/// ("redraw:0", "record:1", "spinner:2:on" ...) and whether any came off the main
/// thread.
class RecordingSamplingHost final : public SamplingCycleHost {
public:
    struct Mail {
        QString subject, content, address;
    };

    std::array<QNDDataManager*, 3> managers{};
    StationPlugInManager* station = nullptr;
    bool have_station = true;
    ToolManagerDataLookup* lookup = nullptr;
    TimeBaseManager* timebase = nullptr;
    LogManager* logManager = nullptr;
    bool mailResult = true;

    QStringList events() const;
    int count(const QString& event) const { return events().count(event); }
    std::vector<Mail> mails() const;
    bool touchedOffMainThread() const;

    QNDDataManager* dataManager(int location) override;
    StationPlugInManager* stationHost() override { return station; }
    bool haveStation() override { return have_station; }
    ToolManagerDataLookup& decoderLookup() override { return *lookup; }
    TimeBaseManager& timeBase() override { return *timebase; }
    LogManager& log() override { return *logManager; }
    bool sendEmail(const QString& subject, const QString& content, const QString& address) override;
    void set_current_conditions_str(int location, const QString& text) override;
    QString get_current_str(int location) override;
    QString getUnitsString(DataTypeCode code) override;
    QString getDirectionAsCompassMoreEnglish(float degrees, int units) override;
    /// What the manual question's answer runs; the test answers it (main thread).
    std::function<void()> readManualAnswered;
    void checkReadManual(std::function<void()> answered) override {
        note(QStringLiteral("readManual"));
        readManualAnswered = std::move(answered);
    }
    void checkLocationSet() override { note(QStringLiteral("locationSet")); }
    void setStatusBarText(const QString& text) override { note(QStringLiteral("status:") + text); }
    void setLookupProgress(int location, bool running) override;
    void force_redraw(bool all) override { note(QStringLiteral("redraw:%1").arg(all ? 1 : 0)); }
    void getWebVideoFrame() override { note(QStringLiteral("webcam")); }
    void checkForNewRecord(float temperature, float dewpoint, float windchill, float pressure,
                           float windspeed, float precipitation, int location) override;
    void updateStatistics(int location) override { note(QStringLiteral("stats:%1").arg(location)); }
    void speak_weather(int location) override { note(QStringLiteral("speak:%1").arg(location)); }
    void updateDataServerMinMax() override { note(QStringLiteral("minmax")); }
    void enableDataViewer() override { note(QStringLiteral("viewer")); }
    void weatherSync() override { note(QStringLiteral("sync")); }
    void check_email_test() override { note(QStringLiteral("mailcheck")); }

private:
    void note(const QString& event);

    mutable QMutex mutex_;
    QStringList events_;
    std::vector<Mail> mails_;
    std::array<QString, 3> conditions_;
    bool offMainThread_ = false;
};

/// The clock service's client: the sampling timers reach the cycle.
class CycleClient final : public decoder_test::CountingTimeBaseClient {
public:
    SamplingCycle* cycle = nullptr;
    void update_weather() override {
        if (cycle) cycle->update_weather();
    }
    void weather_is_ready() override {
        if (cycle) cycle->weather_is_ready();
    }
};

/// One station reading, channel by channel; `missing` channels answer as invalid.
struct StationValues {
    float temperature = 18.5f;
    float dewpoint = 10.25f;
    float pressure = 1013.5f;
    float rain_rate = 0.5f;
    float rain_total = 120.5f;
    float windspeed = 14.0f;
    float average_windspeed = 12.0f;
    float winddirection = 230.0f;
    float average_winddirection = 225.0f;
    float humidity = 60.0f;
    float inside_temperature = 21.0f;
    float inside_humidity = 45.0f;
    float gust_15mins = 20.5f;
    std::vector<ChannelType> missing = {};
};

class SamplingCycleTest : public stationhost_test::StationHostTest {
protected:
    void SetUp() override;
    void TearDown() override;

    /// Local wall-clock time of the test day (15 June 2024, Europe/Berlin).
    static double at(int hour, int minute, double second = 0.0);
    /// The month slot of a time of the test day.
    static int slotAt(int hour, int minute) { return 14 * 1440 + hour * 60 + minute; }

    /// The station answers these values from now on; a driver update stamps its
    /// time and the host's reading is refreshed, as the driver thread would.
    void stationReads(const StationValues& values);
    /// The host's reading refreshed from the driver's answers as they stand.
    void refreshStation();
    /// The clock runs on to `t`, the station answering these values, which the driver
    /// read a second before `t`: a driver with a working link reads the station every
    /// second or so, so its reading is a moment old whenever a sample is taken.
    void stationReadsUntil(double t, const StationValues& values = {});

    /// A scripted decoder tool "Scripted decoder" that prints the file named by its
    /// address; `reply` is written to a file and that file becomes the address of
    /// the location's decoder `decoder` (0-2).
    void decoderReplies(int location, int decoder, const QString& reply);
    /// Waits for a running decoder tool to end, then lets the 0.1 s hand-back fire.
    bool finishDecoderFetch();

    /// The data line of a slot in a location's June 2024 month file (empty if none).
    static QString monthLine(int location, int slot);
    /// The stored minute of a slot, read back from the month file.
    static std::optional<DMSample> storedMinute(int location, int slot);
    /// Writes a good minute into a location's June 2024 month file before set-up.
    static void writeEarlierMinute(int location, int slot, float temperature, float rainTotal);
    /// Makes the data managers (after the month files the test wants are written);
    /// the station's location reaches the station's archive through `stationHistory`
    /// when one is set.
    void startDataManagers();

    int entryCount(const QString& text) const { return sink.entries.count(text); }
    /// Log entries of a sample waiting for a newer station reading.
    int waitLines() const {
        return static_cast<int>(
            sink.entries.filter(QStringLiteral("Waiting for a new reading from the station"))
                .size());
    }
    bool logged(const QString& text) const { return sink.entries.contains(text); }

    std::unique_ptr<clocklog_test::ScopedTimeZone> zone_;
    std::unique_ptr<clocklog_test::ScopedSetting> sampleTime_;
    std::unique_ptr<qnd::Defaults> settings;
    qnd::test::RecordingStoreHost storeHost;
    std::array<std::unique_ptr<QNDDataManager>, 3> dms;
    EntrySink sink;
    std::unique_ptr<LogManager> log;
    CycleClient client;
    std::unique_ptr<TimeBaseManager> timeBase;
    std::unique_ptr<QNDToolManager> tools;
    std::unique_ptr<ToolManagerDataLookup> lookup;
    RecordingSamplingHost samplingHost;
    std::unique_ptr<SamplingCycle> cycle;
    /// The first sampling tick: 10:00:30.
    double firstTick = 0.0;
    StationHistorySource* stationHistory = nullptr;
};

}  // namespace sampling_test
