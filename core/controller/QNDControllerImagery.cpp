// The controller's imagery and remote web cam glue: the remote web cam fetcher
// (which also carries the update checks), the three imagery timers, the pictures
// the fetchers hand back, and each location's picture store.

#include <QCoreApplication>

#include "core/controller/ControllerImagery.h"
#include "core/controller/ControllerWindows.h"
#include "core/controller/QNDController.h"
#include "core/controller/UpdateCheckSchedule.h"
#include "core/controller/WindowLaunchers.h"
#include "core/controller/WorkerChain.h"
#include "core/log/ConsoleTrace.h"
#include "imaging/imagery/DesktopPictureSetter.h"
#include "imaging/imagery/QNDImagery.h"
#include "imaging/remote/QNDVideoRemoteFetcherThread.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/DesktopPicture.h"
#include "platform/SettingsCatalogue.h"
#include "platform/WorkerThread.h"
#include "store/DataPaths.h"

namespace {

// Runs the remote web cam worker and the periodic picture fetches of three locations. imagery()
// builds the shared imagery object on first use, and the methods that touch imagery_ directly call
// it beforehand, because the pointer is null until then. Fetching runs as a chain:
// initImageryTimers arms a first timer per location, and each updateImagery method arms its own
// next timer and then starts the fetch. Pictures handed back enter through imageryIsReady. Viewer
// updates go through imageViewer(), which gives null while there is no viewer window.
QString tr(const char* text) {
    // The context must match the one in the translation files; without a match Qt returns the
    // source text itself.
    return QCoreApplication::translate("QNDController", text);
}

// Every location's first fetch comes this long after start-up.
constexpr double kFirstImageryFetch_s = 60.0;

/// The imagery service's TIFF handed to the desktop (its portal, or GNOME's setting).
class DesktopPictureOfThisDesktop final : public DesktopPictureSetter {
public:
    explicit DesktopPictureOfThisDesktop(qnd::DesktopPicture::Options options)
        : desktop_(std::move(options)) {}
    int SetDesktopPicture(const QString& tiffPath) override {
        // The interface speaks in ints: 0 for success and -1 for any failure, so the reason held
        // in the status does not reach the caller.
        return desktop_.setDesktopPicture(tiffPath).ok() ? 0 : -1;
    }

private:
    qnd::DesktopPicture desktop_;
};

}  // namespace

void QNDController::launchRemoteWebcamThread() {
    // Without the main thread's port the fetcher would have nowhere to report, and a second call
    // must not replace a running worker.
    if (!mainThreadPort_ || remoteWebcamThread_) return;
    do_log_entry(tr("Launching remote webcam thread..."));
    // Has to come before the options are filled: it creates the schedule whose pointer the update
    // check captures.
    startUpdateChecks();
    UpdateCheckSchedule* checks = updateChecks_.get();
    QNDVideoRemoteFetcherThread::Options options;
    // Captures a bare pointer, so updateChecks_ must stay alive for as long as the fetcher may
    // call this.
    options.updateCheck = [checks] { checks->checkForUpdate(); };
    remoteWebcamThread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Remote webcam"));
    QNDVideoRemoteFetcherThread* fetcher =
        remoteWebcamThread_->start(std::make_unique<QNDVideoRemoteFetcherThread>(
            clock(), qnd::Defaults::standard(), std::move(options)));
    if (!fetcher) return;
    qnd::MessagePort* port = mainThreadPort_.get();
    // The fetcher and the port are captured as bare pointers; the controller keeps owning the
    // port, which must outlive the posted work.
    remoteWebcamThread_->post(
        [fetcher, port] { fetcher->QNDVideoRemoteFetcherThreadMethod(port); });
}

QNDImagery& QNDController::imagery() {
    if (!imagery_) {
        ControllerImagery::Services services;
        // Asks chain_ at each call instead of storing a port, so the answer follows the chain's
        // present state.
        services.fetcherPort = [this](int location) { return chain_->getIFThreadPort(location); };
        services.mainThreadPort = [this] { return mainThreadPort_.get(); };
        services.stopSpinner = [this] { stopImagerySpinner(); };
        services.viewerRedraw = [this] {
            if (ImageViewerView* viewer = imageViewer()) viewer->forceRedraw();
        };
        services.log = [this](const QString& line) { do_log_entry(line); };
        services.console = [](const QString& line) { QNDLog(line); };
        qnd::DesktopPicture::Options desktop;
        // Reads the setting each time it is asked for, so a changed path needs no rebuild of the
        // imagery.
        desktop.webPath = [] { return qnd::Defaults::standard().get(qnd::setting::webPath); };
        desktop.log = [this](const QString& line) { do_log_entry(line); };
        desktop.clock = &clock();
        imagery_ = std::make_unique<ControllerImagery>(
            std::move(services), std::make_unique<DesktopPictureOfThisDesktop>(std::move(desktop)),
            [](int location) {
                // Locations count from 0 in the code and from 1 on disk: location 0 gives a folder
                // ending in /Location1/Imagery/.
                return DataPaths::dataFolder() +
                       QStringLiteral("/Location%1/Imagery/").arg(location + 1);
            },
            qnd::Defaults::standard(), clock());
    }
    return imagery_->imagery();
}

ImageryDataManager* QNDController::getImageryDataManager(int location) {
    // Called for its side effect: it makes sure imagery_ exists before the next line uses it.
    imagery();
    return imagery_->getImageryDataManager(location);
}

void QNDController::imageryIsReady(const QByteArray& bytes, int location) {
    imagery().imageryIsReady(bytes, location);
}

void QNDController::initImageryTimers() {
    imagery();
    const std::array<void (QNDController::*)(), 3> actions{&QNDController::updateImagery1,
                                                           &QNDController::updateImagery2,
                                                           &QNDController::updateImagery3};
    for (int location = 0; location < 3; ++location) {
        // A reference to the stored slot, so the assignment below replaces the kept timer and not
        // a local copy.
        std::shared_ptr<qnd::Timer>& timer = imagery_->timer(location);
        // On a repeated call the old timer is cancelled, otherwise two fetch chains would run for
        // one location.
        if (timer) timer->cancel();
        const auto action = actions[static_cast<size_t>(location)];
        timer =
            clock().startTimer(kFirstImageryFetch_s, 0.0, [this, action] { (this->*action)(); });
    }
}

namespace {

// The interval is read again at each fetch, so a changed setting counts from the next.
void rearmThenFetch(ControllerImagery& parts, qnd::Clock& clock, int location,
                    std::function<void()> again) {
    std::shared_ptr<qnd::Timer>& timer = parts.timer(location);
    if (timer) timer->cancel();
    // Armed before the fetch starts, so the interval counts from one start to the next: at 600 s
    // the next fetch is due 600 s after this one begins, however long the download takes.
    timer = clock.startTimer(parts.imagery().getImageryUpdateRateInSeconds(location), 0.0,
                             std::move(again));
    parts.imagery().fetchImageryForLocation(location);
}

}  // namespace

void QNDController::updateImagery1() {
    imagery();
    // The method's number is one above the location it serves: updateImagery1 is for location 0,
    // and the callback leads back to the same method.
    rearmThenFetch(*imagery_, clock(), 0, [this] { updateImagery1(); });
}

void QNDController::updateImagery2() {
    imagery();
    rearmThenFetch(*imagery_, clock(), 1, [this] { updateImagery2(); });
}

void QNDController::updateImagery3() {
    imagery();
    rearmThenFetch(*imagery_, clock(), 2, [this] { updateImagery3(); });
}

// ---- The imagery viewer ----

ImageViewerView* QNDController::imageViewer() {
    // Callers have to test the result: it is null before the launchers exist and until the viewer
    // window has been made.
    if (!launchers_ || !launchers_->isMade(LaunchedWindowId::ImageViewer)) return nullptr;
    return launchers_->as<ImageViewerView>(LaunchedWindowId::ImageViewer);
}

void QNDController::stopImagerySpinner() {
    if (ImageViewerView* viewer = imageViewer()) viewer->stopSpinner();
}

void QNDController::animationUpdate() {
    if (ImageViewerView* viewer = imageViewer()) viewer->animationUpdate();
}
