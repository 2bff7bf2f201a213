#pragma once
// What the web pages panes ask of the rest of the program: the relauncher, the
// simple-page generator, the custom web pages thread and the sheets they open.
//
// Thread-safety: main thread only.

#include <QString>
#include <QStringList>

namespace qnd::prefs {

class WebPaneHost {
public:
    virtual ~WebPaneHost() = default;
    /// Starts the relauncher.
    virtual void launchKicker() = 0;
    /// Stops the relauncher.
    virtual void quitKicker() = 0;
    /// The web folder: the stored webPath, tilde expanded, followed by "/QNDWeb".
    virtual QString getWebPath() = 0;
    /// Has the simple pages worker build the pages now without uploading them. The
    /// build runs on the worker: the window hears of it through setGeneratingPages and
    /// clearGeneratingPages.
    virtual void viewWebPages() = 0;
    /// Builds and uploads the simple pages now.
    virtual void uploadNow() = 0;
    /// Has the custom web pages thread make the pages once for the window.
    virtual void processCustomWebPagesNow() = 0;
    /// The files (absolute paths) the last custom pages run for the window wrote.
    virtual QStringList customWebPagesWritten() = 0;
    /// Opens the FTP account sheet for the custom pages' account or the simple one.
    virtual void showFTPDetails(bool customWeb) = 0;
    /// Opens the web-directory submission sheet on the window.
    virtual void showWebDirectory() = 0;
};

}  // namespace qnd::prefs
