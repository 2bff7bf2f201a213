// The controller's side of the web cam: the start-up's missing-camera choices,
// the live window's alerts, the consumers' requests (610, 611, the movie) turned
// into save requests only while the web cam runs and always answered, the window
// hidden for the upload threads only through the main thread, and the quit.

#include <gtest/gtest.h>

#include <QApplication>
#include <QRegularExpression>
#include <QWidget>
#include <memory>
#include <thread>

#include "core/controller/ChainWorkers.h"
#include "core/controller/WindowLaunchers.h"
#include "core/controller_fixture.h"
#include "imaging/webcam/QNDVideoController.h"
#include "imaging/webcam/WebCamHost.h"
#include "platform/Defaults.h"
#include "platform/PortMessage.h"
#include "platform/PortMessageIds.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakeCaptureSource.h"
#include "support/RecordingPictureSink.h"
#include "support/TestSupport.h"

namespace {

using namespace controller_test;
namespace wc = qnd::webcam;

// Drives a real controller with a fake camera and a recording picture writer put in place of the
// real ones, and checks what it does with the web cam. The two factories and the baseline settings
// are prepared in the constructor, so a test changes only what it needs and then calls startUp()
// or bootToRunning(). Results are read from the camera log, the recorded saves, the alerts and the
// stored settings. Upload and movie requests gather in the video controller and reach the writer
// as one save once the test clock has advanced.
class WebCamControllerTest : public ControllerTest {
protected:
    qnd::test::FakeCameraLog camera_;
    // Read when a source is made, not when the factory is installed, so a test must set it before
    // the start-up.
    bool cameraOpens_ = true;
    // Not owned: the factory hands the writer itself away and keeps only this pointer. It is null
    // until the factory has run, hence the check before it is used.
    qnd::test::RecordingPictureSink* writer_ = nullptr;
    QString folder_ = qnd::test::makeScratchFolder(QStringLiteral("controllerwebcam"));

    WebCamControllerTest() {
        // Counts each source made, apart from the opens, so a test can tell a camera that was
        // never touched from one that failed to open.
        captureSources_ = [this](bool) -> std::unique_ptr<qnd::capture::CaptureSource> {
            ++camera_.made;
            return std::make_unique<qnd::test::FakeCaptureSource>(
                camera_, cameraOpens_ ? qnd::Status::success()
                                      : qnd::Status::notFound(QStringLiteral("no camera")));
        };
        webCamWriter_ = [this](QNDController&) -> std::unique_ptr<wc::WebCamPictureSink> {
            auto writer = std::make_unique<qnd::test::RecordingPictureSink>();
            writer_ = writer.get();
            return writer;
        };
        // The baseline is a web cam switched on, its window closed, no relaunch counted and none
        // of the missing-camera choices taken. Without it a test would depend on what the settings
        // held before.
        setting("WebCamGlobalEnabled", "YES");
        setting("webCamSource", "0");
        setting("webcamWinOpen", "NO");
        setting("webcamRebootCount", "0");
        setting("MissingWebCamStopsLaunch", "NO");
        setting("MissingWebCamCausesRelaunch", "NO");
        setting("kicker", "NO");
    }

    /// A local picture file as the web cam's source: running without a camera.
    void useLocalFile() {
        // The picture is saved before the settings name it. ASSERT_TRUE can only be used in a
        // function that returns void, which is why this helper gives nothing back.
        const QString file = folder_ + QStringLiteral("/still.png");
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        ASSERT_TRUE(picture.save(file));
        setting("webCamSource", "1");
        setting("webcamLocalFilePath", file.toUtf8().constData());
    }

    // Reads the setting itself rather than the controller's view of it, because the count has to
    // survive from one start to the next.
    int storedRebootCount() const {
        return qnd::Defaults::standard().get(qnd::setting::webcamRebootCount);
    }
    // Needs a started controller that already has its video controller.
    wc::SaveRequests pending() { return controller().getVideoController()->pendingRequests(); }
};

// Starting from 1 makes the check meaningful: the 0 afterwards can only come from the successful
// start clearing it.
TEST_F(WebCamControllerTest, AFoundCameraRunsAndClearsTheRebootCount) {
    setting("webcamRebootCount", "1");
    startUp();
    EXPECT_EQ(controller().getWebCamStatus(), wc::kWebCamRunning);
    EXPECT_EQ(camera_.opens, 1);
    EXPECT_EQ(storedRebootCount(), 0);
    EXPECT_TRUE(alerts_.isEmpty());
}

// Checks that no source was even made, which is stricter than checking that none was opened.
TEST_F(WebCamControllerTest, ADisabledWebCamIsStatusOneAndOpensNoCamera) {
    setting("WebCamGlobalEnabled", "NO");
    startUp();
    EXPECT_EQ(controller().getWebCamStatus(), wc::kWebCamDisabled);
    EXPECT_EQ(camera_.made, 0);
}

// One row of the missing-camera table: the settings as text, the way setting() takes them, then
// the outcome expected from one start-up.
struct MissingCase {
    const char* name;
    const char* stopsLaunch;
    const char* causesRelaunch;
    const char* kicker;
    const char* countBefore;
    // Button indexes given to the alerts in turn: 0 is "Continue To Run", the first button. Empty
    // where no alert is expected.
    QList<AlertAnswer> answers;
    // What follows.
    int countAfter;
    bool alerted;
    bool ended;
    // Null where no log line is checked.
    const char* logLine;
};

// The last two rows show why a relaunch cannot repeat without end. With the count at 0 the start
// stores 1, pauses 10 seconds and ends; the next start finds 1, stores 0 and runs on without a
// camera. The row without the monitor setting neither ends nor counts, since nothing would start
// the program again.
TEST_F(WebCamControllerTest, AMissingCameraIsHandledAsTheSettingsAsk) {
    const MissingCase cases[] = {
        {"neither setting", "NO", "NO", "NO", "0", {}, 0, false, false, nullptr},
        {"stop, continue", "YES", "NO", "NO", "0", {0}, 0, true, false, nullptr},
        {"relaunch without monitor",
         "NO",
         "YES",
         "NO",
         "0",
         {},
         0,
         false,
         false,
         "***MissingWebCamCausesRelaunch: NO WEBCAM FOUND BUT NOT REBOOTING BECAUSE MONITOR AND "
         "REBOOT QND IS NOT SET IN PREFERENCES***"},
        {"relaunch, first start",
         "NO",
         "YES",
         "YES",
         "0",
         {},
         1,
         false,
         true,
         "***MissingWebCamCausesRelaunch: QUITTING QND IN 10 SECONDS BECAUSE "
         "MissingWebCamCausesRelaunch IS SET TO YES ***"},
        {"relaunch, relaunched start",
         "NO",
         "YES",
         "YES",
         "1",
         {},
         0,
         false,
         false,
         "***MissingWebCamCausesRelaunch: REBOOTED BUT STILL NO WEBCAM - RUNNING."},
    };
    for (const MissingCase& c : cases) {
        SCOPED_TRACE(c.name);
        relaunch();
        // The rows share one fixture, so what an earlier row recorded is emptied first or it would
        // be counted again here.
        alerts_.clear();
        ends_.clear();
        pauses_.clear();
        alertAnswers_ = c.answers;
        cameraOpens_ = false;
        setting("MissingWebCamStopsLaunch", c.stopsLaunch);
        setting("MissingWebCamCausesRelaunch", c.causesRelaunch);
        setting("kicker", c.kicker);
        setting("webcamRebootCount", c.countBefore);
        startUp();
        EXPECT_EQ(controller().getWebCamStatus(), wc::kWebCamNoCamera);
        EXPECT_EQ(storedRebootCount(), c.countAfter);
        // Stops the test on a wrong count, because the lines below index the first alert.
        ASSERT_EQ(alerts_.size(), c.alerted ? 1 : 0);
        if (c.alerted) {
            EXPECT_EQ(alerts_[0].title, QStringLiteral("QND - Web Cam Not Found"));
            EXPECT_EQ(alerts_[0].buttons,
                      (QStringList{QStringLiteral("Continue To Run"), QStringLiteral("Quit")}));
        }
        EXPECT_EQ(ends_.size(), c.ended ? 1 : 0);
        if (c.ended) {
            // The pause agrees with the 10 seconds announced in the log line.
            EXPECT_EQ(pauses_, QList<double>{10.0});
        }
        if (c.logLine) {
            EXPECT_EQ(count(QString::fromUtf8(c.logLine)), 1);
        }
    }
}

TEST_F(WebCamControllerTest, TheLiveWindowSaysWhyItCannotBeShown) {
    // No camera once booted.
    cameraOpens_ = false;
    // The program still reaches its running state without a camera, as the baseline asks for
    // neither a stop nor a relaunch.
    ASSERT_TRUE(bootToRunning());
    controller().showLiveVideo();
    ASSERT_EQ(alerts_.size(), 1);
    EXPECT_EQ(alerts_[0].title,
              QStringLiteral("QND was unable to find a camera. If you wish to use a web-cam with "
                             "QND, please ensure a Video4Linux camera is plugged in then select "
                             "it from QND's preferences."));
    EXPECT_EQ(alerts_[0].text,
              QStringLiteral("Also check the camera is not in use by another application, for "
                             "example a video call. Error number: -1"));
    EXPECT_EQ(alerts_[0].buttons, QStringList{QStringLiteral("OK")});
    // The setting was NO before, so this shows that a refused window isn't remembered as open.
    EXPECT_FALSE(qnd::Defaults::standard().get(qnd::setting::webcamWinOpen));
    EXPECT_FALSE(controller().getWebCamVisible());

    // Disabled.
    controller().setWebCamStatus(wc::kWebCamDisabled);
    // The status is changed in place, without a new start. The alert is added to the first one, so
    // it is found at index 1.
    controller().showLiveVideo();
    ASSERT_EQ(alerts_.size(), 2);
    EXPECT_EQ(alerts_[1].title,
              QStringLiteral("Can't display video preview window as the web-cam is disabled in "
                             "QND's preferences."));
    EXPECT_TRUE(alerts_[1].text.isEmpty());
    EXPECT_FALSE(controller().getWebCamVisible());
}

// The counterpart of the refused window: with a running camera the setting goes from NO to YES,
// playing starts once, and videoClosing() takes back the visible state.
TEST_F(WebCamControllerTest, TheLiveWindowShowsAndPlaysARunningCamera) {
    startUp();
    controller().showLiveVideo();
    EXPECT_TRUE(alerts_.isEmpty());
    EXPECT_TRUE(controller().getWebCamVisible());
    EXPECT_TRUE(qnd::Defaults::standard().get(qnd::setting::webcamWinOpen));
    EXPECT_EQ(camera_.plays, 1);
    controller().videoClosing();
    EXPECT_FALSE(controller().getWebCamVisible());
}

TEST_F(WebCamControllerTest, RequestsBecomeSavesOnlyWhileRunningAndAreAlwaysAnswered) {
    useLocalFile();
    ASSERT_TRUE(bootToRunning());
    ASSERT_EQ(controller().getWebCamStatus(), wc::kWebCamRunning);

    // Disabled: 611 and 610 save nothing, and 610 is still answered with 900.
    controller().setWebCamStatus(wc::kWebCamDisabled);
    qnd::PortMessage weatherService;
    weatherService.msgid = kWundergroundImageWanted;
    // Handed straight to the controller, so it is dealt with before the call returns. The custom
    // pages' message below goes through the port instead and has to be waited for.
    controller().handlePortMessage(weatherService);
    qnd::PortMessage pages;
    pages.msgid = kCustomWebVideoFrameWanted;
    controller().getMainThreadPort()->post(pages);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !workers_.customWebMessages().isEmpty(); }));
    EXPECT_EQ(workers_.customWebMessages(), QList<int>{kVideoFrameDone});
    controller().getMovieVideoFrame();
    controller().getWebVideoFrame();
    // Checked only after the answer to 610 has arrived, so the posted message has really been
    // handled by then.
    EXPECT_FALSE(pending().any());

    // Running: each becomes its save request, and 610 is answered all the same.
    controller().setWebCamStatus(wc::kWebCamRunning);
    controller().handlePortMessage(weatherService);
    controller().getMainThreadPort()->post(pages);
    // The answer given while disabled is still in the list, so the second one makes two.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return workers_.customWebMessages().size() == 2; }));
    EXPECT_EQ(workers_.customWebMessages().last(), kVideoFrameDone);
    controller().getWebVideoFrame();
    controller().triggerMovieFrameCapture();  // the movie timer's capture asks for its pictures
    // A copy taken before the clock moves, to be compared with what the writer receives.
    const wc::SaveRequests asked = pending();
    EXPECT_TRUE(asked.weatherService);
    EXPECT_TRUE(asked.customWeb);
    EXPECT_TRUE(asked.simpleWeb);
    EXPECT_TRUE(asked.movie);

    // The local file's settle: 8 ticks of 2 s, then one save with all four.
    ASSERT_NE(writer_, nullptr);
    // Eight ticks of 2 s are 16 s; 17 s passes the eighth and stays short of a ninth at 18 s.
    clock_.advance(17.0);
    ASSERT_EQ(writer_->saves.size(), 1);
    // All four requests share a single save instead of causing one each.
    EXPECT_EQ(writer_->saves[0].requests, asked);
    EXPECT_EQ(writer_->saves[0].picture.size(), QSize(320, 240));
}

TEST_F(WebCamControllerTest, UploadThreadsHideTheWindowOnlyThroughTheMainThread) {
    startUp();
    // Shown, but not at the user's asking.
    controller().windowLaunchers().bringForward(LaunchedWindowId::WebCam);
    QWidget* window = nullptr;
    // The window is looked up by its object name among the application's top-level widgets.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == QStringLiteral("videoPreviewWindow")) window = w;
    }
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(window->isVisible());

    std::thread upload([this] { controller().queueCloseWebcamWindow(); });
    // After the join the call has fully returned, yet the main thread has handled no events. The
    // window must therefore still be visible, and only the waiting below lets the queued close
    // run.
    upload.join();
    EXPECT_TRUE(window->isVisible());  // nothing was done on the upload thread
    EXPECT_TRUE(qnd::test::waitUntil([&] { return !window->isVisible(); }));

    // Shown to the user: it stays.
    controller().showLiveVideo();
    std::thread again([this] { controller().queueCloseWebcamWindow(); });
    again.join();
    // Gives the queued close its chance to run; without this the window would stay visible
    // whatever the controller decided.
    QCoreApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WebCamControllerTest, ProcessMovieIsTracedWithItsTime) {
    // Set up before the start-up so that it is already listening when the trace is written.
    clocklog_test::ConsoleCapture console;
    startUp();
    controller().processMovie();
    const QStringList lines = console.lines();
    EXPECT_TRUE(lines.contains(QStringLiteral("ProcessMovie start")));
    // Accepts one or more blanks before the number and exactly three decimals, for example
    // "ProcessMovie took 0.012 seconds".
    const QRegularExpression took(QStringLiteral("^ProcessMovie took +\\d+\\.\\d{3} seconds$"));
    EXPECT_EQ(lines.filter(took).size(), 1) << lines.join(QLatin1Char('\n')).toStdString();
}

TEST_F(WebCamControllerTest, TheQuitReleasesTheCamera) {
    startUp();
    // Makes sure that the one release counted below comes from the quit and not from the start-up.
    ASSERT_EQ(camera_.releases, 0);
    controller().applicationShouldTerminate();
    EXPECT_EQ(camera_.releases, 1);
    EXPECT_EQ(controller().getWebCamStatus(), wc::kWebCamNoCamera);
}

}  // namespace
