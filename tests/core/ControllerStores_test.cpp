// The controller's hold on the locations' data: the data managers and hourly
// statistics made at start-up, a sample taken from the test station and stored
// through them into the month file, the statistics text travelling to its window
// and back, statistics made afresh while a caller still holds the old ones, the
// quit saving the station's data, the time-zone guard's alert that holds nobody
// up, and a damaged month file met at start-up.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTextBrowser>
#include <atomic>
#include <memory>
#include <thread>

#include "core/controller/GraphAxis.h"
#include "core/controller_fixture.h"
#include "core/sampling/SamplingCycle.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "store/DataPaths.h"
#include "store/QNDDataManager.h"
#include "store/ReadingToStore.h"
#include "store/StatsManagerThread.h"
#include "store/windows/StatsWindow.h"
#include "support/TestSupport.h"

using namespace controller_test;

namespace {

/// The station location's month file of the fixture's start (March 2024).
QString stationMonthFile() {
    return DataPaths::dataFolder() + QStringLiteral("/Location1/2024/3_QND_Data.qn2");
}

/// The data line of a minute of 5 March 2024 in the station's month file; empty if none.
QString stationLine(int hour, int minute) {
    const QString tField = QStringLiteral(" t:05%1%2 ")
                               .arg(hour, 2, 10, QLatin1Char('0'))
                               .arg(minute, 2, 10, QLatin1Char('0'));
    QString found;
    const QString text = QString::fromUtf8(qnd::test::readFile(stationMonthFile()));
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.contains(tField)) found = line;
    }
    return found;
}

/// A reading of 7.25 degrees stored in the month held in memory only, not written.
void holdInMemory(QNDDataManager& station) {
    ReadingToStore reading;
    reading.temperature = 7.25f;
    reading.dewpoint = 3.5f;
    reading.pressure = 1002.0f;
    reading.save_data = false;
    station.insert_reading(reading);
}

class StoresTest : public ControllerTest {
protected:
    StoresTest() {
        // Each test starts without data; the internet locations stay out of the
        // cycle so that a sample needs no decoder tool.
        QDir(DataPaths::dataFolder()).removeRecursively();
        setting("Location2InUse", "NO");
        setting("Location3InUse", "NO");
        setting("docsVersion", "9");
        setting("locationSet", "YES");
    }
};

TEST_F(StoresTest, StartUpMakesEachLocationsDataAndStatistics) {
    setting("Location3InUse", "YES");
    startUp();
    for (int location = 0; location < 3; ++location) {
        EXPECT_NE(controller().get_QNDdatamanager(location), nullptr) << location;
        EXPECT_NE(controller().getStatsManagerThread(location), nullptr) << location;
    }
    for (int outside : {-1, 3}) {
        EXPECT_EQ(controller().get_QNDdatamanager(outside), nullptr) << outside;
        EXPECT_EQ(controller().getStatsManagerThread(outside), nullptr) << outside;
    }
    EXPECT_NE(controller().getStatsManager(), nullptr);
    // Locations in use have their current month; the one out of use has nothing.
    const QString data = DataPaths::dataFolder();
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Location1/2024/3_QND_Data.qn2")));
    EXPECT_TRUE(QFile::exists(data + QStringLiteral("/Location3/2024/3_QND_Data.qn2")));
    EXPECT_FALSE(QFile::exists(data + QStringLiteral("/Location2/2024/3_QND_Data.qn2")));
}

TEST_F(StoresTest, AxisQueriesRoundTheStationsExtremesInTheStationsUnits) {
    setting("pressureUnitsMenu", "1");
    setting("precipitationUnitsMenu", "1");
    startUp();
    // Inches of mercury in whole units, rain in inches from the fixed steps.
    GraphAxis::Axis a = controller().get_sensible_min_max(30.12f, 29.61f, DataType::Pressure);
    EXPECT_EQ(a.min, 29.0f);
    EXPECT_EQ(a.max, 31.0f);
    a = controller().get_sensible_min_max(0.35f, 0.0f, DataType::RainTotal);
    EXPECT_EQ(a.min, 0.0f);
    EXPECT_EQ(a.max, 0.5f);
    EXPECT_TRUE(a.drawsLine);

    // Nothing stored in the period: the "not drawn" pair, in use or not.
    controller().get_QNDdatamanager(0)->initMinMaxOverPeriodInHours(24.0f, 0, false, false);
    for (const char* inUse : {"YES", "NO"}) {
        SCOPED_TRACE(inUse);
        setting("Location1InUse", inUse);
        const float max = controller().get_max_item_converted_for_hw(DataType::Temperature);
        const float min = controller().get_min_item_converted_for_hw(DataType::Temperature);
        EXPECT_EQ(max, AxisRange::kNoMax);
        EXPECT_EQ(min, AxisRange::kNoMin);
        EXPECT_FALSE(GraphAxis::drawsLine(min, max));
    }
}

TEST_F(StoresTest, StatisticsMadeAfreshLeaveTheOldOnesToWhoeverHoldsThem) {
    startUp();
    const std::shared_ptr<StatsManagerThread> held = controller().getStatsManagerThread(1);
    ASSERT_NE(held, nullptr);
    controller().reinitStats(1);
    const std::shared_ptr<StatsManagerThread> fresh = controller().getStatsManagerThread(1);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, held);
    EXPECT_EQ(held->location(), 1);  // still usable by the caller that holds it
    EXPECT_EQ(fresh->location(), 1);

    // Out of range changes nothing.
    const std::shared_ptr<StatsManagerThread> before = controller().getStatsManagerThread(0);
    controller().reinitStats(3);
    controller().reinitStats(-1);
    EXPECT_EQ(controller().getStatsManagerThread(0), before);
}

TEST_F(StoresTest, TheStatisticsTextIsBuiltOnItsThreadAndShownInItsWindow) {
    ASSERT_TRUE(bootToRunning());
    ASSERT_TRUE(waitForEntry(QStringLiteral("Stats manager thread is running.")));
    StatsWindow* window = statsWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(count(QStringLiteral("Launching Stats Manager thread...")), 1);

    controller().updateStats();
    EXPECT_TRUE(qnd::test::waitUntil([&] {
        return window->textView()->toPlainText().contains(QStringLiteral("Statistics as of"));
    })) << window->textView()->toPlainText().toStdString();
    EXPECT_FALSE(window->isBusy());
}

TEST_F(StoresTest, AQuitWritesTheStationsMinutesNotYetSaved) {
    startUp();
    QNDDataManager* station = controller().get_QNDdatamanager(0);
    ASSERT_NE(station, nullptr);
    holdInMemory(*station);
    ASSERT_TRUE(stationLine(10, 0).isEmpty());

    controller().applicationShouldTerminate();
    EXPECT_TRUE(stationLine(10, 0).contains(QStringLiteral(" T:7.25 ")))
        << stationLine(10, 0).toStdString();
}

// ---- The time-zone guard ----

// The guard refuses a write holding the data manager's lock, on a machine nobody
// may be watching: the store's call returns at once, and while the alert waits for
// its OK every other thread reads the store.
TEST_F(StoresTest, TheTimeZoneAlertHoldsNobodyUp) {
    startUp();
    QNDDataManager* station = controller().get_QNDdatamanager(0);
    ASSERT_NE(station, nullptr);
    holdInMemory(*station);
    ASSERT_TRUE(station->isHeldMonthDirty());
    alerts_.clear();

    const QString title = QStringLiteral("DATA ERROR: Data Time Zone Error.");
    int shown = 0;
    bool storeFreeWhileShown = false;
    std::thread reader;
    whileAlertShows_ = [&](const AlertRequest& alert) {
        if (alert.title != title) return;
        ++shown;
        auto read = std::make_shared<std::atomic<bool>>(false);
        reader = std::thread([station, read] {
            static_cast<void>(station->isHeldMonthDirty());
            read->store(true);
        });
        storeFreeWhileShown = qnd::test::waitUntil([&] { return read->load(); });
    };

    {
        clocklog_test::ScopedTimeZone moved("Etc/GMT-2");
        EXPECT_FALSE(station->saveDataSet());
        EXPECT_TRUE(alerts_.isEmpty()) << "raised inside the store's call";
        ASSERT_TRUE(qnd::test::waitUntil([&] { return shown == 1; }));
        if (reader.joinable()) reader.join();
        EXPECT_TRUE(storeFreeWhileShown);
        EXPECT_EQ(alerts_.last().text,
                  QStringLiteral("This data set was created in a different time zone, QND can not "
                                 "write to this data set. Offset is 2 hours."));
        EXPECT_EQ(alerts_.last().buttons, QStringList{QStringLiteral("OK")});

        // Later refusals in the run say nothing.
        EXPECT_FALSE(station->saveDataSet());
        QCoreApplication::processEvents();
        EXPECT_EQ(shown, 1);
        EXPECT_TRUE(station->isHeldMonthDirty());
    }
    whileAlertShows_ = nullptr;
}

// ---- A damaged month file at start-up ----

struct DamagedCase {
    const char* name;
    int answer;           // the button chosen: 0 Quit, 1 Initialize
    bool processEnds;     // the program ends (observed by the fixture)
    bool monthRestarted;  // a fresh month file took the damaged one's place
};

class DamagedMonth : public StoresTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedMonth, AsksTheUserAndActsOnTheAnswer) {
    const DamagedCase c = GetParam();
    qnd::test::writeFile(stationMonthFile(), QByteArray("no version here\n"));
    alertAnswers_ = {c.answer};
    startUp();

    ASSERT_FALSE(alerts_.isEmpty());
    const AlertRequest& asked = alerts_.first();
    EXPECT_EQ(asked.title, QStringLiteral("Corrupt Data Detected!"));
    EXPECT_EQ(asked.style, AlertRequest::Style::Critical);
    EXPECT_EQ(asked.buttons, QStringList({QStringLiteral("Quit"), QStringLiteral("Initialize")}));
    EXPECT_TRUE(asked.text.contains(stationMonthFile())) << asked.text.toStdString();

    EXPECT_EQ(!ends_.isEmpty(), c.processEnds);
    // The damaged file is never lost: it stays, or it is kept beside the new one.
    const QByteArray now = qnd::test::readFile(stationMonthFile());
    if (c.monthRestarted) {
        EXPECT_EQ(qnd::test::readFile(stationMonthFile() + QStringLiteral(".bad")),
                  QByteArray("no version here\n"));
        EXPECT_TRUE(now.contains("VERS:3")) << now.toStdString();
    } else {
        EXPECT_EQ(now, QByteArray("no version here\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, DamagedMonth,
                         ::testing::Values(DamagedCase{"Quit", 0, true, false},
                                           DamagedCase{"Initialize", 1, false, true}),
                         clocklog_test::CaseName());

// ---- A sample from the station, through the controller into the month file ----

class StationStoresTest : public StoresTest {
protected:
    StationStoresTest() {
        control_ = stationhost_test::controlAt(stationhost_test::testDriverPath());
        control_->resetScript();
        control_->useClock(&clock_);
        control_->setUpdateRate(0.05f);
        control_->setChannels({ChannelType::OutsideTemperature, ChannelType::DewPoint,
                               ChannelType::Pressure, ChannelType::RainRate, ChannelType::RainTotal,
                               ChannelType::WindSpeed, ChannelType::AverageWindSpeed,
                               ChannelType::WindDirection, ChannelType::AverageWindDirection,
                               ChannelType::OutsideHumidity, ChannelType::InsideTemperature,
                               ChannelType::InsideHumidity});
        const std::pair<ChannelType, float> readings[] = {
            {ChannelType::OutsideTemperature, 18.5f},
            {ChannelType::DewPoint, 10.25f},
            {ChannelType::Pressure, 1013.5f},
            {ChannelType::RainRate, 0.0f},
            {ChannelType::RainTotal, 120.5f},
            {ChannelType::WindSpeed, 14.0f},
            {ChannelType::AverageWindSpeed, 12.0f},
            {ChannelType::WindDirection, 230.0f},
            {ChannelType::AverageWindDirection, 225.0f},
            {ChannelType::OutsideHumidity, 60.0f},
            {ChannelType::InsideTemperature, 21.0f},
            {ChannelType::InsideHumidity, 45.0f},
        };
        for (const auto& [quantity, value] : readings) control_->setReading(quantity, value);
        setting("stationDriverName1", "Test Station");
        setting("stationCommsPort1", "/dev/ttyTEST");
    }
    /// Starts up and waits for the chain to run and the driver thread to read the
    /// station at least once: the station's host, or null when either never came.
    StationPlugInManager* startedWithStationRead() {
        startUp();
        if (!waitForEntry(QStringLiteral("QND is running..."))) return nullptr;
        StationPlugInManager* station = controller().stationHost();
        if (!station || !qnd::test::waitUntil([station] {
                return station->getCommsFlag() && station->getLatestWeather().got_temperature;
            }))
            return nullptr;
        return station;
    }
    /// The clock runs on to `t`, the driver thread having read the station a second
    /// before it: it reads the station many times a second, so a sample finds a
    /// reading of the moment rather than one the driver took long ago.
    void advanceWithStationRead(StationPlugInManager* station, double t) {
        clock_.advanceTo(t - 1.0);
        EXPECT_TRUE(qnd::test::waitUntil(
            [&] { return station->currentReading().time_of_last_write >= t - 1.0; }));
        clock_.advanceTo(t);
    }
    ~StationStoresTest() override {
        // The controller goes first: its station driver thread reads the clock.
        relaunch();
        if (control_) control_->useClock(nullptr);
    }

    stationhost_test::ScopedInstallPrefix prefix_{stationhost_test::testDriverPrefix()};
    TestDriverControl* control_ = nullptr;
};

TEST_F(StationStoresTest, TheFirstSampleIsStoredInTheStationsMonthFile) {
    StationPlugInManager* station = startedWithStationRead();
    ASSERT_NE(station, nullptr);
    ASSERT_TRUE(controller().get_have_hw_wx());

    clock_.advance(10.0);  // the first sampling tick
    ASSERT_TRUE(qnd::test::waitUntil([&] { return controller().hasFirstSampleBeenTaken(); }));

    const QString line = stationLine(10, 0);
    EXPECT_TRUE(line.contains(QStringLiteral(" T:18.50 "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" D:10.25 "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" Pr:1013.5000 "))) << line.toStdString();
    EXPECT_TRUE(line.contains(QStringLiteral(" V:4 "))) << line.toStdString();
    EXPECT_TRUE(controller().IsQNDReady());
    EXPECT_EQ(controller().get_QNDdatamanager(0)->get_current_temperature(), 18.5f);

    // The gauges' day extremes come from what was stored.
    const MinMaxStruct today = controller().getMinMaxTodayNotConverted();
    EXPECT_EQ(today.max_temp, 18.5f);
    EXPECT_EQ(today.min_temp, 18.5f);
}

// A first start whose questions nobody answers (the station confirmed, the user
// gone): it samples as any start does, the first sample 10 s after the start, and
// each answer takes effect when it is given. The questions come one after the other,
// the set-up once the manual question is answered, never one over the other.
TEST_F(StationStoresTest, AFirstStartStoresItsSamplesWhileItsQuestionsWaitForTheUser) {
    setting("docsVersion", "0");
    setting("locationSet", "NO");
    holdQuestions_ = true;
    StationPlugInManager* station = startedWithStationRead();
    ASSERT_NE(station, nullptr);

    clock_.advance(10.0);  // the first sampling tick
    ASSERT_TRUE(qnd::test::waitUntil([&] { return controller().hasFirstSampleBeenTaken(); }));
    EXPECT_TRUE(stationLine(10, 0).contains(QStringLiteral(" T:18.50 ")));
    ASSERT_EQ(openQuestions_.size(), 1);
    EXPECT_EQ(openQuestions_[0].request.title, QStringLiteral("Welcome To QND"));
    EXPECT_TRUE(alerts_.isEmpty()) << "no question was waited for";
    // Unanswered, the manual is offered again at the next launch.
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::docsVersion), 0);

    // Still open at the next sample, which is stored too; nothing is asked twice.
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return !controller().samplingCycle().isFetchingWeather(); }));
    advanceWithStationRead(station, kStart_s + 630.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !stationLine(10, 10).isEmpty(); }));
    EXPECT_EQ(openQuestions_.size(), 1);

    // "No" to the manual opens nothing and counts it as offered; "Yes" to the set-up
    // opens the preferences.
    PrefsWindowView* prefs = controller().prefsWindow();
    ASSERT_NE(prefs, nullptr);
    QWidget* frame = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->findChild<QLabel*>(QStringLiteral("wundergroundUploadState"))) frame = top;
    ASSERT_NE(frame, nullptr);
    openQuestions_[0].answer(1);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_EQ(qnd::Defaults::standard().get(qnd::setting::docsVersion), 9);
    ASSERT_EQ(openQuestions_.size(), 2);
    EXPECT_EQ(openQuestions_[1].request.title, QStringLiteral("Setup"));
    openQuestions_[1].answer(0);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(StationStoresTest, EachSamplingCycleOpensTheLogWithItsFirstLineNotABareStamp) {
    const QString sampled = QStringLiteral("Fetching data from weather station...");
    StationPlugInManager* station = startedWithStationRead();
    ASSERT_NE(station, nullptr);

    // The first tick 10 s after the start, the next on the grid.
    clock_.advanceTo(kStart_s + 10.0);
    ASSERT_TRUE(waitForEntry(sampled));
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return !controller().samplingCycle().isFetchingWeather(); }));
    clock_.advanceTo(kStart_s + 630.0);
    ASSERT_TRUE(waitForEntry(sampled, 2));

    const QStringList seen = entries();
    EXPECT_FALSE(seen.contains(QString())) << seen.join(QLatin1Char('|')).toStdString();
}

TEST_F(StationStoresTest, TheWebPicturesAreDrawnFromTheStoredMinutesOnAnyThread) {
    StationPlugInManager* station = startedWithStationRead();
    ASSERT_NE(station, nullptr);
    clock_.advance(10.0);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return controller().hasFirstSampleBeenTaken(); }));

    // A page thread asks, as the web pages do.
    QByteArray jpeg;
    std::thread page([&] { jpeg = controller().webGraphViewDraw(DataType::Temperature, 0); });
    page.join();
    const QImage picture = QImage::fromData(jpeg, "JPEG");
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), QSize(500, 180));
    EXPECT_TRUE(controller().webGraphViewDraw(DataType::Temperature, 3).isEmpty());
}

TEST_F(StationStoresTest, AnImmediateDecoderUpdateFetchesTheInternetLocationAtTheNextSample) {
    // A sample every 300 s; location 2 is fetched at most every 900 s. It is read by
    // a tool that is not installed: each fetch says so in the log and stores what
    // there is, which counts as the location's sample.
    setting("SampleTime", "300");
    setting("Location2InUse", "YES");
    setting("Location2decoderName", "Unregistered decoder");
    setting("Location2decoderName2", "");
    setting("Location2decoderName3", "");
    const QString sampled = QStringLiteral("Fetching data from weather station...");
    const QString fetched = QStringLiteral(
        "ERROR: Couldn't find decoder named 'Unregistered decoder'. Please "
        "re-install QND.");
    StationPlugInManager* station = startedWithStationRead();
    ASSERT_NE(station, nullptr);
    const SamplingCycle& cycle = controller().samplingCycle();
    // The first sample 10 s after the start, then on the grid: 30 s past each 300 s.
    const auto nextSample = [&](int samples) {
        advanceWithStationRead(
            station, samples == 1 ? kStart_s + 10.0 : kStart_s + 30.0 + 300.0 * (samples - 1));
        EXPECT_TRUE(waitForEntry(sampled, samples));
        // A fetch's answer comes back on the clock.
        clock_.advance(1.0);
        EXPECT_TRUE(qnd::test::waitUntil([&] { return !cycle.isFetchingWeather(); }));
    };

    nextSample(1);
    EXPECT_EQ(count(fetched), 1);
    // 300 s on, location 2 is not due.
    nextSample(2);
    EXPECT_EQ(count(fetched), 1);
    // Asked for now, it is fetched at the next sample without waiting for the 900 s.
    controller().setImmediateDecoderUpdate();
    nextSample(3);
    EXPECT_EQ(count(fetched), 2);
}

}  // namespace
