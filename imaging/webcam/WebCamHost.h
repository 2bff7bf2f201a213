#pragma once
// What the web cam controller needs of the program around it: the web cam
// status every consumer tests, whether the preview window is shown, which
// camera back-end the run uses, the web folder the files go to, the console
// trace, and the word that the preview window closed. The application
// controller implements it; tests give their own.
//
// Thread-safety: called on the main thread only.

#include <QString>

namespace qnd::webcam {

/// The web cam status: 0 no camera (or it failed to open), 1 disabled, 2 running.
inline constexpr int kWebCamNoCamera = 0;
inline constexpr int kWebCamDisabled = 1;
inline constexpr int kWebCamRunning = 2;

class WebCamHost {
public:
    virtual ~WebCamHost() = default;
    virtual int getWebCamStatus() = 0;
    virtual void setWebCamStatus(int status) = 0;
    /// True while the live preview window is shown to the user.
    virtual bool getWebCamVisible() = 0;
    /// The back-end chosen for the run (WebCamUseOldCodeCB, read once at start).
    virtual bool useOldWebCamCode() = 0;
    /// The web folder (the tilde-expanded web path + "/QNDWeb"), without a closing "/".
    virtual QString webFolder() = 0;
    /// One line of the console trace (not the log window).
    virtual void consoleTrace(const QString& line) = 0;
    /// The preview window was closed by the user.
    virtual void videoClosing() = 0;
};

}  // namespace qnd::webcam
