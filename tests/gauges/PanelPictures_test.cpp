// The panel's pictures: the eighteen files with their names and sizes, a failed
// write that is reported and leaves the panel drawing, a drawing that throws, a
// picture taken while the animation draws, and readings that no scale can hold.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "gauges/panel/GaugePictureFiles.h"
#include "gauges/panel/GaugesThread.h"
#include "gauges/panel_fixture.h"
#include "support/TestSupport.h"

namespace {

using paneltest::ClockScope;
using paneltest::fullReading;
using paneltest::PanelRig;
using GaugePicture = currentConditionsView::GaugePicture;

struct Logged {
    QStringList lines;
    GaugePictureFiles::LogEntry entry() {
        return [this](const QString& text) { lines << text; };
    }
};

QImage decoded(const QByteArray& jpeg, QByteArray* format = nullptr) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (format) *format = reader.format();
    return reader.read();
}

TEST(PanelPicturesTest, EveryPictureFileHasItsNameAndSize) {
    struct Case {
        const char* file;
        QSize size;
    };
    const QSize dial(130, 148);
    const QSize thermometer(73, 208);
    for (const bool solar : {true, false}) {
        SCOPED_TRACE(solar ? "with the solar gauges" : "without the solar gauges");
        const int W = solar ? 860 : 720;
        const std::vector<Case> cases = {
            {"windspeed.jpg", dial},
            {"windrun.jpg", dial},
            {"winddirection.jpg", dial},
            {"barometer.jpg", dial},
            {"cloudbase.jpg", dial},
            {"tempout.jpg", thermometer},
            {"dewpoint.jpg", thermometer},
            {"windchill.jpg", thermometer},
            {"heatindex.jpg", thermometer},
            {"humout.jpg", thermometer},
            {"tempin.jpg", thermometer},
            {"humin.jpg", thermometer},
            {"rain1h.jpg", thermometer},
            {"rain24h.jpg", thermometer},
            {"solar.jpg", dial},
            {"uv.jpg", thermometer},
            {"all_dials.jpg", {W, 380}},
            {"all_dialsc.jpg", {W, 400}},
        };
        PanelRig rig(true, QStringLiteral("files"), solar);
        rig.panel->updateData(fullReading());
        // A folder that does not exist yet is made on the first file.
        const QString folder =
            qnd::test::makeScratchFolder(solar ? "pictures-solar" : "pictures") + "/web/gauges/";
        Logged log;
        const qnd::Status status =
            GaugePictureFiles::dumpGauges(*rig.panel, folder, log.entry(), {});
        EXPECT_TRUE(status.ok()) << status.message().toStdString();
        EXPECT_TRUE(log.lines.isEmpty()) << log.lines.join('\n').toStdString();
        ASSERT_EQ(GaugePictureFiles::pictureFiles().size(), cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            EXPECT_STREQ(GaugePictureFiles::pictureFiles()[i].fileName, cases[i].file);
            const QByteArray bytes = qnd::test::readFile(folder + cases[i].file);
            QByteArray format;
            const QImage image = decoded(bytes, &format);
            EXPECT_EQ(format, "jpeg") << cases[i].file;
            EXPECT_EQ(image.size(), cases[i].size) << cases[i].file;
        }
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 18) << "no temporary file is left";
    }
}

TEST(PanelPicturesTest, APictureShowsItsInstrumentAndTheWholePanelIncludesTheFooter) {
    PanelRig rig(true, QStringLiteral("content"), true);
    rig.panel->updateData(fullReading());
    // Settle the values without drawing, so that both whole-panel pictures show
    // the same.
    rig.panel->stopGaugesTimer();
    for (int i = 0; i < 3000; ++i) rig.panel->integrationTick();
    rig.panel->startGaugesTimer();
    const QImage all = decoded(rig.panel->getAllAsJPEG());
    const QImage withCounts = decoded(rig.panel->getAllAsJPEGWithCommsCounts());
    ASSERT_EQ(all.size(), QSize(860, 380));
    ASSERT_EQ(withCounts.size(), QSize(860, 400));
    // The panel above the footer is the same picture in both.
    const auto differs = [](const QImage& a, const QImage& b) {
        long long sum = 0;
        for (int y = 0; y < a.height(); ++y) {
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y);
                const QRgb q = b.pixel(x, y);
                sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                       std::abs(qBlue(p) - qBlue(q));
            }
        }
        return static_cast<double>(sum) / (a.width() * a.height() * 3);
    };
    EXPECT_LT(differs(all, withCounts.copy(0, 0, 860, 380)), 2.0);
    // The footer strip holds text; the same strip in a single-instrument picture
    // area is not part of the picture without counts.
    const QImage footer = withCounts.copy(190, 400 - 17, 560, 11);
    int ink = 0;
    for (int y = 0; y < footer.height(); ++y)
        for (int x = 0; x < footer.width(); ++x) ink += qGray(footer.pixel(x, y)) < 128;
    EXPECT_GT(ink, 100);

    // The outside-temperature picture is that part of the whole panel.
    const QImage tempout = decoded(rig.panel->getOutsideTempAsJPEG());
    ASSERT_EQ(tempout.size(), QSize(73, 208));
    EXPECT_LT(differs(tempout, withCounts.copy(31, 400 - 232, 73, 208)), 4.0);
}

/// The largest difference of one colour channel between two images of one size.
int largestDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    }
    return largest;
}

// A picture of one instrument runs the whole panel's drawing through a small
// view, which leaves out what falls outside it; nothing that falls inside may go
// missing. Each picture is compared, before its JPEG encoding, with its part of
// the whole panel drawn in one piece: the same pixels without shadows; with them,
// a thermometer's shadow layer is cut at the picture's edge, where the blur may
// round one step differently.
TEST(PanelPicturesTest, EveryInstrumentPictureIsItsPartOfTheWholePanel) {
    for (const bool shadows : {false, true}) {
        PanelRig rig(true, QStringLiteral("cut"), true);
        rig.defaults->setString(QStringLiteral("GaugeShadowsCB"),
                                shadows ? QStringLiteral("1") : QStringLiteral("0"));
        rig.panel->updateData(fullReading());
        rig.panel->stopGaugesTimer();
        for (int i = 0; i < 3000; ++i) rig.panel->integrationTick();
        rig.panel->startGaugesTimer();
        const QSizeF frame(860, 400);
        const QImage whole = rig.panel->renderPicture(QRectF(QPointF(0, 0), frame))
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(whole.size(), QSize(860, 400));
        for (int i = 0; i < PanelLayout::kPictureCount; ++i) {
            const auto picture = static_cast<GaugePicture>(i);
            if (PanelLayout::isWholePanel(picture)) continue;
            const QRect r = PanelLayout::pictureRect(picture, true, frame).toRect();
            const QImage part = rig.panel->renderPicture(r).convertToFormat(QImage::Format_ARGB32);
            const QImage cut = whole.copy(r.x(), 400 - r.y() - r.height(), r.width(), r.height());
            ASSERT_EQ(part.size(), cut.size()) << i;
            EXPECT_LE(largestDifference(part, cut), shadows ? 1 : 0)
                << "picture " << i << (shadows ? " with" : " without") << " shadows";
        }
    }
}

TEST(PanelPicturesTest, AFailedWriteIsReportedAndThePanelDrawsOn) {
    ClockScope time(1.7e9);
    PanelRig rig(false, QStringLiteral("failure"));
    rig.panel->updateData(fullReading());
    const QString scratch = qnd::test::makeScratchFolder(QStringLiteral("failed-pictures"));

    // The folder's name is taken by a file: no folder, no picture.
    const QString blocked = scratch + "/blocked";
    ASSERT_TRUE(qnd::test::writeFile(blocked, "a file"));
    Logged log;
    qnd::Status status = GaugePictureFiles::dumpGauges(*rig.panel, blocked, log.entry(), {});
    EXPECT_FALSE(status.ok());
    ASSERT_EQ(log.lines.size(), 18);
    EXPECT_EQ(
        log.lines.first(),
        "***Error*** Couldn't make directory for temporary custom web files. Path was: " + blocked);
    EXPECT_EQ(qnd::test::readFile(blocked), QByteArray("a file"));

    // The panel is not left unable to draw: its gate is open and ticks draw.
    EXPECT_TRUE(rig.panel->gaugesCanRun());
    EXPECT_FALSE(rig.panel->displayInProgress());
    const int before = rig.panel->drawCount();
    time.tick(3);
    EXPECT_EQ(rig.panel->drawCount(), before + 3);

    // One file that cannot be replaced (its name is a folder) is reported; the
    // others are written.
    const QString folder = scratch + "/ok/";
    ASSERT_TRUE(QDir().mkpath(folder + "barometer.jpg"));
    log.lines.clear();
    status = GaugePictureFiles::dumpGauges(*rig.panel, folder, log.entry(), {});
    EXPECT_FALSE(status.ok());
    ASSERT_EQ(log.lines.size(), 1);
    EXPECT_EQ(log.lines.first(),
              "***Error*** Couldn't write temporary custom web file. File was: " + folder +
                  "barometer.jpg.");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 17);
    time.tick();
    EXPECT_GT(rig.panel->drawCount(), 0);
    EXPECT_TRUE(rig.panel->gaugesCanRun());
}

TEST(PanelPicturesTest, AFolderWithoutItsSeparatorStillHoldsTheFiles) {
    Logged log;
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("noslash")) + "/gauges";
    EXPECT_TRUE(
        GaugePictureFiles::saveCustomWebPageImage(folder, "uv.jpg", "bytes", log.entry()).ok());
    EXPECT_TRUE(QFileInfo::exists(folder + "/uv.jpg"));
    EXPECT_FALSE(QFileInfo::exists(folder + "uv.jpg"));

    // A picture that could not be encoded never replaces the last good one.
    EXPECT_FALSE(GaugePictureFiles::saveCustomWebPageImage(folder, "uv.jpg", {}, log.entry()).ok());
    EXPECT_EQ(qnd::test::readFile(folder + "/uv.jpg"), QByteArray("bytes"));
    EXPECT_EQ(log.lines.size(), 1);
}

TEST(PanelPicturesTest, ADrawingThatThrowsLeavesThePanelAbleToDraw) {
    ClockScope time(1.7e9);
    PanelRig rig(false, QStringLiteral("throwing"));
    rig.panel->updateData(fullReading());
    // The values settle (without drawing them all the way): a tick redraws little.
    rig.panel->stopGaugesTimer();
    time.tick(400);
    rig.panel->startGaugesTimer();
    time.tick();

    // A picture does not catch: the exception reaches the caller, and the panel's
    // gate and flags are back as they were.
    rig.host.failWindRun = true;
    EXPECT_THROW(rig.panel->getWindrunAsJPEG(), std::runtime_error);
    EXPECT_TRUE(rig.panel->gaugesCanRun());
    EXPECT_FALSE(rig.panel->displayInProgress());

    // A tick whose drawing throws (the wind run is drawn every 60th frame; while
    // nothing moves enough to be seen a frame comes every few ticks) is traced and
    // the animation goes on.
    time.tick(60 * GaugesThread::kRestingSteps);
    const QStringList traces = rig.host.traces();
    ASSERT_FALSE(traces.isEmpty());
    EXPECT_EQ(traces.last(), "Caught redraw exception: the wind-run store is unavailable");
    EXPECT_FALSE(rig.panel->displayInProgress());

    // Once the store answers again the ticks draw, and the picture's "draw
    // everything" is over: settled ticks leave the barometer be.
    rig.host.failWindRun = false;
    time.tick();
    const int asked = rig.host.pressureRequests.load();
    const int drawn = rig.panel->drawCount();
    time.tick(3 * GaugesThread::kRestingSteps);
    EXPECT_GE(rig.panel->drawCount(), drawn + 3);
    EXPECT_EQ(rig.host.pressureRequests.load(), asked);

    // And pictures work again.
    EXPECT_EQ(decoded(rig.panel->getWindrunAsJPEG()).size(), QSize(130, 148));

    // Through the picture files, a throwing drawing is a picture not written.
    rig.host.failWindRun = true;
    Logged log;
    const QString folder = qnd::test::makeScratchFolder(QStringLiteral("throwing-files")) + "/";
    EXPECT_FALSE(GaugePictureFiles::dumpGauges(*rig.panel, folder, log.entry(), {}).ok());
    EXPECT_EQ(log.lines.size(), 18);
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty());
}

TEST(PanelPicturesTest, PicturesAndTicksNeverDrawAtTheSameTime) {
    ClockScope time(1.7e9);
    PanelRig rig(false, QStringLiteral("overlap"));
    rig.panel->updateData(fullReading());
    std::atomic<bool> done{false};
    std::atomic<int> pictures{0};
    std::atomic<int> badSizes{0};
    // Pictures on another thread, as the web pages ask for them...
    std::thread asker([&] {
        rig.host.holdDrawingsOn = std::this_thread::get_id();
        for (int i = 0; i < 12; ++i) {
            const QByteArray jpeg = rig.panel->pictureAsJPEG(
                i % 2 ? GaugePicture::Barometer : GaugePicture::AllWithCommsCounts);
            const QSize size = decoded(jpeg).size();
            if (size != QSize(130, 148) && size != QSize(720, 400)) ++badSizes;
            ++pictures;
        }
        done = true;
    });
    // ...while the station's readings move the barometer on every tick here.
    WeatherReading r = fullReading();
    int ticks = 0;
    while (!done.load()) {
        r.rel_pressure_in_MB += 0.01f;
        rig.panel->updateData(r);
        time.tick();
        ++ticks;
    }
    asker.join();
    EXPECT_EQ(pictures.load(), 12);
    EXPECT_EQ(badSizes.load(), 0);
    EXPECT_GT(ticks, 0);
    EXPECT_GT(rig.host.pressureRequests.load(), 12);
    EXPECT_EQ(rig.host.mostDrawingsInside.load(), 1) << "two drawings of the panel overlapped";
}

TEST(PanelPicturesTest, ReadingsNoScaleCanHoldStillDraw) {
    constexpr float kInf = std::numeric_limits<float>::infinity();
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        float value;
    };
    const std::vector<Case> cases = {
        {"huge", 1e30f},        {"largest", std::numeric_limits<float>::max()},
        {"infinite", kInf},     {"minus infinite", -kInf},
        {"not a number", kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PanelRig rig(true, QStringLiteral("extreme"), true);
        WeatherReading r = fullReading();
        r.ext_temperature_in_C = r.int_temperature_in_C = r.dewpoint_in_C = c.value;
        r.windchill_in_C = r.rel_pressure_in_MB = r.precipitation_in_mm_per_hour = c.value;
        r.precipitation_in_mm_24hour = r.windspeed_in_KMH = r.average_windspeed_in_KMH = c.value;
        r.windgust_in_KMH_10_mins = r.solar_radiation_WM2 = r.uv_index = c.value;
        r.winddirection_in_degrees = r.average_winddirection = c.value;
        rig.host.windRun.windrun_max = c.value;
        rig.host.windRun.windrun_buckets[45] = c.value;
        rig.panel->updateData(r);
        for (int i = 0; i < 3; ++i) rig.panel->integrationTick();
        EXPECT_EQ(decoded(rig.panel->getAllAsJPEGWithCommsCounts()).size(), QSize(860, 400));
        EXPECT_EQ(rig.panel->drawCount(), 1);
    }
}

}  // namespace
