#pragma once
// A station driver for tests: a real plug-in on the driver skeleton whose
// station is a script (TestDriverControl). It lets the host be driven end to end
// without hardware: channels, values, failures of connect and probe, and the
// readings that go through the skeleton's checks, gusts and comms reset.
//
// Thread-safety: the script and the call record are guarded by mutex_; the
// skeleton's state belongs to the driver thread, as in every driver.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QWaitCondition>
#include <atomic>

#include "drivers/skeleton/StationDriverSkeleton.h"
#include "tests/drivers/TestDriver/TestDriverControl.h"

class TestDriver final : public QObject, public StationDriverSkeleton, public TestDriverControl {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QND_STATION_PLUGIN_IID)
    Q_INTERFACES(StationPlugInProtocol TestDriverControl)

public:
    TestDriver();

    // StationPlugInProtocol
    std::uint32_t driverVersion() const override { return 100; }
    QString getName() const override;
    float getUpdateRateInSeconds() const override;
    bool isIPBased() const override;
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
    std::uint32_t interfaceVersion() const override;

    // TestDriverControl
    void resetScript() override;
    void setName(const QString& name) override;
    void setIPBased(bool ip_based) override;
    void setUpdateRate(float seconds) override;
    void setChannels(const QList<ChannelType>& types, const QStringList& names) override;
    void setReportedChannelCount(int count) override;
    void setChannelData(int channel, ChannelData data) override;
    void clearChannelData(int channel) override;
    void setReading(ChannelType quantity, float raw) override;
    void clearReading(ChannelType quantity) override;
    void clearReadings() override;
    void setConnectFails(bool fails) override;
    void setTestFails(bool fails) override;
    void addHistoricalRecord(const QDateTime& time, const HistoricalReading& record) override;
    void useClock(qnd::Clock* clock) override;
    QStringList calls() const override;
    void clearCalls() override;
    void setInterfaceVersion(std::uint32_t version) override;
    void holdUpdates(bool hold) override;
    bool isHoldingUpdate() const override;
    void holdArchive(bool hold) override;
    bool isHoldingArchive() const override;
    QDateTime storedEndTold() const override;
    void setPauseDuringUpdate(bool pause) override;
    int overlappingCalls() const override;

protected:
    void sequentialUpdateData() override;
    void closeComms() override;
    void waitSeconds(double seconds) override;

private:
    /// Counts a station call for as long as it lives, noting any overlap.
    class StationCall {
    public:
        explicit StationCall(TestDriver& driver);
        ~StationCall();
        StationCall(const StationCall&) = delete;
        StationCall& operator=(const StationCall&) = delete;

    private:
        TestDriver& driver_;
    };

    void record(const QString& call);
    void waitWhileHeld();
    /// Waits while the archive is held; false when the host cancelled the download.
    bool waitWhileArchiveHeld();
    ChannelData readingChannel(ChannelType type) const;
    void checkOne(ChannelType type, float raw, bool& speed_read, bool& speed_accepted);

    mutable QMutex mutex_;
    // The script, guarded by mutex_.
    QString name_;
    bool ip_based_ = false;
    float update_rate_s_ = 1.0f;
    QList<ChannelType> types_;
    QStringList names_;
    int reported_count_ = -1;
    QMap<int, ChannelData> fixed_;
    QMap<ChannelType, float> readings_;
    bool connect_fails_ = false;
    bool test_fails_ = false;
    QList<QPair<QDateTime, HistoricalReading>> archive_;
    QDateTime stored_end_told_;
    QStringList calls_;
    bool port_open_ = false;  // opened by the host's thread, closed by sleep or a reset
    QString port_path_;
    std::uint32_t interface_version_ = 0;
    bool pause_during_update_ = false;

    // The update hold, guarded by hold_mutex_.
    mutable QMutex hold_mutex_;
    QWaitCondition hold_released_;
    bool hold_ = false;
    bool holding_ = false;
    bool archive_hold_ = false;
    bool archive_holding_ = false;

    std::atomic<int> calls_in_progress_{0};
    std::atomic<int> overlaps_{0};

    // Driver-thread state: the last accepted values under the spike rule.
    SpikeReference spike_ext_temperature_;
    SpikeReference spike_int_temperature_;
    SpikeReference spike_dewpoint_;
    SpikeReference spike_windchill_;
};
