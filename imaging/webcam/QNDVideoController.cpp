/*
 * Supplies the current web cam picture from a camera, a local file or a remotely fetched file, and
 * has it saved when another part of the program asks. A save request starts a countdown of frames;
 * camera frames, or preview ticks for the file sources, bring it to zero, which sets
 * save_requested. The save tick then takes the picture, hands it to the writer and clears the
 * flag. Camera frames may arrive on the back-end's own thread, so the frame buffer has a lock and
 * the countdown and flag are atomic. Nothing is opened or timed before run().
 */
#include "imaging/webcam/QNDVideoController.h"

#include <QFileInfo>
#include <QMutexLocker>

#include "imaging/webcam/PreviewDisplay.h"
#include "imaging/webcam/WebCamHost.h"
#include "imaging/webcam/WebCamSizes.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

// Outside any namespace, as Q_INIT_RESOURCE needs.
static void initWebCamResources() {
    // A function-local static is initialised once even with several threads calling, so the
    // resource is registered a single time, before the first use of its path.
    static const bool done = [] {
        Q_INIT_RESOURCE(webcam);
        return true;
    }();
    static_cast<void>(done);
}

namespace qnd::webcam {

namespace {

qnd::Defaults& settings() {
    return qnd::Defaults::standard();
}

const QString kRemotePictureName = QStringLiteral("RemoteWebcamImage.tif");

}  // namespace

QString QNDVideoController::noImagePath() {
    initWebCamResources();
    return QStringLiteral(":/qnd/webcam/noimage_wc.jpg");
}

QNDVideoController::QNDVideoController(WebCamHost& host, WebCamPictureSink& writer,
                                       SourceMaker makeSource, qnd::Clock* clock)
    : host_(host), writer_(writer), makeSource_(std::move(makeSource)), clock_(clock) {
    // Only settings are read here; the timers and the camera wait for run().
    wcSource = settings().get(qnd::setting::webCamSource);
    localFilePath_ = settings().get(qnd::setting::webcamLocalFilePath);
    readAdjustmentSettings();
}

QNDVideoController::~QNDVideoController() {
    // The timer callbacks hold a bare pointer to this object, so they are cancelled before
    // anything is taken down.
    if (previewTimer_) previewTimer_->cancel();
    if (saveTimer_) saveTimer_->cancel();
    // The source may still be delivering on its own thread: it stops before this goes.
    if (source_) source_->release();
    source_.reset();
}

qnd::Clock& QNDVideoController::clock() const {
    return clock_ ? *clock_ : qnd::Clock::shared();
}

void QNDVideoController::setDisplay(PreviewDisplay* display) {
    display_ = display;
    // Null detaches the window. A new one is brought up to date at once with the scale, the
    // adjustments and the state of the settings button.
    if (!display_) return;
    display_->setScaleImage(settings().get(qnd::setting::previewImageScales));
    display_->setAdjustments(adjustments_, enableCameraAdjustments_);
    display_->setCameraSettingsEnabled(wcSource == kSourceCamera);
}

// ---- Start and stop ----

void QNDVideoController::run() {
    // Holds back redraws until a source has started; if the web cam is disabled or the camera
    // fails to open, it stays set.
    previewStop = true;
    // Both timers are armed before the check for a disabled web cam, so they also run after that
    // early return.
    armSaveTick();
    armPreviewTick(kCameraPreviewTick_s);
    setOverlayAttributes();
    readAdjustmentSettings();
    if (display_) display_->setAdjustments(adjustments_, enableCameraAdjustments_);

    // Disabled: the application controller holds status 1; the timers still run.
    if (!settings().get(qnd::setting::WebCamGlobalEnabled)) return;

    const int source = getWebCamSource();
    localFilePath_ = settings().get(qnd::setting::webcamLocalFilePath);
    // File sources need no device. One that is still open is not released here; reconfigure() does
    // that before it calls run().
    if (source == kSourceLocalFile || source == kSourceRemote) {
        enableCameraSettingsButton(false);
        host_.setWebCamStatus(kWebCamRunning);
        previewStop = false;
        return;
    }
    enableCameraSettingsButton(true);
    startCamera();
}

void QNDVideoController::startCamera() {
    const bool useOldCode = host_.useOldWebCamCode();
    // The newer back-end keeps an open device across run(); the older one is
    // always opened afresh.
    if (!useOldCode && source_ && source_->isOpen()) {
        host_.setWebCamStatus(kWebCamRunning);
        previewStop = false;
        return;
    }
    if (source_) {
        source_->release();
        source_.reset();
    }
    // An empty maker leaves source_ null, which then takes the same failure path as a camera that
    // does not open.
    if (makeSource_) source_ = makeSource_(useOldCode);
    const QSize size = sizeForIndex(settings().get(qnd::setting::webCamSizeMenu));
    const QString camId = settings().get(qnd::setting::mySavedCamID);
    const qnd::Status opened = source_
                                   ? source_->open(camId, size, this)
                                   : qnd::Status::notFound(QStringLiteral("no capture back-end"));
    if (!opened.ok()) {
        // A source that failed to open is dropped, so the next run() makes a new one instead of
        // reusing it.
        if (source_) source_->release();
        source_.reset();
        host_.setWebCamStatus(kWebCamNoCamera);
        host_.consoleTrace(QStringLiteral("QNDVideoController: Failed to open selected webcam"));
        return;
    }
    host_.consoleTrace(QStringLiteral("QNDVideoController: Acquired webcam."));
    host_.setWebCamStatus(kWebCamRunning);
    previewStop = false;
}

void QNDVideoController::removeCaptureDevice() {
    if (source_) {
        source_->release();
        source_.reset();
        host_.consoleTrace(QStringLiteral("QNDVideoController: Webcam released."));
    }
    // The status is about the camera only while the camera is the chosen source; a file source
    // keeps its own.
    if (getWebCamSource() == kSourceCamera) host_.setWebCamStatus(kWebCamNoCamera);
}

void QNDVideoController::reconfigure() {
    // Releasing first forces a fresh open. Otherwise run() could keep an open device with the old
    // camera or size.
    removeCaptureDevice();
    run();
}

void QNDVideoController::doPlay() {
    if (source_) source_->play();
}

void QNDVideoController::doStop() {
    if (source_) source_->pause();
}

void QNDVideoController::setPreviewVisible(bool visible) {
    // Playing needs both a visible preview and the camera as source; in every other case an
    // existing source is paused.
    if (visible && getWebCamSource() == kSourceCamera) {
        doPlay();
    } else {
        doStop();
    }
}

int QNDVideoController::getWebCamSource() {
    // Refreshes the cached source, which getImage() goes by, so a changed setting reaches the
    // pictures only after a call of this.
    wcSource = settings().get(qnd::setting::webCamSource);
    return wcSource;
}

void QNDVideoController::setOverlayAttributes() {
    // The writer takes the attributes first, because the redraw below is meant to show them.
    writer_.setOverlayAttributes();
    // The preview shows them at once.
    if (display_ && !previewStop) display_->redraw();
}

void QNDVideoController::enableCameraSettingsButton(bool enabled) {
    if (display_) display_->setCameraSettingsEnabled(enabled);
}

void QNDVideoController::forceReloadFromDiskForLocalFile() {
    // Any file modified after 1970 now counts as newer, so the next localFileImage() reads it from
    // disk again.
    oldFileModTime = 0.0;
}

// ---- The frame flow ----

void QNDVideoController::sendToWunderground() {
    request(&SaveRequests::weatherService);
}

void QNDVideoController::saveToDiskForCustomWeb() {
    request(&SaveRequests::customWeb);
}

void QNDVideoController::saveToDiskForMovie() {
    request(&SaveRequests::movie);
}

void QNDVideoController::saveToDiskForSimpleWeb() {
    request(&SaveRequests::simpleWeb);
}

void QNDVideoController::request(bool SaveRequests::*flag) {
    // Requests are flags, so asking twice for the same target before the save gives one picture,
    // not two.
    requests_.*flag = true;
    // A hidden preview's camera is paused: it must deliver the settle's frames.
    if (!host_.getWebCamVisible()) doPlay();
    int idle = 0;
    // The countdown starts only from 0. A request that comes while one is running does not
    // lengthen it and shares its picture.
    wait_frames.compare_exchange_strong(idle, kSettleFrames);
}

void QNDVideoController::countSettleFrame() {
    int left = wait_frames.load();
    while (left > 0) {
        // Frames and ticks can count at the same time from different threads. A failed exchange
        // reloads left and tries again, so no count is lost, and just one caller takes it from 1
        // to 0 and raises the save flag. At 0 nothing happens.
        if (wait_frames.compare_exchange_weak(left, left - 1)) {
            if (left == 1) save_requested.store(true);
            return;
        }
    }
}

bool QNDVideoController::acceptsFrames() const {
    // While a save is pending the settled frame has to stay in the buffer until the save tick has
    // taken it.
    return !save_requested.load();
}

void QNDVideoController::frameArrived(QImage frame) {
    // A frame that raced past acceptsFrames() still leaves the settled picture alone.
    if (save_requested.load()) return;
    QImage previous;
    {
        // Buffer and serial change under one lock, so cameraImage() never pairs a new serial with
        // an old frame.
        QMutexLocker lock(&frameLock_);
        previous.swap(mCurrentImageBuffer);
        mCurrentImageBuffer = std::move(frame);
        ++frameSerial_;
    }
    // The previous frame's pixels are let go outside the lock.
    previous = QImage();
    countSettleFrame();
}

void QNDVideoController::armPreviewTick(double delay_s) {
    // Each tick arms the next one. Cancelling first keeps a second run() from leaving two chains
    // of ticks side by side.
    if (previewTimer_) previewTimer_->cancel();
    previewTimer_ = clock().startTimer(delay_s, 0.0, [this] { updatePreview(); });
}

void QNDVideoController::armSaveTick() {
    if (saveTimer_) saveTimer_->cancel();
    saveTimer_ = clock().startTimer(kSaveTick_s, 0.0, [this] { saveTimerExpired(); });
}

void QNDVideoController::updatePreview() {
    // A resize holds the file pictures only until this tick; windowResizing() sets the flag again
    // while the resizing goes on.
    resizingInProgress = false;
    const int source = getWebCamSource();
    // Source and path are read at every tick, so a change in the settings counts without a
    // restart, and the next delay follows the new source.
    localFilePath_ = settings().get(qnd::setting::webcamLocalFilePath);
    const bool fileSource = source == kSourceLocalFile || source == kSourceRemote;
    armPreviewTick(fileSource ? kFilePreviewTick_s : kCameraPreviewTick_s);
    if (display_ && host_.getWebCamVisible() && !previewStop) display_->redraw();
    // A file or remote source has no frames of its own: each tick is one.
    if (fileSource) countSettleFrame();
}

void QNDVideoController::saveTimerExpired() {
    // Armed before the early return below, or the first tick without a pending save would be the
    // last.
    armSaveTick();
    if (!save_requested.load()) return;
    // Fetched in a statement of its own because it sets sourceError, which pictureState() passes
    // on to the writer.
    const QImage picture = getImage();
    // What the writer returns becomes the set of pending requests, replacing the flags just handed
    // over.
    requests_ = writer_.save(requests_, picture, pictureState());
    // Cleared after the writer is done, so that new frames are refused while the settled picture
    // is being saved.
    save_requested.store(false);
    // Ends the playing that request() started for a hidden preview.
    if (!host_.getWebCamVisible()) doStop();
}

// ---- The current picture ----

QImage QNDVideoController::getImage() {
    switch (wcSource) {
        case kSourceCamera:
            return cameraImage();
        case kSourceLocalFile:
            return localFileImage();
        case kSourceRemote:
            return remoteImage();
        default:
            return {};
    }
}

QImage QNDVideoController::noImage() {
    // Loaded at the first call and shared from then on; noImagePath() registers the resource
    // before the picture is read.
    static const QImage picture(noImagePath());
    return picture;
}

QImage QNDVideoController::cameraImage() {
    QImage frame;
    std::uint64_t serial = 0;
    {
        QMutexLocker lock(&frameLock_);
        // QImage shares its pixels until one side writes, so the lock is held only for a moment
        // and the adjustments run outside it.
        frame = mCurrentImageBuffer;  // shared, not copied
        serial = frameSerial_;
    }
    if (serial == oldImageBuffer_) {
        // Counts calls that find the same frame, not time: redraws and saves both add to it. Past
        // the limit the camera is taken to have stopped and the no-image picture is returned,
        // until a new serial resets the count.
        if (++videoErrorCount > kSameFrameLimit) {
            sourceError = kNoVideoFromCamera;
            WCImage = noImage();
            return WCImage;
        }
        // The same frame again: its picture is made already.
        if (sourceError == kPictureAvailable && !frame.isNull() && !WCImage.isNull())
            return WCImage;
    } else {
        videoErrorCount = 0;
    }
    sourceError = kPictureAvailable;
    // Before the first frame there is nothing to show; the serial is not remembered, and the
    // caller gets a null image.
    if (frame.isNull()) return {};
    oldImageBuffer_ = serial;
    // The newer back-end's frames go through the adjustments; the older one's
    // never do.
    if (enableCameraAdjustments_ && !host_.useOldWebCamCode()) {
        // Done once per frame and kept in WCImage, so repeated redraws cost nothing and changed
        // adjustment values show with the next frame.
        WCImage = applyAdjustments(frame, adjustments_);
    } else {
        WCImage = frame;
    }
    return WCImage;
}

QImage QNDVideoController::localFileImage() {
    // During a resize the last picture is reused rather than going to the disk for each redraw.
    if (resizingInProgress) return WCImage;
    const bool disabled = host_.getWebCamStatus() == kWebCamDisabled;
    const QFileInfo file(localFilePath_);
    if (!localFilePath_.isEmpty() && file.exists()) {
        const double modified =
            static_cast<double>(file.lastModified().toMSecsSinceEpoch()) / 1000.0;
        // The file is decoded again only when its time is later than the last one seen or the
        // window was resized; otherwise the picture in diskImage serves.
        if (modified > oldFileModTime || windowHasBeenResized) {
            windowHasBeenResized = false;
            oldFileModTime = modified;
            if (!disabled) diskImage = QImage(localFilePath_);
        }
        // A deep copy, so that whatever is done to the returned picture leaves diskImage as it was
        // read.
        WCImage = disabled ? QImage() : diskImage.copy();
    } else {
        WCImage = QImage();
        diskImage = QImage();
    }
    // Covers a missing file, an unreadable one and a disabled web cam alike. The caller gets the
    // no-image picture while WCImage itself stays null.
    if (WCImage.isNull()) {
        sourceError = kCouldNotReadLocalFile;
        return noImage();
    }
    sourceError = kPictureAvailable;
    return WCImage;
}

QImage QNDVideoController::remoteImage() {
    if (resizingInProgress) return WCImage;
    // The remote fetcher replaces the file whole, so a read sees one picture.
    WCImage = host_.getWebCamStatus() == kWebCamDisabled
                  ? QImage()
                  : QImage(host_.webFolder() + QLatin1Char('/') + kRemotePictureName);
    // A file that is absent, as after a fetch without a picture, loads as a null image and is
    // reported here as an error.
    if (WCImage.isNull()) {
        sourceError = kCouldNotReadRemoteFile;
        return noImage();
    }
    sourceError = kPictureAvailable;
    return WCImage;
}

PictureState QNDVideoController::pictureState() const {
    // A snapshot of the error left by the last getImage(), so it describes the picture only when
    // taken after that call.
    PictureState state;
    state.sourceError = sourceError;
    state.resizingInProgress = resizingInProgress;
    return state;
}

void QNDVideoController::drawOverlay(QImage& picture) {
    // The preview is drawn by the same writer that saves, and is told whether a weather service
    // save is pending.
    writer_.addOverlay(picture, pictureState(), requests_.weatherService);
}

// ---- The preview window ----

void QNDVideoController::previewWindowClosed() {
    settings().set(qnd::setting::webcamWinOpen, false);
    // A countdown or a pending save still needs the camera; saveTimerExpired() pauses it
    // afterwards when the preview is hidden.
    if (wait_frames.load() == 0 && !save_requested.load()) doStop();
    host_.videoClosing();
}

void QNDVideoController::windowResizing() {
    // The two flags end differently: this one lasts until localFileImage() has read the file
    // again, the other until the next preview tick.
    windowHasBeenResized = true;
    resizingInProgress = true;
}

void QNDVideoController::devicesDidChange(bool connected) {
    // Unplugging does nothing: the same-frame rule notices a camera that went.
    if (!connected) return;
    // The camera is released and opened again even if one was running, so playing has to be
    // resumed for a visible preview.
    reconfigure();
    if (host_.getWebCamVisible()) doPlay();
}

void QNDVideoController::setImageScales(bool scales) {
    settings().set(qnd::setting::previewImageScales, scales);
    // The window gets the value as the settings now hold it, not the argument.
    if (display_) display_->setScaleImage(settings().get(qnd::setting::previewImageScales));
}

void QNDVideoController::showCameraSettings() {
    // The back-end's own settings come first; the adjustments panel opens when there is no source
    // or it shows none.
    if (source_ && source_->showSettings()) return;
    if (display_) display_->showAdjustmentsPanel();
}

void QNDVideoController::setAdjustment(const AdjustmentValues& values, bool enabled) {
    // The members change before the settings and the window, so the next camera frame already uses
    // the new values.
    adjustments_ = values;
    enableCameraAdjustments_ = enabled;
    qnd::Defaults& s = settings();
    s.set(qnd::setting::WebCamSaturation, values.saturation);
    s.set(qnd::setting::WebCamBrightness, values.brightness);
    s.set(qnd::setting::WebCamContrast, values.contrast);
    s.set(qnd::setting::WebCamExposure, values.exposure);
    s.set(qnd::setting::WebCamNoiseLevel, values.noiseLevel);
    s.set(qnd::setting::WebCamSharpness, values.sharpness);
    s.set(qnd::setting::WebCamEnableCameraAdjustments, enabled);
    if (display_) display_->setAdjustments(adjustments_, enableCameraAdjustments_);
}

void QNDVideoController::readAdjustmentSettings() {
    // Called at construction and by each run(), so values changed in the settings by other code
    // take effect at the next run().
    const qnd::Defaults& s = settings();
    adjustments_.saturation = s.get(qnd::setting::WebCamSaturation);
    adjustments_.brightness = s.get(qnd::setting::WebCamBrightness);
    adjustments_.contrast = s.get(qnd::setting::WebCamContrast);
    adjustments_.exposure = s.get(qnd::setting::WebCamExposure);
    adjustments_.noiseLevel = s.get(qnd::setting::WebCamNoiseLevel);
    adjustments_.sharpness = s.get(qnd::setting::WebCamSharpness);
    enableCameraAdjustments_ = s.get(qnd::setting::WebCamEnableCameraAdjustments);
}

}  // namespace qnd::webcam
