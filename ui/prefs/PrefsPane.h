#pragma once
// One pane (tab) of the preferences window, and what every pane is given.
//
// The window's load pass and save pass run in a fixed order of groups that crosses
// the panes (the speech service must hear of new speech settings before they are
// written; the unit keys are written before the data managers re-read them). The
// window walks the groups in order and hands each one to every pane; a pane acts on
// the groups it owns and ignores the others.
//
// Thread-safety: main thread only.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

namespace qnd {
class Defaults;
}

namespace qnd::prefs {

/// The load pass, in its order.
enum class LoadGroup {
    ReadTexts = 1,      ///< Location1search, Email1/2, SMS numbers, UserText read for later groups
    GeneralChecks,      ///< send_local_CB, OPSpeechCB, CopyLogCB
    WebPages,           ///< the web pages and FTP pane, then sendAdminEmail ... sendRecordEmail
    LocationNames,      ///< the three location fields, the user text field
    Colours,            ///< colours and graph look
    Mail,               ///< e-mail, SMS and the daily mails
    FixedAlerts,        ///< ice, rain and clear-sky alerts
    Units,              ///< the eight unit menus and lockTempDew
    Speech,             ///< the four speech boxes
    DockAndFloater,     ///< dock icon, speech location, floating picture
    WeatherService,     ///< the weather-service pane with its counters and state
    LatLong,            ///< latitude, longitude, elevation
    CwopCustomImagery,  ///< CWOP, custom pages, custom CGI with its state, FTP queues, imagery
    RainBucket,         ///< the rain-bucket alert
    CommsFailure,       ///< comms-failure sound and item
    Server,             ///< ServerCB
};
inline constexpr int kLoadGroups = 16;

/// The save pass, in its order.
enum class SaveStep {
    RainSeason = 1,    ///< rainSeasonStartMonth (tag), rainSeasonOffset, rainAnnualOffset
    GeneralChecks,     ///< OPSpeechCB, CopyLogCB, CFUserItemCB, CFPlaySoundCB, CFSoundRepeatInSecs,
                       ///< QNDServer
    SpeechAndSources,  ///< speech_pref_changed, checkSourcesEnabledState
    MailTexts,     ///< UserText, Email1/2, emailFrom ... SMS keys, sendAdminEmail, sendRecordEmail
    FixedAlerts,   ///< the fixed alerts' boxes and menus
    DailyMail,     ///< DailyTestEmail, emailDataMenu, the four data boxes
    Speech,        ///< hand the speech service the new values, then write the speech keys
    Units,         ///< each data manager re-reads the unit keys
    Dock,          ///< dock keys, speechLocationMenu
    Floater,       ///< floaterLocation (refused for a location not in use)
    WebCam,        ///< setupWebCamOptions
    CustomClears,  ///< SendCustomClearsCB, TwoMinuteWindRainClear
    Synchronise,   ///< the settings flushed to disk
    Redraw,        ///< update_dock_icon, then force_redraw(NO)
};
inline constexpr int kSaveSteps = 14;

/// The window's set-up after the load pass, in its order.
enum class SetUpStep {
    RuleList = 1,  ///< the custom-alert list gets its rules and selects row 0
    WebCam,        ///< setupWebCamOptions
    LookOptions,   ///< setupMiscOptions2 (with the sampling controls)
    UploadCounts,  ///< the weather-service counts and state start at 0
};

/// The questions, sheets and choosers a pane shows; tests answer them.
class PrefsDialogs {
public:
    virtual ~PrefsDialogs() = default;
    /// An alert with two buttons; true when the user chose the default button.
    virtual bool ask(const QString& title, const QString& text, const QString& defaultButton,
                     const QString& alternateButton, bool critical) = 0;
    /// A message with one "OK" button.
    virtual void inform(const QString& title, const QString& text, bool critical) = 0;
    /// An open-file chooser; `suffixes` limits the file types (empty: any file).
    virtual std::optional<QString> chooseFile(const QString& startFolder,
                                              const QStringList& suffixes) = 0;
    virtual std::optional<QString> chooseFolder() = 0;
};

/// What every pane is given.
struct PaneContext {
    Defaults& settings;
    PrefsDialogs& dialogs;
    /// Opens an address or a file with the user's default application (the platform
    /// call over QDesktopServices::openUrl; tests record it). False when nothing opened.
    std::function<bool(const QUrl&)> openUrl;
    /// A line for the program's log.
    std::function<void(const QString&)> log;
};

/// What the window offers its panes once they are in it.
class PrefsWindowAccess {
public:
    virtual ~PrefsWindowAccess() = default;
    /// Any pane's control by object name (a pane that enables another's controls);
    /// null when there is none.
    virtual QWidget* control(const QString& objectName) const = 0;
    /// The whole load pass again (after the simple pages' FTP account is stored).
    virtual void reloadWindow() = 0;
    /// The save pass (the test buttons save what is on screen first).
    virtual void runSavePass() = 0;
    /// The window sheets and choosers are shown on.
    virtual QWidget* window() = 0;
};

class PrefsPane : public QWidget {
    Q_OBJECT
public:
    PrefsPane(PaneContext context, QWidget* parent = nullptr)
        : QWidget(parent), ctx_(std::move(context)) {}

    /// The tab's title.
    virtual QString title() const = 0;
    virtual void load(LoadGroup) {}
    virtual void save(SaveStep) {}
    virtual void setUp(SetUpStep) {}

    /// Called by the window when it takes the pane in, before the first load pass.
    void attach(PrefsWindowAccess* window) { window_ = window; }

protected:
    /// Called first in the destructor of a pane whose controls call it back. The window
    /// going away moves the focus, and a line edit losing it says it finished editing:
    /// by then the pane is half destroyed, so its controls must no longer reach it.
    void detachControls() {
        for (QObject* control : findChildren<QObject*>())
            QObject::disconnect(control, nullptr, this, nullptr);
    }

    PaneContext ctx_;
    PrefsWindowAccess* window_ = nullptr;  ///< null until attached
};

}  // namespace qnd::prefs
