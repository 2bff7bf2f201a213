#pragma once
// What the controller asks of each of its windows, and nothing more: it shows,
// raises and closes them, feeds them texts and values, and is told of the user's
// commands through the callbacks it hands over when a window is made. The windows
// themselves (Qt widgets) live in core/windows/ and are made by a WindowFactory;
// the controller never reaches inside one.
//
// The log window is the log's sink and the boot window its start-up mirror
// (core/log/LogInterfaces.h); the comms-failure window and the progress windows
// have their interfaces beside their models in core/stationhost/.
//
// Thread-safety: every window is called on the main thread only, except a gauge
// panel's updateData(), which the live update calls on the station driver thread.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "core/controller/HelpLinks.h"
#include "core/controller/LaunchedWindow.h"
#include "core/log/LogInterfaces.h"
#include "core/sampling/RealTimeSinks.h"
#include "core/tools/LocationLookupInterfaces.h"
#include "platform/Status.h"
#include "store/DataTypeCode.h"
#include "store/MinMaxStruct.h"
#include "ui/UploadStatusDisplay.h"
#include "ui/prefs/PrefsRoutes.h"

class GaugePanelHost;

/// The log window: the log writes into it; the controller brings it forward.
class LogWindowView : public LogSink, public LaunchedWindow {};

/// The location browser sheet, made once; the place lookup shows it.
class LocationBrowserView : public LocationBrowser, public LaunchedWindow {};

/// The journal window over the controller's JournalModel.
class JournalView : public LaunchedWindow {
public:
    /// The names of the locations changed in the preferences.
    virtual void locationsChanged() = 0;
};

/// A document shipped with the program (HTML), in a window of its own.
class DocumentWindowView {
public:
    virtual ~DocumentWindowView() = default;
    /// Loads the document at `path` and brings the window to the front; false (the
    /// window left as it was) when it cannot be read.
    virtual bool showDocument(const QString& path) = 0;
};

/// The imagery viewer: the stored satellite or radar pictures of a location.
class ImageViewerView : public LaunchedWindow {
public:
    /// Shows the picture for the graphs' scroll position (or the loop's) again.
    virtual void forceRedraw() = 0;
    /// A tick of the clock service's imagery animation timer.
    virtual void animationUpdate() = 0;
    /// A fetch ended: the busy bar stops.
    virtual void stopSpinner() = 0;
};

/// The data export window.
class DataExportView : public LaunchedWindow {
public:
    /// The period to export, as texts the window reads.
    virtual void setDates(const QString& from, const QString& to) = 0;
};

/// The data viewer: one day of the station's location.
class DataViewerView : public LaunchedWindow {
public:
    /// Reloads the shown day when it is today, and the table.
    virtual void forceUpdate() = 0;
    /// While the station's history is awaited: empty cells, no edits.
    virtual void disable() = 0;
    virtual void enable() = 0;
};

/// The about box: the credits and the version line, shown on demand.
class AboutBoxView {
public:
    virtual ~AboutBoxView() = default;
    /// Shows the box (not modal) with `credits` (rich text) and `version`.
    virtual void showAbout(const QString& credits, const QString& version) = 0;
};

/// The boot window: the log mirrors its start-up entries and progress into it.
class BootWindowView : public LogBootMirror {
public:
    /// Shows the window and brings it to the front.
    virtual void bringForward() = 0;
    /// The bar runs from 0 to `maximum` (log steps are fractions of one).
    virtual void setProgressRange(double maximum) = 0;
};

/// The quit window, shown while the program shuts down in order.
class QuitWindowView {
public:
    virtual ~QuitWindowView() = default;
    virtual void showQuitting() = 0;
};

/// A current-conditions gauge panel (the one on screen, or the one the web pictures
/// are drawn from). It takes every live reading as a CurrentConditionsPanel.
class GaugePanelView : public CurrentConditionsPanel {
public:
    /// Binds the panel to what it reads (again, once the web panel's driver exists).
    virtual void registerHost(GaugePanelHost* host) = 0;
    /// Today's extremes for the thermometers' markers and the dials' ranges.
    virtual void setMinMax(const MinMaxStruct& today) = 0;
    /// The solar gauges shown or not; the panel widens or narrows.
    virtual void setShowSolar(bool show) = 0;
    virtual void forceRedraw() = 0;
    /// Writes the panel's pictures into `folder` for the web pages, logging each
    /// failure through `log`. Called on the web pages' thread.
    virtual qnd::Status writePictures(const QString& folder,
                                      const std::function<void(const QString&)>& log) {
        static_cast<void>(folder);
        static_cast<void>(log);
        return qnd::Status::notFound(QStringLiteral("This gauge panel draws no pictures."));
    }
    /// The whole panel above its footer as JPEG bytes, for the simple web pages;
    /// empty when the panel draws no pictures. Called on the web pages' thread.
    virtual QByteArray allDialsJpeg() { return {}; }
};

/// What the main window's menus and its controls ask of the program.
struct MainWindowCommands {
    std::function<void()> updateNow;
    std::function<void()> quit;
    std::function<void()> showLog;
    std::function<void()> showGauges;
    std::function<void()> showStats;
    /// A graph window (its row in the window sets' order) and the window sets (tags 1-5).
    std::function<void(int row)> showGraph;
    std::function<void(int tag)> saveWindowSet;
    std::function<void(int tag)> restoreWindowSet;
    std::function<void()> restoreDefaultWindowSet;
    /// The graph control panel (the layout last chosen), the switch between its two
    /// layouts, and the floating picture.
    std::function<void()> showGraphControls;
    std::function<void()> showVController;
    std::function<void()> showHController;
    std::function<void()> showFloater;
    /// The custom-alert rule editor and the rule tester.
    std::function<void()> showRules;
    std::function<void()> showRulesTester;
    /// The preferences window.
    std::function<void()> showPrefs;
    /// The active station driver's own settings window.
    std::function<void()> showHardwareSettings;
    /// Asks whether to forget the station's connection and quit, so that the next
    /// start opens the station set-up window.
    std::function<void()> configureComms;
    /// The gauges' midnight-reset check box was changed by the user.
    std::function<void(bool checked)> gaugesResetMinMaxChanged;
    /// Asked when the last window with the menus closes: true to quit.
    std::function<bool()> askQuitOrKeepRunning;
    /// True once the quit runs (windows then close without a question).
    std::function<bool()> quitting;
    /// The user closed the gauges window or the log window (not to quit).
    std::function<void()> gaugesClosed;
    std::function<void()> logClosed;
    /// The windows kept by the launchers: shown, and whether the program has one
    /// (the menu items of the others are disabled).
    std::function<void(LaunchedWindowId)> showWindow;
    std::function<bool(LaunchedWindowId)> windowAvailable;
    /// The Help menu: the about box, the user manual and the help links.
    std::function<void()> showAboutBox;
    std::function<void()> displayManual;
    std::function<void(HelpLink)> openHelpLink;
    /// The shipped documents, and the test data of the three locations (then quits).
    std::function<void()> displayReleaseNotes;
    std::function<void()> displayLicense;
    std::function<void()> displayTechManual;
    std::function<void()> debugGenArchive;
};

/// The main window with the gauge panel, the status field and the menus; the same
/// menus are carried by the log window, and one of the two is kept within reach.
class MainWindowView {
public:
    virtual ~MainWindowView() = default;
    virtual void show() = 0;
    virtual void hide() = 0;
    virtual void raise() = 0;
    /// Makes the window the active one (a second start asked for it).
    virtual void activate() = 0;
    /// The status field's text.
    virtual void setStatusText(const QString& text) = 0;
    /// Sets the gauges' midnight-reset check box without reporting the change.
    virtual void setGaugesResetMinMax(bool checked) = 0;
    /// Fits the window to the panel after it grew or shrank for the solar gauges.
    virtual void fitToPanel() = 0;
    /// True when one of the windows with the menus is shown.
    virtual bool anyMenuWindowShown() const = 0;
    /// An item of the Tools menu titled `title`, without key equivalent; choosing it
    /// runs `chosen`. A main window without menus has nowhere to put it.
    virtual void addToolToMenu(const QString& title, std::function<void()> chosen) {
        static_cast<void>(title);
        static_cast<void>(chosen);
    }
};

/// The user's custom graphs: their menu items, their editor windows and their web
/// pictures. Main thread, except getAsJpeg().
class CustomGraphsView {
public:
    virtual ~CustomGraphsView() = default;
    /// Fills the Custom Graphs menu and opens the graphs whose windows were open.
    virtual void start() = 0;
    /// Draws every graph's screen view again (after each sample and unit change).
    virtual void forceRedraw() = 0;
    /// The built-in graphs' scroll position, for the rolling custom graphs.
    virtual void setScrollIndex(int index) = 0;
    /// The program has begun to quit: windows closed from now on stay open on file.
    virtual void shutDown() = 0;
    /// The JPEG of the graph whose web tag is `webTag`, at its web size; empty when no
    /// graph has it. Any thread (the custom web pages thread asks).
    virtual QByteArray getAsJpeg(const QString& webTag) const = 0;
};

/// The fifteen graph windows, by their row in the window sets' order
/// (core/controller/GraphWindowSets.h). Made once and kept; a window closed by the
/// user is only hidden.
class GraphWindowsView {
public:
    virtual ~GraphWindowsView() = default;
    /// Shows the window of that row drawing its quantity (`code`) for the locations
    /// in use and shown, and brings it to the front.
    virtual void showGraph(int row, DataTypeCode code) = 0;
    virtual void hideGraph(int row) = 0;
    virtual bool isShown(int row) const = 0;
    /// The window's frame as a text setFrame() takes back.
    virtual QString savedFrame(int row) const = 0;
    virtual void setFrame(int row, const QString& frame) = 0;
    /// The window's place in the factory layout, as a text setFrame() takes.
    virtual QString factoryFrame(int row) const = 0;
    /// Whether these frames, one per window in row order, leave every window's title
    /// bar in sight: each window on a screen, none over another.
    virtual bool leaveTitleBarsVisible(const QStringList& frames) const = 0;
    /// Draws every shown graph afresh.
    virtual void redrawAll() = 0;
};

/// The two graph control panels, horizontal and vertical, one shown at a time and
/// kept alike by themselves. They store what their controls stand for and report to
/// the program through ControlPanelActions; the program tells them what to show.
class GraphPanelsView {
public:
    virtual ~GraphPanelsView() = default;
    /// Shows that panel, records it open and sets its controls from the settings.
    virtual void showHControlPanel() = 0;
    virtual void showVControlPanel() = 0;
    /// Switches to that layout (records the choice), fading one panel into the other.
    virtual void showHController() = 0;
    virtual void showVController() = 0;
    virtual void changeFwdButtonsStatus(bool enabled) = 0;
    virtual void changeBackButtonsStatus(bool enabled) = 0;
    /// Both date fields show `dateText`; the titles say the present or the past.
    virtual void showScrolledDate(const QString& dateText, bool historical) = 0;
    /// A date handed over from elsewhere (the journal): shown in both date fields
    /// and, when it reads as a date, gone to.
    virtual void viewDate(const QString& text) = 0;
    virtual void setStatusText(const QString& text) = 0;
    /// Both panels' fetch spinner of a location (0-2) turns or stops.
    virtual void setLookupBusy(int location, bool busy) = 0;
    /// Both panels' graph keys draw afresh.
    virtual void forceKeyRedraw() = 0;
};

/// The floating conditions picture.
class FloaterWindowView {
public:
    virtual ~FloaterWindowView() = default;
    /// Shows the window, brings it to the front and draws it afresh.
    virtual void showFloater() = 0;
    virtual void forceRedraw() = 0;
};

/// The custom-alert rule editor and the rule tester, made once and kept.
class RuleWindowsView {
public:
    virtual ~RuleWindowsView() = default;
    /// The editor on a new rule.
    virtual void newRule() = 0;
    /// The editor on the rule at that index of the list.
    virtual void editSelectedRule(int index) = 0;
    /// The editor as it stands; on a new rule when it has never held one.
    virtual void showRules() = 0;
    virtual void showRulesTester() = 0;
};

/// The preferences window: made once at start-up and kept for the run. It shows the
/// upload threads' state, the location lookup's progress and the SMS test button's
/// state as the controller hands them over, always on the main thread.
class PrefsWindowView {
public:
    virtual ~PrefsWindowView() = default;
    /// Shows the window and brings it forward, as it stands (nothing reloaded).
    virtual void showPrefs() = 0;
    /// The same, open on the Locations pane (the first start's set-up).
    virtual void showLocationsPane() = 0;

    // Where the reports go: the window's own, living as long as it does.
    virtual UploadStatusDisplay& uploadStatus() = 0;
    virtual qnd::prefs::LookupProgressView& lookupProgress() = 0;
    virtual qnd::prefs::MessagingStatus& messagingStatus() = 0;
};

/// The live web cam window over the web cam controller (made once, kept).
class VideoPreviewView : public LaunchedWindow {
public:
    /// Hides the window; the web cam goes on.
    virtual void hidePreview() = 0;
};

/// The statistics window with its query dialog.
class StatsWindowView : public LaunchedWindow {
public:
    virtual void show() = 0;
    virtual void raise() = 0;
    virtual bool isShown() const = 0;
    /// Asks for a fresh statistics text (it comes back through displayStatsString).
    virtual void doStats() = 0;
    virtual void displayStatsString(const QString& text) = 0;
};

/// The station set-up window; start-up waits until the user confirms it.
class CommsSetupView {
public:
    virtual ~CommsSetupView() = default;
    /// Shows the window with its lists filled afresh.
    virtual void showSetUp() = 0;
    /// Whether anyone can see the window to answer it: false where the program runs
    /// without a display, and start-up would wait for the window without a word.
    virtual bool canBeSeen() const { return true; }
};
