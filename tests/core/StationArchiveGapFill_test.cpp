// The station's archive as the gap fill of the station's location meets it: the
// data manager stores a reading after a gap and asks the station driver host for
// history, the host asks the network-logger driver, and the driver downloads the
// archive from the console simulator. A console that keeps corrupting one page
// must cost the sampling cycle one download, not one for every minute of the gap.

#include <gtest/gtest.h>

#include <QDateTime>
#include <memory>

#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "peers/console_sim/ConsoleSimProcess.h"
#include "store/DataManager_fixture.h"

namespace {

const QString kNetLogger = QStringLiteral("Davis WeatherLink I.P.");

/// The history of the station's location, forwarded to the host as the
/// controller forwards it.
class HostHistory final : public StationHistorySource {
public:
    explicit HostHistory(StationPlugInManager& host) : host_(host) {}

    void stopWeatherUpdateThread(bool wait) override { host_.stopUpdateThread(wait); }
    void startWeatherUpdateThread() override { host_.startUpdateThread(); }
    int getSampleTimeInMinutes() override { return 1; }
    void reset_AS_lockout() override {}
    void setUpdateMinMaxAfterHistorical() override {}
    void downloadHistoricalFromHW(double fromDate) override {
        host_.downloadHistoricalFromHW(dateOf(fromDate));
    }
    bool getHistoricalFromHW(double date, HistoricalReading& where) override {
        ++requests;
        return host_.getHistoricalFromHW(dateOf(date), &where);
    }
    void getOldestHistoricalFromHW(HistoricalReading& where) override {
        where = HistoricalReading{};
        host_.getOldestHistoricalFromHW(&where);
    }
    void closeHistoricalProgress() override {}

    int requests = 0;

private:
    static QDateTime dateOf(double seconds) {
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(seconds * 1000.0));
    }
    StationPlugInManager& host_;
};

class StationArchiveGapFill : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        // The console's clock stands at the minute of the new reading; its log
        // holds 30 records, 10 minutes apart, in 6 pages.
        ASSERT_TRUE(sim_.start(
            {QStringLiteral("--start-time"), QStringLiteral("2024-06-15T12:00:00"),
             QStringLiteral("--clock-rate"), QStringLiteral("0"), QStringLiteral("--seed"),
             QStringLiteral("7"), QStringLiteral("--archive-records"), QStringLiteral("30"),
             QStringLiteral("--archive-period"), QStringLiteral("10")}))
            << qPrintable(sim_.errorText());
        // Only now: the simulator is found beside the tests in the build tree.
        prefix_ = std::make_unique<stationhost_test::ScopedInstallPrefix>(
            stationhost_test::prefixWithBuiltDriver(QStringLiteral("NetLoggerDriver.so")));
        host_station_ = std::make_unique<StationPlugInManager>(&controller_, &mail_);
        host_station_->loadAllBundles();
        ASSERT_TRUE(host_station_->connectToStation(kNetLogger, QString(), sim_.address()));
        forward_ = std::make_unique<HostHistory>(*host_station_);
    }
    void TearDown() override {
        forward_.reset();
        host_station_.reset();
        sim_.stop();
        prefix_.reset();
        DataManagerTest::TearDown();
    }

    std::unique_ptr<QNDDataManager> stationAt(double t) {
        clock_.setNow(t);
        auto dm = std::make_unique<QNDDataManager>(0, host_, *defaults_);
        dm->setHistorySource(forward_.get());
        dm->init();
        return dm;
    }

    qnd::test::ConsoleSimProcess sim_;
    stationhost_test::FakeController controller_;
    stationhost_test::FakeMail mail_;
    std::unique_ptr<StationPlugInManager> host_station_;
    std::unique_ptr<HostHistory> forward_;

private:
    std::unique_ptr<stationhost_test::ScopedInstallPrefix> prefix_;
};

TEST_F(StationArchiveGapFill, APageThatNeverChecksOutIsDownloadedOnceAndSamplesAreStored) {
    ASSERT_TRUE(sim_.command(QStringLiteral("bad-page 1000 3")));
    const double t = at(2024, 6, 15, 12, 0, 30);
    writeMonth(0, 2024, 6, {});
    auto dm = stationAt(t - 3600.0);
    storeAt(*dm, t - 30 * 60.0, 10.0f);

    // 30 minutes later: 29 minutes to fill, and the archive fails.
    storeAt(*dm, t, 13.0f);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
    EXPECT_EQ(sim_.stat(QStringLiteral("page_naks")), 10);
    EXPECT_GT(forward_->requests, 29) << "every minute was asked for";
    const auto month = readMonth(0, 2024, 6);
    ASSERT_TRUE(month);
    const int slot = slotOf(15, 12, 0);
    EXPECT_EQ(month->samples.at(slot).validation, kGoodSample);
    EXPECT_FLOAT_EQ(month->samples.at(slot).get(SampleField::Temperature), 13.0f);
    // The minutes between are straight lines from 10 to 13 degrees: 11:45 is the
    // 15th of 29 steps.
    EXPECT_EQ(month->samples.at(slot - 15).validation, kGoodSample);
    EXPECT_NEAR(month->samples.at(slot - 15).get(SampleField::Temperature),
                10.0f + 15.0f * 3.0f / 29.0f, 0.01f);

    // The next sample is stored without another download.
    storeAt(*dm, t + 60.0, 14.0f);
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 14.0f);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);
}

}  // namespace
