#pragma once
// What the web cam pane asks of the web cam controller and its capture back-end.
//
// Thread-safety: main thread only.

#include <QList>
#include <QString>

namespace qnd::prefs {

class WebCamPaneHost {
public:
    struct Camera {
        QString uniqueId;     ///< what mySavedCamID holds
        QString displayName;  ///< the menu item's title
    };

    virtual ~WebCamPaneHost() = default;
    /// The capture devices: the video inputs, then the muxed (audio and video) ones.
    virtual QList<Camera> cameras() = 0;
    /// Pauses the web cam.
    virtual void doStop() = 0;
    /// Restarts the web cam.
    virtual void run(bool flag) = 0;
    /// Reopens the web cam's device (or picture source).
    virtual void reconfigure(bool flag) = 0;
    /// Resumes the web cam.
    virtual void doPlay() = 0;
    /// The web cam window is on screen.
    virtual bool isWebCamWindowShown() = 0;
    /// Releases the camera.
    virtual void removeCaptureDevice() = 0;
    /// The controller's web cam status (1: disabled).
    virtual void setWebCamStatus(int status) = 0;
    /// Re-reads the overlay settings.
    virtual void setOverlayAttributes() = 0;
    /// Re-reads the local picture file.
    virtual void forceReloadFromDiskForLocalFile() = 0;
    /// Enables the camera-settings button of the web cam window.
    virtual void enableCameraSettingsButton(bool enabled) = 0;
    /// Shows or hides the web cam window's preview.
    virtual void setPreviewVisible(bool visible) = 0;
    /// The older capture back-end is in use (read at start-up).
    virtual bool useOldWebCamCode() = 0;
    /// Shows the web cam window.
    virtual void showLiveVideo() = 0;
    /// Starts the web cam again as at start-up.
    virtual void runVideo() = 0;
};

}  // namespace qnd::prefs
