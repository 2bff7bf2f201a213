// The imagery fetchers and the imagery service together, against a picture server
// on loopback: hello, request, reply; what is stored (byte for byte what was
// served), what is dropped, a server that stalls past the time limit, and the
// desktop picture's temporary file.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QPointer>
#include <QStringList>
#include <chrono>
#include <cstring>

#include "imaging/imagery/DesktopPictureSetter.h"
#include "imaging/imagery/ImageFetcherWorker.h"
#include "imaging/imagery/ImageryDataManager.h"
#include "imaging/imagery/ImageryHost.h"
#include "imaging/imagery/QNDImagery.h"
#include "peers/PictureHttpServer.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "support/RecordedLines.h"
#include "support/TestSupport.h"

namespace {

using namespace std::chrono_literals;

// Runs real fetcher workers, one thread for each of three locations, and the imagery service
// against a loopback server. The fixture plays the service's host: fetch() writes an address into
// the settings and asks the service, a worker downloads, and its reply reaches mainPort_, where
// handle() counts it and passes it to the service for storing. fetch() returns before the download
// ends, so the tests wait on replies_ or a console line before they look at the stores. The
// desktop is replaced by a recorder of paths, and the manual clock keeps the stored names
// predictable.
class RecordingDesktop final : public DesktopPictureSetter {
public:
    int SetDesktopPicture(const QString& tiffPath) override {
        paths << tiffPath;
        return 0;
    }
    // In call order, so a test can compare the first path with the second.
    QStringList paths;
};

// The controller's part: the fetchers' hellos and replies on a main-thread port.
class ImageryFetchTest : public ::testing::Test, public ImageryHost, public ImageryStoreHost {
protected:
    // The service gets the settings, the desktop and the clock at construction and sees later
    // changes to them, so those members are declared ahead of imagery_ and outlive it.
    ImageryFetchTest()
        : settings_(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                    QStringLiteral("/QND2.conf")),
          folder_(qnd::test::makeScratchFolder(QStringLiteral("imagery"))),
          mainPort_([this](const qnd::PortMessage& m) { handle(m); }),
          imagery_(*this, desktop_, settings_, clock_) {
        settings_.set(qnd::setting::webPath, folder_ + QStringLiteral("/web"));
        // Settings count locations from 1, the service from 0: imageryOn(1) switches location 0.
        for (int n = 1; n <= 3; ++n) settings_.set(qnd::setting::imageryOn(n), true);
        for (int location = 0; location < 3; ++location) {
            stores_[location] = std::make_unique<ImageryDataManager>(
                location, folder_ + QStringLiteral("/Location%1/Imagery").arg(location + 1), *this,
                clock_);
            ImageFetcherWorker::Options options;
            // Short enough that the stall test ends soon; that test waits up to 30 seconds, which
            // leaves a slow machine ample room.
            options.timeLimit = 1500ms;
            options.console = [this](const QString& line) { console_.add(line); };
            threads_[location] = std::make_unique<qnd::WorkerThread>(QStringLiteral("Imagery"));
            ImageFetcherWorker* fetcher =
                threads_[location]->start(std::make_unique<ImageFetcherWorker>(options));
            // All three workers report to this one port. The posted lambda copies both pointers,
            // because the loop's locals may be gone by the time it runs on the worker's thread.
            qnd::MessagePort* port = &mainPort_;
            threads_[location]->post([fetcher, port] { fetcher->imageFetcherThreadMethod(port); });
        }
    }

    void SetUp() override {
        ASSERT_TRUE(server_.isRunning()) << server_.error().toStdString();
        // Until a worker has said hello, getIFThreadPort() has no port for it and gives nullptr,
        // so a fetch made earlier could not be delivered.
        ASSERT_TRUE(qnd::test::waitUntil([&] { return hellos_.size() == 3; }));
    }

    void handle(const qnd::PortMessage& m) {
        if (m.msgid == kImageryThreadHello) {
            // Ports are kept in order of arrival, which need not be the order of the locations.
            // That does no harm: the workers are started with the same options, and each reply
            // brings its location back with it.
            hellos_ << m.replyPort;
        } else if (m.msgid == kIFThreadImageReady) {
            ++replies_;
            // Stays -1 when the second component is missing or is not exactly four bytes long;
            // value(1) gives an empty array if there is none.
            qint32 location = -1;
            const QByteArray where = m.components.value(1);
            if (where.size() == sizeof location)
                std::memcpy(&location, where.constData(), sizeof location);
            imagery_.imageryIsReady(m.components.value(0), location);
        }
    }

    // ImageryHost
    qnd::MessagePort* getIFThreadPort(int location) override {
        // Location 3 gives nullptr, as does a port already destroyed, since the QPointer clears
        // itself.
        return location < hellos_.size() ? hellos_[location].data() : nullptr;
    }
    qnd::MessagePort* getMainThreadPort() override { return &mainPort_; }
    ImageryDataManager* getImageryDataManager(int location) override {
        // Holds for locations 0 to 2; there is no range check here.
        return stores_[location].get();
    }
    void imageViewerForceRedraw() override { ++redraws_; }
    QImage noImagePicture() override {
        QImage bars(32, 24, QImage::Format_RGB32);
        bars.fill(Qt::gray);
        return bars;
    }
    void logEntry(const QString& line) override { log_ << line; }
    void consoleTrace(const QString& line) override { console_.add(line); }
    // ImageryStoreHost
    void stopImagerySpinner() override {}

    // Overwrites the location's address each time, so a test that needs a bad address must set it
    // and call the service itself.
    void fetch(int location, const QString& path) {
        settings_.set(qnd::setting::imageryURL(location + 1), server_.url(path));
        imagery_.fetchImageryForLocation(location);
    }
    QStringList storedNames(int location) const {
        // Hidden files are listed too, so that a leftover under a dotted name would fail the
        // comparison.
        return QDir(stores_[location]->imageryPath()).entryList(QDir::Files | QDir::Hidden);
    }
    int requestsFor(const QString& path) const {
        // The server records paths with their leading slash; the match is on the whole path, so
        // "sat.jpg" does not count "stall/sat.jpg".
        return static_cast<int>(server_.requests().count(QLatin1Char('/') + path));
    }

    qnd::test::PictureHttpServer server_;
    qnd::Defaults settings_;
    QString folder_;
    // Stands still unless a test advances it, so nameForDate(clock_.now()) after a fetch gives the
    // name the picture was stored under.
    qnd::ManualClock clock_{1.6e9};
    RecordingDesktop desktop_;
    qnd::MessagePort mainPort_;
    QNDImagery imagery_;
    std::unique_ptr<ImageryDataManager> stores_[3];
    QList<QPointer<qnd::MessagePort>> hellos_;
    // Takes the lines of the workers and of the service alike.
    qnd::test::RecordedLines console_;
    QStringList log_;
    // Counts picture replies alone. A download that yields no data sends none, which is why such
    // tests wait for kNoData instead.
    int replies_ = 0;
    int redraws_ = 0;
    // Last, so the fetchers stop before anything they use goes.
    std::unique_ptr<qnd::WorkerThread> threads_[3];
};

const QString kNoData = QStringLiteral("***ERROR: imageFetcherThread - image data is 0***");

TEST_F(ImageryFetchTest, StoresEachPictureByteForByteAsServed) {
    const QByteArray jpeg = qnd::test::testJpeg(440, 297);
    const QByteArray png = qnd::test::testPng(64, 48);
    ASSERT_TRUE(server_.put(QStringLiteral("sat.jpg"), jpeg));
    ASSERT_TRUE(server_.put(QStringLiteral("radar.png"), png));

    fetch(0, QStringLiteral("sat.jpg"));
    // Location 1 is left out so that its empty store shows that replies go to the location that
    // asked.
    fetch(2, QStringLiteral("radar.png"));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return replies_ == 2; }));

    const QString name = ImageryDataManager::nameForDate(clock_.now());
    EXPECT_EQ(storedNames(0), QStringList{name});
    EXPECT_EQ(storedNames(2), QStringList{name});
    EXPECT_TRUE(storedNames(1).isEmpty());
    // Comparing bytes, not pixels, catches a store that decodes and saves the picture again.
    EXPECT_EQ(qnd::test::readFile(stores_[0]->imageryPath() + name), jpeg);
    EXPECT_EQ(qnd::test::readFile(stores_[2]->imageryPath() + name), png);
    EXPECT_EQ(console_.count(QStringLiteral("QNDImagery: Fetching imagery for location 0.")), 1);
    EXPECT_EQ(console_.count(QStringLiteral("QNDImagery: Good fetch for location 2.")), 1);
    EXPECT_EQ(redraws_, 2);
    EXPECT_TRUE(desktop_.paths.isEmpty()) << "no desktop picture unless asked for";
}

TEST_F(ImageryFetchTest, WhatIsNotAPictureIsNotStored) {
    ASSERT_TRUE(server_.put(QStringLiteral("page.txt"), "Service unavailable\n"));
    fetch(0, QStringLiteral("missing.jpg"));  // 404
    fetch(1, QStringLiteral("page.txt"));     // text/plain: bytes, but no picture
    // The two failures end differently: the 404 gives the no-data line and no reply, while the
    // text page does come back as a reply and has to be turned down when it is stored.
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return console_.count(kNoData) == 1 && replies_ == 1; }));
    EXPECT_TRUE(storedNames(0).isEmpty());
    EXPECT_TRUE(storedNames(1).isEmpty());
    EXPECT_EQ(redraws_, 0);
}

TEST_F(ImageryFetchTest, AStalledServerCostsOnlyTheTimeLimitAndTheNextFetchWorks) {
    const QByteArray jpeg = qnd::test::testJpeg(80, 60);
    ASSERT_TRUE(server_.put(QStringLiteral("sat.jpg"), jpeg));
    fetch(0, QStringLiteral("stall/sat.jpg"));
    // The request must have reached the server first, so that the download is truly under way when
    // the next fetch is queued.
    ASSERT_TRUE(
        qnd::test::waitUntil([&] { return requestsFor(QStringLiteral("stall/sat.jpg")) == 1; }));
    // Queued behind the stalled one on the same fetcher.
    fetch(0, QStringLiteral("sat.jpg"));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return console_.count(kNoData) == 1; }, 30000))
        << "the stalled download ends at its time limit";
    // The stalled fetch sent no reply, so this one belongs to the second fetch.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return replies_ == 1; }, 30000));
    EXPECT_EQ(qnd::test::readFile(stores_[0]->imageryPath() +
                                  ImageryDataManager::nameForDate(clock_.now())),
              jpeg);
}

TEST_F(ImageryFetchTest, ImageryTurnedOffOrAnAddressThatIsNoneSendsNothing) {
    ASSERT_TRUE(server_.put(QStringLiteral("sat.jpg"), qnd::test::testJpeg(8, 8)));
    settings_.set(qnd::setting::imageryOn(2), false);
    // The address is a working one, so the switch alone has to hold the request back.
    fetch(1, QStringLiteral("sat.jpg"));
    settings_.set(qnd::setting::imageryURL(1), QStringLiteral("not an address"));
    // Called directly, since fetch() would replace the bad address with a good one.
    imagery_.fetchImageryForLocation(0);
    // One past the last location; it must be ignored.
    imagery_.fetchImageryForLocation(3);
    // A working fetch behind them shows they were not merely slow.
    fetch(2, QStringLiteral("sat.jpg"));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return replies_ == 1; }));
    // Three refused fetches and one good one leave a single request.
    EXPECT_EQ(server_.requests(), QStringList{QStringLiteral("/sat.jpg")});
    EXPECT_EQ(console_.count(QStringLiteral("QNDImagery: Fetching imagery for location 1.")), 0);
}

TEST_F(ImageryFetchTest, TheChosenLocationsPicturesBecomeTheDesktopPictureThroughOneTiff) {
    ASSERT_TRUE(server_.put(QStringLiteral("sat.jpg"), qnd::test::testJpeg(120, 90)));
    settings_.set(qnd::setting::desktopImageMenu, 2);  // location index 1
    fetch(0, QStringLiteral("sat.jpg"));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return replies_ == 1; }));
    EXPECT_TRUE(desktop_.paths.isEmpty());
    fetch(1, QStringLiteral("sat.jpg"));
    ASSERT_TRUE(qnd::test::waitUntil([&] { return replies_ == 2; }));
    // Moves the clock so that the second desktop picture is made at a different time from the
    // first.
    clock_.advance(5.0);
    // Sets the picture already stored for location 1, with no new download.
    imagery_.directSetDesktopImage(1);

    ASSERT_EQ(desktop_.paths.size(), 2);
    const QString temp = folder_ + QStringLiteral("/web/QNDTemp/");
    for (const QString& path : desktop_.paths)
        EXPECT_TRUE(path.startsWith(temp + "QNDDesktopPicture"));
    EXPECT_NE(desktop_.paths[0], desktop_.paths[1]) << "a new name every time";
    EXPECT_EQ(QDir(temp).entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(desktop_.paths[1]).fileName()})
        << "the folder holds the last desktop picture only";
    QImageReader reader(desktop_.paths[1]);
    EXPECT_EQ(reader.format(), QByteArray("tiff"));
    EXPECT_EQ(reader.size(), QSize(120, 90));
}

TEST_F(ImageryFetchTest, ALocationWithoutPicturesGivesTheDesktopTheColourBars) {
    imagery_.directSetDesktopImage(2);
    ASSERT_EQ(desktop_.paths.size(), 1);
    // Nothing was fetched, so this is the size of noImagePicture().
    EXPECT_EQ(QImageReader(desktop_.paths[0]).size(), QSize(32, 24));
}

TEST_F(ImageryFetchTest, ADesktopFolderThatCannotBeMadeIsLoggedAndTheDesktopIsLeftAlone) {
    // With a plain file at the web path, no QNDTemp folder can be made below it.
    ASSERT_TRUE(qnd::test::writeFile(folder_ + QStringLiteral("/web"), "a file in the way"));
    imagery_.setDesktopPicture(noImagePicture());
    EXPECT_TRUE(desktop_.paths.isEmpty());
    EXPECT_EQ(log_, QStringList{QStringLiteral("***Error*** Couldn't make directory for temporary "
                                               "picture files. Path was: %1/web/QNDTemp/")
                                    .arg(folder_)});
}

TEST(QNDImageryRates, TheUpdateMenuPicksTheInterval) {
    qnd::Defaults settings(qnd::test::makeScratchFolder(QStringLiteral("conf")) +
                           QStringLiteral("/QND2.conf"));
    // Menu positions run from a quarter of an hour (0) to a full day (7).
    struct Case {
        int menu;
        int seconds;
    } cases[] = {{0, 900},   {1, 1800},  {2, 3600},  {3, 7200},
                 {4, 14400}, {5, 28800}, {6, 43200}, {7, 86400}};
    // The rate comes from the settings alone, so a host that offers no ports and no stores is
    // enough.
    class NoHost final : public ImageryHost {
        qnd::MessagePort* getIFThreadPort(int) override { return nullptr; }
        qnd::MessagePort* getMainThreadPort() override { return nullptr; }
        ImageryDataManager* getImageryDataManager(int) override { return nullptr; }
        void imageViewerForceRedraw() override {}
        QImage noImagePicture() override { return {}; }
        void logEntry(const QString&) override {}
        void consoleTrace(const QString&) override {}
    } host;
    RecordingDesktop desktop;
    qnd::ManualClock clock;
    QNDImagery imagery(host, desktop, settings, clock);
    for (const Case& c : cases) {
        // Key 2 belongs to location index 1, the one asked for on the next line.
        settings.set(qnd::setting::imageryUpdateMenu(2), c.menu);
        EXPECT_EQ(imagery.getImageryUpdateRateInSeconds(1), c.seconds) << c.menu;
    }
    // Past the last location the answer is 900, the rate of menu position 0, and not the 86400 the
    // loop left behind for location 1.
    EXPECT_EQ(imagery.getImageryUpdateRateInSeconds(3), 900);
}

}  // namespace
