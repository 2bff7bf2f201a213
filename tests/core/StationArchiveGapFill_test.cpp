// The station's archive as the gap fill of the station's location meets it: the
// data manager stores a reading after a gap and asks the station driver host for
// history, the host asks the network-logger driver, and the driver downloads the
// archive from the console simulator. A console that keeps corrupting one page
// must cost the sampling cycle one download, not one for every minute of the gap.
// And the WS-2300's archive rain across midnight, through its driver and the
// station simulator: each day gets the rain the station counted in it.

#include <gtest/gtest.h>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <memory>

#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "peers/SerialStationSimProcess.h"
#include "peers/console_sim/ConsoleSimProcess.h"
#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"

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
        // Only now: the simulator is found beside the tests in the build tree. A
        // driver of its own for each case: the one the process otherwise keeps would
        // answer from the archive an earlier case downloaded, or hold off its fetch
        // after an earlier case's failed one.
        prefix_ = std::make_unique<stationhost_test::ScopedInstallPrefix>(
            stationhost_test::prefixWithFreshBuiltDriver(QStringLiteral("NetLoggerDriver.so")));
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

// The console's log begins inside the gap: the minutes before it are straight lines
// from the old reading toward the log's first record, of the gap, and the minute before
// the gap, which the log cannot answer, is no far end.
TEST_F(StationArchiveGapFill, MinutesBeforeTheLogBeginsAreDrawnTowardItsFirstRecordOfTheGap) {
    // The log holds 13:10 to 14:00.
    ASSERT_TRUE(sim_.command(QStringLiteral("advance 7200")));
    ASSERT_TRUE(sim_.command(QStringLiteral("set archive_records 6")));
    const double old = at(2024, 6, 15, 12, 40, 30);
    const double fresh = at(2024, 6, 15, 13, 40, 30);
    const int m = 59;  // 12:41 to 13:39
    writeMonth(0, 2024, 6, {});
    auto dm = stationAt(old - 600.0);
    storeAt(*dm, old, 10.0f);
    storeAt(*dm, fresh, 13.0f);
    EXPECT_EQ(sim_.stat(QStringLiteral("dumps")), 1);

    const auto month = readMonth(0, 2024, 6);
    ASSERT_TRUE(month);
    const auto temperatureAt = [&month](int j) {
        const DMSample s = month->samples.at(slotOf(15, 12, 40) + j);
        EXPECT_EQ(s.validation, kGoodSample) << "minute " << j;
        return s.temperature_C;
    };
    // The log's first record, as stored in its own minute.
    const float farEnd = temperatureAt(30);
    for (int j = 1; j < 30; ++j) {
        const float drawn = temperatureAt(j);
        EXPECT_NEAR(drawn, 10.0f + static_cast<float>(j) * (farEnd - 10.0f) / m, 0.01f)
            << "minute " << j;
        EXPECT_GE(drawn, std::min(10.0f, farEnd) - 0.01f) << "minute " << j;
        EXPECT_LE(drawn, std::max(10.0f, farEnd) + 0.01f) << "minute " << j;
    }
}

class NibbleArchiveRain : public dmtest::DataManagerTest {
protected:
    static constexpr double kTip_mm = 0.518;
    using Sim = qnd::test::SerialStationSimProcess;

    static Sim::ArchiveRecord withCount(int count) {
        Sim::ArchiveRecord r;
        r.rain_count = count;
        return r;
    }
    float hourRain(int year, int month, int day, int hour) {
        const QByteArray text =
            qnd::test::readFile(DataPaths::hourlyStatsPath(monthFile(0, year, month)));
        const auto stats = hourlystats::parse(std::string_view(text.constData(), text.size()));
        EXPECT_TRUE(stats);
        return stats ? stats->hours[day - 1][hour][kHourRain].max : -1.0f;
    }
    float monthRainAt(double t) {
        const storecal::LocalFields f = storecal::localFields(t);
        const auto data = readMonth(0, f.year, f.month);
        EXPECT_TRUE(data);
        return data ? data->samples.record(storecal::slotOfInstant(t))
                          .extras.get(ExtraField::MonthlyRain)
                    : -1.0f;
    }
};

TEST_F(NibbleArchiveRain, EachDayOfAGapAcrossMidnightGetsTheRainTheStationCountedInIt) {
    Sim sim;
    ASSERT_TRUE(sim.start()) << sim.lastError().toStdString();
    // Half-hourly records 22:30 to 00:30 (the ring's first slot only opens it), the
    // logger's tip count on a base of its own: 4 tips by 23:00, 6 by 23:30, 2 in the
    // period that closes the year at 00:00, 8 in the new year by 00:30.
    const int counts[] = {500, 100, 104, 110, 112, 120};
    for (int slot = 0; slot < 6; ++slot) {
        ASSERT_TRUE(sim.setArchiveRecord(slot, withCount(counts[slot])))
            << sim.lastError().toStdString();
    }
    ASSERT_TRUE(sim.setArchiveInfo({.period_min = 30,
                                    .next_min = 30,
                                    .latest = QDateTime(QDate(2025, 1, 1), QTime(1, 0)),
                                    .next_slot = 6,
                                    .count = 6}))
        << sim.lastError().toStdString();

    // A driver of its own: the archive a driver kept from an earlier station is
    // the one it answers from for the rest of its life.
    stationhost_test::ScopedInstallPrefix prefix(
        stationhost_test::prefixWithFreshBuiltDriver(QStringLiteral("NibbleSerialDriver.so")));
    stationhost_test::FakeController controller;
    stationhost_test::FakeMail mail;
    auto station = std::make_unique<StationPlugInManager>(&controller, &mail);
    station->loadAllBundles();
    ASSERT_TRUE(station->connectToStation(QStringLiteral("La Crosse NibbleSerialDriver"),
                                          sim.devicePath(), QString()));
    HostHistory history(*station);

    const double before = at(2024, 12, 31, 22, 25, 30);
    const double after = at(2025, 1, 1, 0, 45, 30);
    writeMonth(0, 2024, 12, {});
    clock_.setNow(before - 600.0);
    auto dm = std::make_unique<QNDDataManager>(0, host_, *defaults_);
    dm->setHistorySource(&history);
    dm->init();
    // What the controller tells a driver reading its archive.
    controller.last_good_date = [&] {
        const double t = dm->getDateFromIndex(dm->getLastKnownHistoricalSampleIndex());
        return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000.0));
    };
    controller.last_raw_rain_mm = [&] { return dm->getLastKnownRawRainInMM(); };

    // The station's live counter: 123.45 mm before the outage, 20 tips more after it.
    ReadingToStore reading = DataManagerTest::reading(10.0f);
    reading.total_rain_in_mm = 123.45f;
    storeAt(*dm, before, reading);
    reading.total_rain_in_mm = static_cast<float>(123.45 + 20 * kTip_mm);
    storeAt(*dm, after, reading);

    // No counter from the logger's own base reached the store: every filled minute
    // lies between the two live readings. The gap is too long for a straight line, so
    // the minutes before the logger's first record stay empty.
    QStringList outside;
    for (double t = before + 60.0; t < after; t += 60.0) {
        const storecal::LocalFields f = storecal::localFields(t);
        const auto data = readMonth(0, f.year, f.month);
        ASSERT_TRUE(data);
        const DMSample s = data->samples.at(storecal::slotOfInstant(t));
        const bool archived = t >= at(2024, 12, 31, 22, 30);
        ASSERT_EQ(s.validation == kGoodSample, archived) << f.hour << ":" << f.minute;
        if (!archived) continue;
        if (s.total_rain_in_mm < 123.45f - 1e-3f ||
            s.total_rain_in_mm > 123.45f + 20 * kTip_mm + 1e-3f) {
            outside << QStringLiteral("%1:%2 %3").arg(f.hour).arg(f.minute).arg(s.total_rain_in_mm);
        }
    }
    EXPECT_TRUE(outside.isEmpty()) << outside.join(QStringLiteral(", ")).toStdString();
    EXPECT_NEAR(hourRain(2024, 12, 31, 22), 4 * kTip_mm, 0.01);
    EXPECT_NEAR(hourRain(2024, 12, 31, 23), (6 + 2) * kTip_mm, 0.01);
    EXPECT_NEAR(hourRain(2025, 1, 1, 0), 8 * kTip_mm, 0.01);
    EXPECT_NEAR(monthRainAt(at(2024, 12, 31, 23, 59)), 12 * kTip_mm, 0.01);
    EXPECT_NEAR(monthRainAt(at(2025, 1, 1, 0, 44)), 8 * kTip_mm, 0.01);

    station.reset();
}

}  // namespace
