#pragma once
// The one web cam of the program. It chooses where the picture comes from (a
// camera, a local picture file, or the remote picture the remote fetcher leaves
// in the web folder), keeps the current picture, drives the preview, and turns
// the consumers' requests into files through its picture writer.
//
// The frame flow: a request sets its flag, starts the camera when the preview is
// hidden, and starts a settle of 8 frames (camera frames, or preview ticks of a
// file or remote source). When the settle ends, save_requested holds the picture
// still (the camera source drops frames) until the next save tick (every 0.5 s)
// has written the files; then the flags are cleared and a hidden preview's
// camera pauses again. Two requests within one settle give one save.
//
// The current picture of a camera that sends the same frame to more than 200
// picture requests in a row is the bundle picture "noimage_wc.jpg" with source
// error 1 until a new frame arrives.
//
// Timers are one-shots on the clock service, re-armed by their own tick: the
// preview tick every 0.2 s for the camera and 2.0 s for a file or remote source,
// the save tick every 0.5 s.
//
// Thread-safety: main thread, except the FrameSink calls, which a capture source
// may make on a thread of its own. The newest frame is guarded by the frame lock;
// the settle count and save_requested are atomic.

#include <QImage>
#include <QMutex>
#include <QString>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "imaging/webcam/ImageAdjustments.h"
#include "imaging/webcam/WebCamPictureSink.h"
#include "platform/capture/CaptureSource.h"

namespace qnd {
class Clock;
class Timer;
}  // namespace qnd

namespace qnd::webcam {

class PreviewDisplay;
class WebCamHost;

/// Where the picture comes from (the setting webCamSource).
enum WebCamSource : int { kSourceCamera = 0, kSourceLocalFile = 1, kSourceRemote = 2 };

/// What the overlay prints instead of the weather (PictureState::sourceError).
enum SourceError : int {
    kPictureAvailable = 0,
    kNoVideoFromCamera = 1,
    kCouldNotReadLocalFile = 2,
    kCouldNotReadRemoteFile = 3,
};

class QNDVideoController final : public qnd::capture::FrameSink {
public:
    /// Makes the capture source of the back-end the run uses.
    using SourceMaker =
        std::function<std::unique_ptr<qnd::capture::CaptureSource>(bool useOldCode)>;

    /// Frames of the settle that a request waits for.
    static constexpr int kSettleFrames = 8;
    /// More than this many picture requests finding the same camera frame: no video.
    static constexpr int kSameFrameLimit = 200;
    static constexpr double kCameraPreviewTick_s = 0.2;
    static constexpr double kFilePreviewTick_s = 2.0;
    static constexpr double kSaveTick_s = 0.5;
    /// The picture shown and saved when there is none.
    static QString noImagePath();

    /// `clock`: the process's clock when null. Nothing runs until run().
    QNDVideoController(WebCamHost& host, WebCamPictureSink& writer, SourceMaker makeSource,
                       qnd::Clock* clock = nullptr);
    ~QNDVideoController() override;
    QNDVideoController(const QNDVideoController&) = delete;
    QNDVideoController& operator=(const QNDVideoController&) = delete;

    /// The preview window; null when it goes. Not owned.
    void setDisplay(PreviewDisplay* display);

    // ---- Driven by the application controller and the preferences ----

    /// (Re)starts the web cam: re-arms both timers, reads the adjustments, and
    /// (when the web cam is enabled) starts the source and sets the status. A
    /// camera is left paused: frames flow after doPlay().
    void run();
    /// Releases the camera; with the camera source the status becomes 0.
    void removeCaptureDevice();
    /// removeCaptureDevice(), then run().
    void reconfigure();
    void doPlay();
    void doStop();
    /// Shown with the camera source plays the camera; anything else pauses it.
    void setPreviewVisible(bool visible);
    /// The setting webCamSource, kept for the ticks.
    int getWebCamSource();
    /// The overlay settings changed: the preview shows them at its next drawing.
    void setOverlayAttributes();
    void enableCameraSettingsButton(bool enabled);
    /// The next picture request reads the local file again.
    void forceReloadFromDiskForLocalFile();

    // ---- The four save requests (main thread; only while the status is 2) ----

    void sendToWunderground();
    void saveToDiskForCustomWeb();
    void saveToDiskForMovie();
    void saveToDiskForSimpleWeb();

    // ---- The picture ----

    /// The current picture; null when there is none (no camera frame yet, or a
    /// source value outside the menu).
    QImage getImage();
    /// The state the overlay of the last picture needs.
    [[nodiscard]] PictureState pictureState() const;
    /// Draws the overlay the preview shows into `picture` (at its size).
    void drawOverlay(QImage& picture);

    // ---- Sent by the preview window ----

    /// The user closed the preview: the camera pauses unless a save is pending,
    /// webcamWinOpen becomes NO, and the host hears videoClosing.
    void previewWindowClosed();
    /// The window is being resized: the file sources keep their picture until the
    /// next preview tick, and the local file is read again after it.
    void windowResizing();
    /// A capture device came (true) or went (false).
    void devicesDidChange(bool connected);
    /// The scale check box: stored, and given back to the window.
    void setImageScales(bool scales);
    /// The camera's own settings dialog, or else the adjustments panel.
    void showCameraSettings();
    /// The adjustments panel: all seven settings stored; the sliders follow `enabled`.
    void setAdjustment(const AdjustmentValues& values, bool enabled);

    // ---- What tests and the window read ----

    [[nodiscard]] int waitFrames() const { return wait_frames.load(); }
    [[nodiscard]] bool saveRequested() const { return save_requested.load(); }
    [[nodiscard]] SaveRequests pendingRequests() const { return requests_; }
    [[nodiscard]] bool previewStopped() const { return previewStop; }
    [[nodiscard]] AdjustmentValues adjustments() const { return adjustments_; }
    [[nodiscard]] bool adjustmentsEnabled() const { return enableCameraAdjustments_; }

    // qnd::capture::FrameSink (any thread)
    [[nodiscard]] bool acceptsFrames() const override;
    void frameArrived(QImage frame) override;

private:
    void request(bool SaveRequests::*flag);
    /// One step of the settle; at its end the picture is held for the save.
    void countSettleFrame();
    void armPreviewTick(double delay_s);
    void armSaveTick();
    void updatePreview();
    void saveTimerExpired();
    void startCamera();
    void readAdjustmentSettings();
    QImage cameraImage();
    QImage localFileImage();
    QImage remoteImage();
    QImage noImage();
    qnd::Clock& clock() const;

    WebCamHost& host_;
    WebCamPictureSink& writer_;
    SourceMaker makeSource_;
    qnd::Clock* clock_;
    PreviewDisplay* display_ = nullptr;
    std::unique_ptr<qnd::capture::CaptureSource> source_;
    std::shared_ptr<qnd::Timer> previewTimer_;
    std::shared_ptr<qnd::Timer> saveTimer_;

    // The frame flow.
    SaveRequests requests_;
    std::atomic<int> wait_frames{0};
    std::atomic<bool> save_requested{false};

    // The newest camera frame and its serial number, guarded by frameLock_.
    mutable QMutex frameLock_;
    QImage mCurrentImageBuffer;
    std::uint64_t frameSerial_ = 0;
    // Main thread: the frame the last picture request found.
    std::uint64_t oldImageBuffer_ = 0;
    int videoErrorCount = 0;

    // The current picture.
    int wcSource = kSourceCamera;
    QString localFilePath_;
    int sourceError = kPictureAvailable;
    QImage WCImage;
    QImage diskImage;
    double oldFileModTime = 0.0;
    bool windowHasBeenResized = false;
    bool resizingInProgress = false;
    bool previewStop = true;

    AdjustmentValues adjustments_;
    bool enableCameraAdjustments_ = false;
};

}  // namespace qnd::webcam
