#pragma once
// The controller's side of the web cam overlay and files: the live readings, the
// date and time texts, the web cam status, the web folder from the settings, the
// custom web pages' picture sizes, the log, the compass words and the scripting
// keys' changes, answered from the collaborators the controller gives.
//
// Thread-safety: main thread only, as the web cam controller.

#include <functional>

#include "imaging/webcam/WebCamFilesHost.h"
#include "publish/UploadWorkers.h"

class LogManager;
class ScriptingKeys;

namespace qnd {
class Defaults;
}

class ControllerWebCamFilesHost final : public qnd::webcam::WebCamFilesHost {
public:
    struct Collaborators {
        /// The live reading in the user's units (the real-time updates'); NaN for a
        /// quantity the station does not measure.
        std::function<double(DataTypeCode)> realTime;
        std::function<QString()> dateText;
        std::function<QString()> timeText;
        std::function<int()> webCamStatus;
        qnd::Defaults& settings;
        /// Null before the worker chain made the custom web pages thread.
        std::function<CustomWebPagesThread*()> customPages;
        LogManager& log;
        /// Null before the main window has loaded: no changes then.
        std::function<ScriptingKeys*()> scriptingKeys;
    };

    explicit ControllerWebCamFilesHost(Collaborators with) : with_(std::move(with)) {}

    double realTimeValue(DataTypeCode code) override { return with_.realTime(code); }
    QString currentDateText() override { return with_.dateText(); }
    QString currentTimeText() override { return with_.timeText(); }
    int webCamStatus() override { return with_.webCamStatus(); }
    QString webFolder() override;
    bool needWebCam320() override { return pagesNeed(&CustomWebPagesThread::needWebCam320); }
    bool needWebCam640() override { return pagesNeed(&CustomWebPagesThread::needWebCam640); }
    bool needWebCam800() override { return pagesNeed(&CustomWebPagesThread::needWebCam800); }
    bool needWebCam1280() override { return pagesNeed(&CustomWebPagesThread::needWebCam1280); }
    void do_log_entry(const QString& text) override;
    QString compassWords(double degrees, int units) override;
    qnd::webcam::OverlayChanges changes() override;

private:
    /// NO without the custom pages thread.
    bool pagesNeed(bool (CustomWebPagesThread::*question)() const);

    Collaborators with_;
};
