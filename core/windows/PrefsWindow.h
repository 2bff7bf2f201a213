#pragma once
// The preferences window as the controller sees it: the frame with every pane, the
// sheets the panes open (the FTP accounts, the CWOP servers, the web directory),
// and the reports the program hands it passed on to the panes that show them.
//
// Thread-safety: main thread only.

#include <QString>
#include <functional>
#include <memory>

#include "core/controller/ControllerWindows.h"
#include "ui/prefs/uploads/UploadsPaneHost.h"
#include "ui/prefs/web/WebPaneHost.h"

class CWOPSettingsSheet;
class ControllerPrefsHosts;
class FTPDetailsSheet;
class MailService;
class WebDirectoryDialog;

namespace qnd {
class Clock;
}
namespace qnd::publish {
class FTPAccountDetails;
class SecretStoreFTPPasswords;
}  // namespace qnd::publish
namespace qnd::prefs {
class MessagingPanes;
class PrefsPane;
class MyPrefsController;
class QtPrefsDialogs;
class UploadsPane;
class WebPagesPane;
}  // namespace qnd::prefs

class PrefsWindow final : public PrefsWindowView,
                          private qnd::prefs::WebPaneHost,
                          private qnd::prefs::UploadsPaneHost {
public:
    PrefsWindow(ControllerPrefsHosts& hosts, MailService* mail, qnd::Clock& clock,
                std::function<void(const QString&)> log);
    ~PrefsWindow() override;

    /// The frame, for tests that drive it.
    qnd::prefs::MyPrefsController& frame() { return *frame_; }

    void showPrefs() override;
    void showLocationsPane() override;
    /// The frame takes the reports itself.
    UploadStatusDisplay& uploadStatus() override;
    qnd::prefs::LookupProgressView& lookupProgress() override;
    qnd::prefs::MessagingStatus& messagingStatus() override;

private:
    // The web pages pane's host: the controller's, with the sheets shown here.
    void launchKicker() override;
    void quitKicker() override;
    QString getWebPath() override;
    void viewWebPages() override;
    void uploadNow() override;
    void processCustomWebPagesNow() override;
    QStringList customWebPagesWritten() override;
    void showFTPDetails(bool customWeb) override;
    void showWebDirectory() override;
    // The uploads pane's host: the controller's, with the CWOP sheet shown here.
    void SetWundregroundRunState(int state) override;
    void SetCWOPRunState(int state) override;
    void SetCustomCGIRunState(int state) override;
    void showCWOPDetails() override;
    double now() const override;

    ControllerPrefsHosts& hosts_;
    MailService* mail_;
    qnd::Clock& clock_;
    std::function<void(const QString&)> log_;
    std::unique_ptr<qnd::prefs::QtPrefsDialogs> dialogs_;
    std::unique_ptr<qnd::publish::SecretStoreFTPPasswords> ftpPasswords_;
    std::unique_ptr<qnd::publish::FTPAccountDetails> ftpAccounts_;
    std::unique_ptr<qnd::prefs::MessagingPanes> messaging_;
    qnd::prefs::WebPagesPane* webPages_ = nullptr;          // owned by the frame
    const qnd::prefs::PrefsPane* locationsPane_ = nullptr;  // owned by the frame
    std::unique_ptr<qnd::prefs::MyPrefsController> frame_;
    std::unique_ptr<FTPDetailsSheet> ftpSheet_;
    std::unique_ptr<CWOPSettingsSheet> cwopSheet_;
    std::unique_ptr<WebDirectoryDialog> webDirectory_;
};
