// The catch-up after an outage as the program runs it: the station location's data
// manager stores a reading after a gap, and the station's archive is read on the
// station driver thread through the real host and its history forwarder, while the
// test driver's archive takes as long as the test wants. Meanwhile the main thread
// answers the data server's clients and a script's read on the bus, both of which
// read the store; once the archive answers, the month file and its hourly statistics
// are those of an archive that answered at once.

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDateTime>
#include <QHostAddress>
#include <QTcpServer>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "core/controller/ControllerStationHistory.h"
#include "core/sampling/AdaptiveSampling.h"
#include "core/scripting/ScriptingKeys.h"
#include "core/scripting/ScriptingService.h"
#include "core/stationhost/StationPlugInManager.h"
#include "core/stationhost_fixture.h"
#include "platform/SettingsCatalogue.h"
#include "publish/dataserver/BonjourSharingController.h"
#include "publish/dataserver/DataServerHost.h"
#include "store/DataManager_fixture.h"
#include "store/HourlyStatsFile.h"
#include "support/PrivateDBus.h"
#include "support/TestSupport.h"

namespace {

using qnd::publish::dataserver::BonjourSharingController;
using stationhost_test::kTestStation;

// The gap: the last reading before the outage 40 minutes before the first after it.
constexpr int kGap = 40;
constexpr int kMissing = kGap - 1;
// The shortest data-server packet there is (every value zero).
constexpr qsizetype kShortestPacket = 3675;

/// The data server's view of the station location's store, as the controller gives it.
class StoreServerHost final : public qnd::publish::dataserver::DataServerHost {
public:
    explicit StoreServerHost(QNDDataManager& dm) : dm_(dm) {}
    void do_log_entry(const QString&) override {}
    void consoleTrace(const QString&) override {}
    void getWindRunData(WindRunData& data, int oldest, int newest) override {
        dm_.getWindRunData(data, oldest, newest);
    }

private:
    QNDDataManager& dm_;
};

/// One data-server request as a client makes it: connect, read to the end of the
/// stream. Empty when the server could not be reached.
QByteArray fetchPacket(quint16 port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return {};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A safety net for a broken build only: the test waits for the answer itself.
    timeval limit{60, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    QByteArray bytes;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        char chunk[4096];
        for (;;) {
            const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
            if (n <= 0) break;
            bytes.append(chunk, static_cast<qsizetype>(n));
        }
    }
    ::close(fd);
    return bytes;
}

/// Lets a held archive go after a generous while should the test never get to: a
/// store that waited for the archive on the test's own thread would hang it. A safety
/// net for a broken build, never a measure.
class ArchiveSafetyNet {
public:
    explicit ArchiveSafetyNet(TestDriverControl& control)
        : thread_([this, &control] {
              std::unique_lock lock(mutex_);
              if (!over_.wait_for(lock, std::chrono::seconds(120), [this] { return done_; }))
                  control.holdArchive(false);
          }) {}
    ~ArchiveSafetyNet() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        over_.notify_all();
        thread_.join();
    }
    ArchiveSafetyNet(const ArchiveSafetyNet&) = delete;
    ArchiveSafetyNet& operator=(const ArchiveSafetyNet&) = delete;

private:
    std::mutex mutex_;
    std::condition_variable over_;
    bool done_ = false;
    std::thread thread_;
};

quint16 freePort() {
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

class StationCatchUp : public dmtest::DataManagerTest {
protected:
    void SetUp() override {
        DataManagerTest::SetUp();
        defaults_->set(qnd::setting::SampleTime, 60);
        adaptive_ = std::make_unique<AdaptiveSampling>(&clock_, defaults_.get());
        prefix_ = std::make_unique<stationhost_test::ScopedInstallPrefix>(
            stationhost_test::testDriverPrefix());
        control_ = stationhost_test::controlAt(stationhost_test::testDriverPath());
        ASSERT_NE(control_, nullptr);
        control_->resetScript();
        control_->useClock(&clock_);
        // The console's archive holds every missing minute: the temperature climbing
        // from 10 to 14 degrees, 0.25 mm of rain a minute.
        for (int j = 1; j <= kMissing; ++j) {
            HistoricalReading r = dmtest::FakeHistory::cleared();
            r.ext_temperature_in_C = 10.0f + 0.1f * static_cast<float>(j);
            r.got_ext_temperature = true;
            r.rel_pressure_in_MB = 1010.0f;
            r.got_rel_pressure = true;
            r.total_rain_in_mm = 20.0f + 0.25f * static_cast<float>(j);
            control_->addHistoricalRecord(QDateTime::fromSecsSinceEpoch(minuteAt(j), Qt::UTC), r);
        }
    }
    void TearDown() override {
        if (control_) {
            control_->holdArchive(false);
            control_->useClock(nullptr);
        }
        forward_.reset();
        station_.reset();  // stops the driver thread before anything it uses goes
        controller_.host = nullptr;
        controller_.last_good_date = nullptr;
        controller_.last_raw_rain_mm = nullptr;
        prefix_.reset();
        DataManagerTest::TearDown();
    }

    static double newReading() { return at(2024, 6, 15, 12, 0, 30); }
    /// The start of missing minute j (1 to kMissing).
    static qint64 minuteAt(int j) {
        return static_cast<qint64>(at(2024, 6, 15, 12, 0) - 60.0 * (kMissing - j + 1));
    }

    /// The station: the test driver behind a host, with its driver thread running
    /// when `threaded` (else the archive is read at once, on this thread), and the
    /// store of its location reaching the archive through the controller's forwarder.
    std::unique_ptr<QNDDataManager> startStation(bool threaded) {
        station_ = std::make_unique<StationPlugInManager>(&controller_, &mail_);
        station_->setClock(&clock_);
        controller_.host = station_.get();
        station_->loadAllBundles();
        EXPECT_TRUE(station_->connectToStation(kTestStation, QStringLiteral("/dev/ttyTEST"), {}));
        if (threaded) {
            EXPECT_TRUE(station_->startThread(kTestStation, {}));
        }
        forward_ =
            std::make_unique<ControllerStationHistory>(ControllerStationHistory::Collaborators{
                *adaptive_, [this] { return station_.get(); }, {}, [this] { ++progressCloses_; }});

        writeMonth(0, 2024, 6, {});
        clock_.setNow(newReading() - 3600.0);
        auto dm = std::make_unique<QNDDataManager>(0, host_, *defaults_);
        dm->setHistorySource(forward_.get());
        dm->init();
        // What the controller tells a driver reading its archive.
        QNDDataManager* store = dm.get();
        controller_.last_good_date = [store] {
            const double t = store->getDateFromIndex(store->getLastKnownHistoricalSampleIndex());
            return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t * 1000.0));
        };
        controller_.last_raw_rain_mm = [store] { return store->getLastKnownRawRainInMM(); };
        storeAt(*dm, newReading() - 60.0 * kGap, 10.0f);
        return dm;
    }

    /// The month file and its hourly statistics as they stand.
    static std::pair<QByteArray, QByteArray> files() {
        const QString month = monthFile(0, 2024, 6);
        return {qnd::test::readFile(month), qnd::test::readFile(DataPaths::hourlyStatsPath(month))};
    }

    TestDriverControl* control_ = nullptr;
    stationhost_test::FakeController controller_;
    stationhost_test::FakeMail mail_;
    std::unique_ptr<AdaptiveSampling> adaptive_;
    std::unique_ptr<StationPlugInManager> station_;
    std::unique_ptr<ControllerStationHistory> forward_;
    int progressCloses_ = 0;

private:
    std::unique_ptr<stationhost_test::ScopedInstallPrefix> prefix_;
};

TEST_F(StationCatchUp, ClientsAndScriptsAreAnsweredWhileTheArchiveDownloadsAndTheResultIsTheSame) {
    auto dm = startStation(true);
    control_->holdArchive(true);
    const ArchiveSafetyNet net(*control_);
    storeAt(*dm, newReading(), 14.0f);
    // The store returned with the driver thread still inside the archive's download.
    ASSERT_TRUE(qnd::test::waitUntil([this] { return control_->isHoldingArchive(); }));
    EXPECT_TRUE(dm->isCatchingUp());
    EXPECT_FLOAT_EQ(dm->getSampleByIndex(0).temperature_C, 14.0f);
    EXPECT_NE(dm->getSampleByIndex(kMissing / 2).validation, kGoodSample)
        << "no minute of the gap before the merge";

    // A client of the data server, whose packet reads the store's wind run.
    defaults_->set(qnd::setting::QNDServer, true);
    StoreServerHost serverHost(*dm);
    BonjourSharingController server(serverHost, *defaults_, nullptr, freePort());
    ASSERT_TRUE(server.Init().ok());
    std::atomic<bool> fetched{false};
    QByteArray packet;
    std::thread client([&] {
        packet = fetchPacket(server.port());
        fetched.store(true);
    });
    EXPECT_TRUE(qnd::test::waitUntil([&] { return fetched.load(); }));
    client.join();
    EXPECT_GE(packet.size(), kShortestPacket);

    // A script's read of a change over the last hour, which reads the store.
    qnd::test::PrivateDBus bus;
    ASSERT_TRUE(bus.start()) << bus.errorText().toStdString();
    ScriptingKeys::Sources sources;
    sources.station = [this] { return station_.get(); };
    sources.history = [&dm] { return dm.get(); };
    sources.clock = &clock_;
    ScriptingKeys keys(std::move(sources));
    ScriptingService service(keys, bus.connect(QStringLiteral("program")));
    ASSERT_TRUE(service.start().ok());
    const qnd::test::ClientOutcome read =
        bus.busctl({QStringLiteral("get-property"), QString(ScriptingService::kServiceName),
                    QString(ScriptingService::kObjectPath),
                    QString(ScriptingService::kInterfaceName), QStringLiteral("PressureDelta1")});
    EXPECT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_TRUE(read.out.startsWith("d ")) << read.out.toStdString();

    // All of it answered before the archive was.
    EXPECT_TRUE(control_->isHoldingArchive());
    EXPECT_TRUE(dm->isCatchingUp());
    EXPECT_EQ(progressCloses_, 0);

    control_->holdArchive(false);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !dm->isCatchingUp(); }));
    EXPECT_EQ(progressCloses_, 1);
    EXPECT_EQ(station_->stopCount(), 0) << "the driver runs again";
    const DMSample filled = dm->getSampleByIndex(kMissing / 2);
    EXPECT_EQ(filled.validation, kGoodSample);
    // Index i is the minute i before the new reading's, missing minute kGap - i.
    EXPECT_FLOAT_EQ(filled.temperature_C, 10.0f + 0.1f * static_cast<float>(kGap - kMissing / 2))
        << "the archive's minute";
    const auto threaded = files();
    dm.reset();
    forward_.reset();
    station_.reset();

    // The same outage with an archive read at once, on the main thread.
    QDir(DataPaths::dataFolder()).removeRecursively();
    auto direct = startStation(false);
    storeAt(*direct, newReading(), 14.0f);
    EXPECT_FALSE(direct->isCatchingUp());
    const auto atOnce = files();
    EXPECT_FALSE(atOnce.first.isEmpty());
    EXPECT_EQ(threaded.first, atOnce.first) << "the same minutes";
    EXPECT_EQ(threaded.second, atOnce.second) << "the same hourly statistics";
    const auto stats = hourlystats::parse(std::string_view(
        threaded.second.constData(), static_cast<std::size_t>(threaded.second.size())));
    ASSERT_TRUE(stats);
    EXPECT_GT(stats->hours[14][11][kHourRain].max, 0.0f) << "the archive's rain is in the hour";
}

}  // namespace
