#pragma once
// The preferences window: one tab per pane, with OK and Cancel. It is made and
// loaded once at start-up and lives as long as the program; showing it again keeps
// what is on screen.
//
// The load pass hands the load groups, in order, to every pane; the save pass the
// save steps, then flushes the settings and has the program redraw. OK, Cancel and
// closing the window all save: no edit on screen is ever thrown away.
//
// It is also where the rest of the program reports to the panes (upload status,
// lookup progress, the SMS test button), and it keeps the two web pages' FTP
// passwords in the Secret Service.
//
// Thread-safety: main thread only, except getFTPPasswordString() and
// CustomWebGetFTPPasswordString(), which any thread may call (the FTP queues do).
// Reports from other threads reach it through queued calls onto the window.

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "platform/SecretStore.h"
#include "ui/UploadStatusDisplay.h"
#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/PrefsRoutes.h"

class QCloseEvent;
class QTabWidget;

namespace qnd::prefs {

class GeneralPane;
class PrefsFrameHost;

/// The panes that show what the program reports; any may be null (not there).
struct PrefsRouteTargets {
    LookupProgressView* lookup = nullptr;
    UploadStatusPanels* uploads = nullptr;
    WebPagesStatus* webPages = nullptr;
    MessagingStatus* messaging = nullptr;
};

class MyPrefsController final : public QWidget,
                                public UploadStatusDisplay,
                                public LookupProgressView,
                                public MessagingStatus,
                                public PrefsWindowAccess {
    Q_OBJECT
public:
    /// Builds the window (hidden) with its general pane and `panes`, restores its
    /// frame, runs the load pass and the set-up steps.
    MyPrefsController(PaneContext context, PrefsFrameHost& host,
                      std::vector<std::unique_ptr<PrefsPane>> panes, PrefsRouteTargets routes = {},
                      const SecretStore& secrets = SecretStore::shared());
    ~MyPrefsController() override;

    /// Shows the window and brings it to the front, without reloading it.
    void showPrefs();
    /// Shows the window open on `pane`'s tab.
    void showPane(const PrefsPane* pane);

    /// The load pass (every control from its key).
    void set_location_in_prefs_dialog();
    /// The save pass (every control to its key), flush and redraw.
    void handle_prefs();
    /// Cancel: saves exactly as closing does.
    void handle_prefs_cancel();

    /// The simple and the custom web pages' FTP passwords; nullopt when there is none
    /// or it could not be read. Any thread.
    std::optional<QString> getFTPPasswordString() const;
    std::optional<QString> CustomWebGetFTPPasswordString() const;
    /// Stores the password whole; a failure is logged and returned.
    SecretResult setPassword(const QString& password);
    SecretResult CustomWebsetPassword(const QString& password);

    QTabWidget* tabs() const { return tabs_; }
    GeneralPane* generalPane() const { return general_; }

    // UploadStatusDisplay
    void updateWithCustomWebStatus(int status) override;
    void updatePrefsWithCustomCGIState(int state, int packets_sent, int packets_not_acked,
                                       std::int64_t sent, double time_sent, double av_time,
                                       const QString& url_string) override;
    void updatePrefsWithWundergroundState(int state, int packets_sent, int packets_not_acked,
                                          std::int64_t sent, double time_sent,
                                          double av_time) override;
    void updatePrefsWithCWOPState(int state, int packets_sent, int acks) override;
    void setGeneratingPages() override;
    void clearGeneratingPages() override;

    // LookupProgressView
    void timedIncrementLocationLookupIndicator() override;
    void incrementLocationLookupIndicator() override;
    void finishLocationLookupIndicator() override;

    // MessagingStatus
    void clearCanDoSMSTest() override;
    void setCanDoSMSTest() override;
    void kickBrowser() override;

    // PrefsWindowAccess
    QWidget* control(const QString& objectName) const override;
    void reloadWindow() override;
    void runSavePass() override;
    QWidget* window() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void awakeFromNib();
    void saveFrame();
    void restoreFrame();
    void synchronise();
    SecretResult storePassword(int kind, const QString& password, const QString& which);
    std::optional<QString> readPassword(int kind) const;

    PaneContext ctx_;
    PrefsFrameHost& host_;
    PrefsRouteTargets routes_;
    const SecretStore& secrets_;
    QTabWidget* tabs_;
    GeneralPane* general_;
    std::vector<PrefsPane*> panes_;  ///< every pane, the general pane first; owned by tabs_
};

}  // namespace qnd::prefs
