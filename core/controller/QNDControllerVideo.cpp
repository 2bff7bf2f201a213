// The controller's side of the web cam and the daily movie: the live web cam
// window (made once, shown, hidden), the consumers' picture requests turned into
// save requests while the web cam runs, the movie's frame and its timer, the
// web cam's start-up with the missing-camera choices, and what the quit does.
//
// The upload threads hide the window only through a call queued to the main
// thread: widgets are never touched from their threads.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <limits>
#include <optional>

#include "core/controller/ControllerWebCamFilesHost.h"
#include "core/controller/ControllerWebCamHost.h"
#include "core/controller/QNDController.h"
#include "core/controller/ShortKeyText.h"
#include "core/controller/WindowFactory.h"
#include "core/controller/WindowLaunchers.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "core/log/LogManager.h"
#include "imaging/movie/DailyMovieController.h"
#include "imaging/webcam/QNDVideoController.h"
#include "imaging/webcam/WebCamFileWriter.h"
#include "imaging/webcam/WebCamHost.h"
#include "platform/CFormat.h"
#include "platform/Defaults.h"
#include "platform/ProcessEnd.h"
#include "platform/SettingsCatalogue.h"
#include "platform/capture/CaptureDevices.h"
#include "publish/worker/WebFolder.h"
#include "store/QNDDataManager.h"

namespace {

namespace wc = qnd::webcam;

// launchLiveVideo builds the web cam side once, from the bottom up: hosts and file writer, then
// the video controller that works on them, then window, device watcher and movie controller. The
// web cam status is the switch the rest depends on: picture requests pass only while it says
// running, and showLiveVideo refuses when the web cam is disabled. At start-up runVideo launches
// and runs the controller, then decides from the status whether to go on, quit or relaunch. The
// flag showing_video_preview keeps a queued close from hiding a preview that was opened on
// purpose.
qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

QString tr(const char* text) {
    return QCoreApplication::translate("QNDController", text);
}

// The log line written before the wait names the 10 seconds in words, so the two have to be
// changed together.
constexpr double kRelaunchWait_s = 10.0;

}  // namespace

// ---- The live web cam window ----

void QNDController::launchLiveVideo() {
    // A second call builds nothing: it closes the preview and goes on to the status check at the
    // end.
    if (liveVideoController) {
        videoClosing();
    } else {
        // The callbacks are matched by position, so their order must follow the members of
        // Collaborators. They capture this and look values up when called, not now.
        webCamHost_ = std::make_unique<ControllerWebCamHost>(ControllerWebCamHost::Collaborators{
            [this] { return getWebCamStatus(); },
            [this](int status) { setWebCamStatus(status); },
            [this] { return getWebCamVisible(); },
            [this] { return useOldWebCamCode(); },
            [] { return qnd::publish::webFolder(qnd::Defaults::standard()); },
            [](const QString& line) { QNDLog(line); },
            [this] { videoClosing(); },
        });
        // A maker, where one is set, has the first say on the writer. Without one, or if it
        // returns null, the file writer below is built.
        if (webCamWriterMaker_) webCamWriter_ = webCamWriterMaker_(*this);
        if (!webCamWriter_) {
            webCamFilesHost_ = std::make_unique<ControllerWebCamFilesHost>(
                ControllerWebCamFilesHost::Collaborators{
                    [this](DataTypeCode code) {
                        std::optional<float> value = realTime_.measuredRealTimeDataConverted(code);
                        // Without the station's own daily total, the stored rain today.
                        QNDDataManager* station = get_QNDdatamanager(0);
                        // Only the 24-hour rain has this second source, and only when the live
                        // reading is missing.
                        if (!value && code == DataType::Rain24Hours && station)
                            value = station->measuredDailyRain();
                        // NaN stands for "no value", so that a missing reading is not taken for a
                        // measured zero.
                        return value ? static_cast<double>(*value)
                                     : std::numeric_limits<double>::quiet_NaN();
                    },
                    [this] { return getCurrentDateAsString(); },
                    [this] { return getCurrentTimeAsString(); },
                    [this] { return getWebCamStatus(); },
                    qnd::Defaults::standard(),
                    [this]() -> CustomWebPagesThread* {
                        // The chain is looked up at each call, since it may not exist yet when the
                        // host is made.
                        return chain_ ? chain_->customWebPages() : nullptr;
                    },
                    log_,
                    [this] { return scriptingKeys(); },
                });
            webCamWriter_ = std::make_unique<wc::WebCamFileWriter>(*webCamFilesHost_,
                                                                   qnd::Defaults::standard());
        }
        liveVideoController = std::make_unique<wc::QNDVideoController>(*webCamHost_, *webCamWriter_,
                                                                       captureSources_, &clock());
        // The maker has to be registered before the launchers are asked for the window below. It
        // uses the video controller, which is why that was built first.
        launchers_->add(LaunchedWindowId::WebCam, [this]() -> std::unique_ptr<LaunchedWindow> {
            return windows_.makeVideoPreviewWindow(*liveVideoController);
        });
        liveVideoWindow_ = launchers_->as<VideoPreviewView>(LaunchedWindowId::WebCam);
        captureDevices_ = std::make_unique<qnd::capture::CaptureDeviceWatcher>(clock());
        // No receiver object is given, so the connection lasts as long as the watcher, and
        // liveVideoController has to stay alive for that time.
        QObject::connect(captureDevices_.get(), &qnd::capture::CaptureDeviceWatcher::deviceAdded,
                         [this] { liveVideoController->devicesDidChange(true); });

        movieHost_ = std::make_unique<ControllerMovieHost>(ControllerMovieHost::Collaborators{
            [this] { getMovieVideoFrame(); },
            [] { return qnd::publish::webFolder(qnd::Defaults::standard()); },
            [this](const QString& moviePath) { chain_->movieReady(moviePath); },
            [this](const QString& line) { do_log_entry(line); },
            [](const QString& line) { QNDLog(line); },
        });
        myDailyMovieController = std::make_unique<DailyMovieController>(*movieHost_, &clock());
    }
    // A first and a repeated launch both end with the preview hidden; showing it is left to
    // showLiveVideo.
    if (liveVideoWindow_) liveVideoWindow_->hidePreview();
    if (!settings().get(qnd::setting::WebCamGlobalEnabled)) setWebCamStatus(wc::kWebCamDisabled);
}

void QNDController::quitLiveVideo() {
    videoClosing();
}

void QNDController::videoClosing() {
    if (liveVideoWindow_) liveVideoWindow_->hidePreview();
    showing_video_preview.store(false);
}

void QNDController::closeWebcamWindow() {
    // A preview shown by showLiveVideo stays open. Its flag is cleared in videoClosing, not here.
    if (showing_video_preview.load()) return;
    if (liveVideoWindow_) liveVideoWindow_->hidePreview();
}

void QNDController::queueCloseWebcamWindow() {
    // The flag is tested when the queued call runs, so a preview opened in the meantime is kept.
    mainThread_.run([this] { closeWebcamWindow(); });
}

void QNDController::showLiveVideo() {
    qnd::Defaults& s = settings();
    // The status is read once, so both refusals below judge the same value.
    const int status = getWebCamStatus();
    // Before booted is set, a missing camera raises no alert here and the window still opens;
    // during start-up runVideo deals with that case.
    if (s.get(qnd::setting::webCamSource) == wc::kSourceCamera && status == wc::kWebCamNoCamera &&
        booted.load()) {
        alert(AlertRequest::Style::Critical,
              tr("QND was unable to find a camera. If you wish to use a web-cam with QND, please "
                 "ensure a Video4Linux camera is plugged in then select it from QND's "
                 "preferences."),
              tr("Also check the camera is not in use by another application, for example a "
                 "video call. Error number: %1")
                  .arg(-1),
              {tr("OK")});
        // The refused window is also recorded as not open.
        s.set(qnd::setting::webcamWinOpen, false);
        return;
    }
    if (status == wc::kWebCamDisabled) {
        alert(AlertRequest::Style::Critical,
              tr("Can't display video preview window as the web-cam is disabled in QND's "
                 "preferences."),
              QString(), {tr("OK")});
        s.set(qnd::setting::webcamWinOpen, false);
        return;
    }
    // The launch must come before bringForward, as it leaves the preview hidden, and before the
    // last line, which uses the controller without a test.
    if (!liveVideoController) launchLiveVideo();
    if (liveVideoWindow_) liveVideoWindow_->bringForward();
    // From here on closeWebcamWindow leaves the window alone.
    showing_video_preview.store(true);
    s.set(qnd::setting::webcamWinOpen, true);
    liveVideoController->setPreviewVisible(true);
}

// ---- Picture requests ----

void QNDController::getImageForWunderground() {
    // A request made while the web cam is not running is dropped, not kept for later. The three
    // requests below follow the same rule and differ only in who the picture is for.
    if (getWebCamStatus() == wc::kWebCamRunning && liveVideoController)
        liveVideoController->sendToWunderground();
}

void QNDController::handleCustomWebVideoFrame() {
    if (getWebCamStatus() == wc::kWebCamRunning && liveVideoController)
        liveVideoController->saveToDiskForCustomWeb();
}

void QNDController::getMovieVideoFrame() {
    if (getWebCamStatus() == wc::kWebCamRunning && liveVideoController)
        liveVideoController->saveToDiskForMovie();
}

void QNDController::getWebVideoFrame() {
    if (getWebCamStatus() == wc::kWebCamRunning && liveVideoController)
        liveVideoController->saveToDiskForSimpleWeb();
}

// ---- The daily movie ----

void QNDController::triggerMovieFrameCapture() {
    // Before launchLiveVideo has run there is no movie controller and the trigger does nothing.
    // The movie host's frame callback leads back to getMovieVideoFrame, so the running test
    // applies there too.
    if (myDailyMovieController) myDailyMovieController->doFrameCapture();
}

bool QNDController::processMovie() {
    QNDLog(QStringLiteral("ProcessMovie start"));
    QElapsedTimer took;
    took.start();
    // False covers both a missing movie controller and one that reports nothing added; the time is
    // logged either way.
    const bool added = myDailyMovieController && myDailyMovieController->processMovie();
    QNDLog(qnd::cformat("ProcessMovie took %2.3f seconds",
                        static_cast<double>(took.nsecsElapsed()) / 1e9));
    return added;
}

// ---- Start-up and quit ----

void QNDController::runVideo() {
    // Cleared first, so that it speaks for this start only; alertCycleRunning reads it later to
    // log and mail the missing camera.
    log_webcam_not_found = false;
    // The controller run on the next line is made here.
    launchLiveVideo();
    liveVideoController->run();
    qnd::Defaults& s = settings();
    // Judged only after run(). The same status with another picture source does not count as a
    // missing camera.
    const bool cameraMissing = getWebCamStatus() == wc::kWebCamNoCamera &&
                               s.get(qnd::setting::webCamSource) == wc::kSourceCamera;
    if (!cameraMissing) {
        // A start that is not missing its camera clears the count, so a later failure gets its
        // relaunch again.
        s.set(qnd::setting::webcamRebootCount, 0);
    } else if (s.get(qnd::setting::MissingWebCamStopsLaunch)) {
        // Answers count from 0, so 1 is Quit. Continuing leaves log_webcam_not_found false, so
        // alertCycleRunning does not report the camera a second time.
        const AlertAnswer answer =
            alert(AlertRequest::Style::Critical, tr("QND - Web Cam Not Found"),
                  shortKeyText("WebCamNotFound",
                               "The web cam could not be found. Check that it is plugged in and "
                               "not in use by another program, then choose it in the web cam "
                               "preferences."),
                  {tr("Continue To Run"), tr("Quit")});
        quitLiveVideo();
        // Closed by a quit, the program has ended already; the start-up stops after this.
        if (answer.is(1)) {
            // Once the event loop runs: the start-up is still under way here.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [this] { QNDQuit(); }, Qt::QueuedConnection);
            }
        }
    } else {
        if (s.get(qnd::setting::MissingWebCamCausesRelaunch)) {
            // The count allows one relaunch in a row. A stored 0 gives 1, which may relaunch; the
            // next start reads 1 and gives 2, which runs on without a camera.
            const int count = s.get(qnd::setting::webcamRebootCount) == 1 ? 2 : 1;
            s.set(qnd::setting::webcamRebootCount, count);
            // The count has to be written out before the process ends. If it were lost, the next
            // start would read 0 again and relaunch once more, over and over.
            static_cast<void>(s.synchronize());
            const bool kicker = s.get(qnd::setting::kicker);
            if (count == 1 && kicker) {
                log_.do_log_entry(
                    tr("***MissingWebCamCausesRelaunch: QUITTING QND IN 10 SECONDS BECAUSE "
                       "MissingWebCamCausesRelaunch IS SET TO YES ***"));
                pauseMainThread(kRelaunchWait_s);
                // The relauncher starts the program again.
                qnd::endProcessNow(QStringLiteral("QND: no web cam, relaunching."));
                // Leaving here skips the reset below, so the stored 1 is there for the next start.
                return;
            }
            // A count of 1 gets this far only when kicker is off, as nothing would start the
            // program again.
            if (count == 1) {
                log_.do_log_entry(
                    tr("***MissingWebCamCausesRelaunch: NO WEBCAM FOUND BUT NOT REBOOTING BECAUSE "
                       "MONITOR AND REBOOT QND IS NOT SET IN PREFERENCES***"));
            } else if (kicker) {
                log_.do_log_entry(
                    tr("***MissingWebCamCausesRelaunch: REBOOTED BUT STILL NO WEBCAM - RUNNING."));
            }
        }
        // The program stays up from here, so the count goes back to 0 and the next start without a
        // camera may relaunch once.
        s.set(qnd::setting::webcamRebootCount, 0);
        static_cast<void>(s.synchronize());
        log_webcam_not_found = true;
        quitLiveVideo();
    }
    // Checked again although launchLiveVideo did so, because run() came in between; the setting
    // has the last word on the status.
    if (!s.get(qnd::setting::WebCamGlobalEnabled)) setWebCamStatus(wc::kWebCamDisabled);
}

void QNDController::quitWebCam() {
    // Both steps are skipped when the web cam side was never launched, so a quit early in the
    // start-up is fine.
    if (myDailyMovieController) myDailyMovieController->tidyUpTempFiles();
    if (liveVideoController) liveVideoController->removeCaptureDevice();
}
