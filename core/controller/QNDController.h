#pragma once
// The application controller: the one object that starts, supervises, puts to
// sleep and stops everything in QND2, and owns the objects that do the work. It
// hands them out by their narrow interfaces: the hosts it builds for the station
// driver host, the sampling cycle and the store are made with the objects they
// answer from, not with the controller.
//
// Its work is split by responsibility over several sources:
//   QNDController.cpp            construction and teardown, the station host's side, windows' glue
//   QNDControllerStartup.cpp     the start-up stages: init, awakeFromNib, continueBoot
//   QNDControllerThreads.cpp     the port-message hub and what the controller does in the chain
//   QNDControllerSupervision.cpp the watchdog and its kick, the upload workers' check
//   QNDControllerPower.cpp       sleep, wake and the orderly quit
//   QNDControllerServices.cpp    accessors, maintenance, the status field, relays
//   QNDControllerTexts.cpp       unit and display texts, the gauge panels' host
//   QNDControllerStores.cpp      the locations' data, the statistics and their window
//   QNDControllerMainWindow.cpp  the menus' actions: kept windows, help, first-run questions
//
// What it owns and hands out: the current-conditions texts (CurrentConditionsTexts),
// the worker chain with the upload state (WorkerChain), the upload workers'
// supervision (ThreadSupervision), the locations' data (LocationStores), the
// sampling cycle, the station driver host, and its windows, which it gets from the
// WindowFactory it is given and reaches only through their interfaces
// (ControllerWindows.h): it links no widget code.
//
// Start-up runs in fixed stages on the main thread: the process entry (signals,
// sleep and wake notices), init(), awakeFromNib() and continueBoot(); the last
// runs at once when a station is set up, else once the station set-up window has
// been confirmed (startContinueToBoot). continueBoot() starts the worker chain,
// which completes the start-up asynchronously: each worker's hello starts the
// next; the alert cycle's hello arms the first sample, and the simple web pages'
// hello, the last, logs "QND is running...".
//
// Thread-safety: main thread, except where a group below says otherwise. Other
// threads reach the controller through port messages and queued calls. Flags that
// workers read are atomic; the objects it hands out say what they guard.

#include <QDateTime>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "core/controller/ChainWorkers.h"
#include "core/controller/GraphAxis.h"
#include "core/controller/HelpLinks.h"
#include "core/controller/HelpOpener.h"
#include "core/controller/LaunchedWindow.h"
#include "core/log/LogInterfaces.h"
#include "core/runtime/ControllerAlerts.h"
#include "core/runtime/MainThreadHandOff.h"
#include "core/runtime/QuestionsInTurn.h"
#include "core/runtime/TimeBaseClient.h"
#include "core/sampling/AdaptiveSampling.h"
#include "core/sampling/RealTimeUpdates.h"
#include "core/stationhost/StationCommsFailure.h"
#include "core/stationhost/StationHostController.h"
#include "gauges/panel/GaugePanelHost.h"
#include "platform/Defaults.h"
#include "platform/PortMessage.h"
#include "platform/ProgramVersion.h"
#include "store/UnitChoices.h"

class BootWindowView;
class AlertMail;
class AlertSystem;
class ChainWorkerFactory;
class ControllerAlertHost;
class ControllerModemHost;
class ControllerGraphHost;
class GraphWindowFrames;
class GraphWindowSets;
class GraphWindowsView;
class CommsSetupView;
class ControllerSamplingHost;
class ControllerSpeechHost;
class ControllerStationHistory;
class ControllerStoreHost;
class CurrentConditionsTexts;
class GaugePanelView;
class HistoryDownloadProgress;
class HistoryProgressView;
class LocationStores;
class SpeechManager;
class LogManager;
class LogWindowView;
class MailService;
class ControllerCustomGraphHost;
class ControllerCustomGraphSource;
class CustomGraphsView;
class StationChannelList;
namespace customgraphs {
class CustomGraphStore;
}
class UpdateCheckSchedule;
class ControllerImagery;
class ImageryDataManager;
class QNDImagery;
class MainWindowView;
class QNDDataManager;
class QNDToolManager;
class QObject;
class QuitWindowView;
class RuleWindowsView;
class SamplingCycle;
class ScriptingKeys;
class ScriptingService;
class StationDataManagerView;
class StationPlugInManager;
class AppPlugInManager;
class ControllerAppPlugInHost;
class StatsManager;
class StatsManagerThread;
class StatsWindowView;
class ThreadSupervision;
class WebGraphView;
class TovrinRulesController;
class TimeBaseManager;
class JournalModel;
class JournalView;
namespace dataexport {
class DataExporter;
}
class ToolManagerDataLookup;
class UploadStatusDisplay;
class ControllerPrefsHosts;
class PrefsWindowView;
class WindowFactory;
class WindowLaunchers;
class AboutBoxView;
class ControllerDocuments;
class WorkerChain;
class GraphScrolling;
class ControllerKeyHost;
class ControllerExtrasHost;
class GraphPanelsView;
class FloaterWindowView;
class DockIconSink;
class customAlert;
class locationLookup;
class ControllerFTPHost;
class ControllerPagesHost;
class ControllerMacroSource;
class ControllerSimplePagesHost;
class ControllerCGIHost;
class ControllerWeatherServiceHost;
class ControllerCWOPHost;
class ControllerDataServerHost;
struct UploadReporting;
class CustomWebPagesThread;
class FTPThread;
struct WorkerLog;

namespace qnd::publish::dataserver {
class BonjourSharingController;
}

namespace qnd::publish {
class SecretStoreFTPPasswords;
class FTPPasswordSource;
struct WorkerStatusReport;
class SettingsFTPAccounts;
}  // namespace qnd::publish

namespace qnd::mail {
class MailManager;
}

namespace qnd::dnssd {
class Session;
}

namespace qnd::speech {
class Speaker;
}

namespace qnd::capture {
class CaptureSource;
}

namespace qnd::webcam {
class QNDVideoController;
class WebCamPictureSink;
}  // namespace qnd::webcam

class ControllerMovieHost;
class ControllerWebCamHost;
class ControllerWebCamFilesHost;
class ImageViewerView;
namespace qnd::capture {
class CaptureDeviceWatcher;
}
class DailyMovieController;
class VideoPreviewView;

namespace qnd {
class Clock;
class PowerNotices;
class Timer;
class WorkerThread;
}  // namespace qnd

class QNDController final : public TimeBaseClient,
                            public LogClient,
                            public StationHostController,
                            public CommsFailureServices,
                            public GaugePanelHost {
public:
    /// The program version and build, as the boot line and the build check show them.
    static constexpr double kVersion = qnd::program::kVersion;
    static constexpr int kBuild = qnd::program::kBuild;
    /// How long the quit waits for a daily or test mail in transit.
    static constexpr std::chrono::milliseconds kMailStopWait{5000};

    /// What the controller works with. Every null member is the program's own.
    struct Setup {
        TimeBaseManager* timeBase = nullptr;
        LogManager* log = nullptr;
        QNDToolManager* tools = nullptr;
        ToolManagerDataLookup* decoderLookup = nullptr;
        /// The mail service for the administrator mails; null: the program's.
        MailService* mail = nullptr;
        /// The mail service of the alerts; null: the program's. The program's is
        /// also the one that sends the daily mails.
        AlertMail* alertMail = nullptr;
        /// Seconds from the alert thread's start to the first alert tick.
        double firstAlertTickDelay_s = 120.0;
        /// Seconds from the custom web pages thread's start to its first cycle.
        double firstPagesCycleDelay_s = 125.0;
        /// Seconds from the simple web pages thread's start to its first cycle.
        double firstSimplePagesCycleDelay_s = 150.0;
        /// The clock of the controller's own timers (maintenance, the boot delay).
        qnd::Clock* clock = nullptr;
        ChainWorkerFactory* workers = nullptr;
        /// Where the windows come from; null: no windows at all (alerts then go to
        /// standard error with their default answer).
        WindowFactory* windows = nullptr;
        /// Shows alerts; empty: the window factory's.
        AlertPresenter alerts;
        /// Asks the questions nothing waits for (the first run's); empty: through
        /// `alerts` when that is given (answered at once), else the window factory's.
        AlertAsker questions;
        /// Holds the main thread for that many seconds; empty: it sleeps.
        std::function<void(double seconds)> pauseMainThread;
        /// Holds the main thread for the quit's pause, returning early when the user
        /// asks again to end the program; empty: pauseMainThread.
        std::function<void(double seconds)> quitPause;
        /// Where the upload threads' state is shown (the preferences window); may be null.
        UploadStatusDisplay* uploadStatus = nullptr;
        /// Where spoken sentences go; null: the program's (espeak-ng, or WAV files).
        qnd::speech::Speaker* speaker = nullptr;
        /// Makes the camera source of the back-end the run uses; empty: no camera
        /// opens (the web cam status is 0 with the camera source).
        std::function<std::unique_ptr<qnd::capture::CaptureSource>(bool useOldCode)> captureSources;
        /// Makes the web cam's file writer (with its overlay) for the controller;
        /// empty: the program's own, writing into the web folder.
        std::function<std::unique_ptr<qnd::webcam::WebCamPictureSink>(QNDController&)> webCamWriter;
        /// The data folder was made at this start before the controller was (the
        /// home's lock keeps its file there): the data managers still see a first run.
        bool dataFolderMadeAtStart = false;
    };

    /// Everything the program's own, without windows.
    QNDController();
    explicit QNDController(Setup setup);
    ~QNDController() override;
    QNDController(const QNDController&) = delete;
    QNDController& operator=(const QNDController&) = delete;

    // ---- Start-up (QNDControllerStartup.cpp) ----

    /// Process entry: listens for the system's sleep and wake notices. Where they
    /// are not available, says so on the console and (once the log runs) in the
    /// log, and answers false; the program runs on without them.
    bool registerForSleepAndWake(qnd::PowerNotices& notices);
    /// Registers the settings (creating their folders), starts the clock service
    /// and the maintenance timer, and checks for a new build.
    void init();
    /// Log and boot window, the main-thread port and the watchdog, decoder tools,
    /// locations, the station host; then continueBoot() or the set-up window.
    void awakeFromNib();
    /// True when a station port (or a network station's address) is set up.
    bool checkStationCommsSetup() const;
    /// The station set-up window; start-up waits for it.
    void showCommsSetupWindow();
    /// The set-up window was confirmed: connect again, then continueBoot() after 1 s.
    void startContinueToBoot();
    /// The station thread, the worker chain, the windows; ends with booted.
    void continueBoot();
    /// On the first start of a new build: offers to copy the data folder, when it
    /// held data before this start.
    void checkForBackup();
    /// The web cam's start-up.
    void runVideo();
    /// A critical alert with OK and Quit; Quit ends the program at once.
    void performCriticalAlertWithQuit(const QStringList& title_and_message) override;

    // ---- The port-message hub (QNDControllerThreads.cpp) ----

    qnd::MessagePort* getMainThreadPort() const { return mainThreadPort_.get(); }
    qnd::MessagePort* getControllerPort() const { return mainThreadPort_.get(); }
    /// The hub: one message from a worker, on the main thread.
    void handlePortMessage(const qnd::PortMessage& message);

    // ---- Supervision and the watchdog (QNDControllerSupervision.cpp) ----

    void checkThreads() override;
    void kickWD() override;
    void launchWatchdog();

    // ---- Sleep, wake and quit (QNDControllerPower.cpp) ----

    void do_sleep();
    void do_awake();
    /// The orderly shut-down; every quit runs it once.
    void applicationShouldTerminate();
    void showQuitWindow();
    void QNDQuit() override;
    bool shuttingDown() const { return shutting_down.load(); }

    // ---- What it owns, handed out (any thread unless marked) ----

    /// The workers of the start chain, the FTP dispatch and the upload state.
    WorkerChain& workerChain() { return *chain_; }
    /// The current-conditions texts, the scripted one and the date text.
    CurrentConditionsTexts& conditionsTexts() { return *texts_; }
    AdaptiveSampling& adaptiveSampling() { return adaptive_; }
    RealTimeUpdates& realTimeUpdates() { return realTime_; }
    SamplingCycle& samplingCycle() { return *sampling_; }
    /// The station driver host; null before awakeFromNib made it.
    StationPlugInManager* stationHost() const { return stationHost_.get(); }
    StationPlugInManager* getStationPlugInManager() const { return stationHost_.get(); }
    locationLookup* get_location_lookup() const { return locationLookup_.get(); }
    /// The services the controller was given (or the program's own).
    TimeBaseManager& timeBaseService() { return timeBase_; }
    LogManager& logService() { return log_; }
    ToolManagerDataLookup& decoderLookupService() { return decoderLookup_; }
    MailService* mailService() const { return mail_; }
    /// The program's mail service (daily mails, the test mail); null when the
    /// controller was given mail services of its own.
    qnd::mail::MailManager* mailManager() const { return ownMail_; }
    /// Main thread: the spoken weather; null until awakeFromNib.
    SpeechManager* speechManager() const { return speech_.get(); }
    /// The rule editor and tester; null until the alerts started (or without windows).
    RuleWindowsView* ruleWindows() const { return ruleWindows_.get(); }

    // ---- The graphs (QNDControllerGraphs.cpp) ----

    /// The JPEG data of one graph picture for the web pages: the quantity for one
    /// location (0-2) over the user's Scale up to the newest minute; empty for
    /// another location. Any thread; one call draws at a time.
    QByteArray webGraphViewDraw(DataTypeCode code, int location);
    /// Main thread: the graph window of a row of the window sets (GraphWindowSets.h)
    /// opened (and recorded open) or closed (and recorded closed).
    void showGraph(int row);
    void closeGraph(int row);
    /// The window sets of the Window menu (tags 1-5) and the factory set.
    void saveWindowPositions(int tag);
    void restoreWindowPositions(int tag);
    void restoreDefaultWindowPositions();
    /// Main thread: the graph control panels. Showing one records it open and sets its
    /// controls; the switches fade from one layout to the other and record the choice.
    void showHControlPanel();
    void showVControlPanel();
    void showHController();
    void showVController();
    /// The panel of the layout last chosen.
    void showGraphControls();
    /// Main thread: the floating picture, shown and recorded open.
    void showFloater();
    /// Main thread: the panels' date fields and titles show the scroll position.
    void updateDateOfLastSample();
    /// Main thread: the panels' graph keys draw afresh.
    void forceKeyRedraw();
    /// Main thread: a date from elsewhere (the journal's): the graphs go there when it
    /// reads as a date.
    void viewDate(const QString& text);
    /// The minutes before the newest minute that the on-screen graphs end at; any thread.
    unsigned getScrollIndex() const;

    // ---- The alerts (QNDControllerAlerts.cpp); main thread ----

    /// The alerts, once start-up has made them; null before.
    AlertSystem* alertSystem() const { return alertSystem_.get(); }
    TovrinRulesController* getRulesController() const;
    customAlert* getCustomAlert(int location) const;
    /// The rule editor (on a new rule when it holds none) and the rule tester.
    void showRules();
    void showRulesTester();

    // ---- Services (QNDControllerServices.cpp); any thread unless marked ----

    bool areWeBooted() override { return booted.load(); }
    bool canQNDSpeakNow() override { return QND_can_speak.load(); }
    bool isPanther() const { return true; }
    bool IsQNDReady() const;
    bool hasFirstSampleBeenTaken() const;
    bool isHistoricalDLInProgress() const { return historicalDownloadInProgress.load(); }
    bool isSamplingInProgress() const;
    bool get_have_hw_wx() const { return have_hw_wx.load(); }
    /// The location the sampling cycle works on.
    int get_current_site() const;
    /// The data manager of location 0-2; null for other values and before start-up
    /// has made it.
    QNDDataManager* get_QNDdatamanager(int location) const;
    /// The hourly statistics of location 0-2; null for other values. Hold the
    /// pointer for as long as it is used: a replacement may come meanwhile.
    std::shared_ptr<StatsManagerThread> getStatsManagerThread(int location) const;
    /// The statistics text, records and queries; null before start-up made it.
    StatsManager* getStatsManager() const;
    /// The journal; null before start-up made it. Any thread.
    JournalModel* getJournal() const { return journal_.get(); }
    /// The location names changed: the journal window shows the new ones.
    void changeJournalLocation();
    int getWebCamStatus() override { return webcam_status.load(); }
    void setWebCamStatus(int status) { webcam_status.store(status); }
    bool getWebCamVisible() const { return showing_video_preview.load(); }
    bool useOldWebCamCode() const { return useOldWebCamCode_.load(); }
    void setEmailFail(bool failed) { emailFail.store(failed); }
    void setFTPFail(bool failed) { FTPFail.store(failed); }
    bool getEmailFail() const { return emailFail.load(); }
    bool getFTPFail() const { return FTPFail.load(); }
    /// Locations 2 and 3 are fetched at the next sampling cycle without waiting.
    void setImmediateDecoderUpdate();
    /// NO to the first caller only (a data manager that converted old data).
    bool have_done_update_dialog();
    void launchAutoUpdate() {}
    void showLoadingWindow() {}
    /// The current-conditions text of the location the cycle works on.
    void set_current_conditions_str(const QString& text);
    /// Any thread: the log (other threads' entries are written on the main thread).
    void do_log_entry(const QString& text) override;
    /// Every 60 s: the maintenance mail when its day has come.
    void runMaintenance();
    /// The main window's midnight-reset check box, from and to its setting.
    void initGaugesResetMinMax();
    void handleGaugesResetMinMax(bool checked);
    /// Shows a passing message in the status field; the build text returns after 10 s.
    void setStatusBarText(const QString& text);
    void showBuildText() override;
    void setWideWindow();
    void clearWideWindow();
    /// Relays.
    void checkDailyCalcs() override;
    void setUpdateMinMaxAfterHistorical();
    void updateMinMaxAll();
    void triggerMovieFrameCapture() override;
    void requestStatsString();
    /// The location's hourly statistics made afresh (0-2); reinitStats also says so
    /// on the console.
    void initStatsManager(int location);
    void reinitStats(int location);
    /// The statistics window recomputes its text, when it exists.
    void updateStats();
    /// The statistics window (and its query dialog), made once.
    void launchStats();
    /// The statistics thread; its hello is 800, its text comes back in 850.
    void launchStatsManagerThread();
    void stopImagerySpinner();
    /// The imagery viewer, null before it was first shown.
    ImageViewerView* imageViewer();

    // ---- Imagery and the remote web cam (QNDControllerImagery.cpp); main thread ----

    /// Start-up: the remote web cam fetcher, which also carries the update checks.
    void launchRemoteWebcamThread();
    /// Start-up: each location's first imagery fetch 60 s from now.
    void initImageryTimers();
    /// The imagery timers' actions for locations 0, 1 and 2: re-arm, then fetch.
    void updateImagery1();
    void updateImagery2();
    void updateImagery3();
    /// Message 112 for a location 0..2.
    void imageryIsReady(const QByteArray& bytes, int location);
    /// Location 0..2's picture store (made on first use); null for any other.
    ImageryDataManager* getImageryDataManager(int location);
    /// The imagery service (made on first use).
    QNDImagery& imagery();
    /// The scripting interface's current-conditions text.
    std::optional<QString> getASCurrentConditions() override;

    // ---- Texts (QNDControllerTexts.cpp); any thread ----

    float convertToUserUnits(float value, DataTypeCode code);
    float convertFromUserUnits(float value, DataTypeCode code);
    QString getUnitsString(DataTypeCode code) override;
    QString getUnitsDeltaString(DataTypeCode code);
    QString getUnitsStringSpeech(DataTypeCode code);
    QString getUnitsStringAbs(DataTypeCode code);
    /// The axis for data from `smallest` to `largest` of a quantity, with the pressure
    /// and rain units of the station's data manager (GraphAxis.h: `drawsLine` false
    /// means draw no line against it).
    GraphAxis::Axis get_sensible_min_max(float largest, float smallest, DataTypeCode code);
    /// The axis queries: the locations' extremes as their data managers' last builds
    /// left them (AxisRange), made an axis by get_sensible_min_max; a query without
    /// data gives the "not drawn" pair, maximum -10000 and minimum 100000.
    float get_max_item_converted_for_hw(DataTypeCode code);
    float get_min_item_converted_for_hw(DataTypeCode code);
    float get_max_item_converted(DataTypeCode code, bool forWeb, int location);
    float get_min_item_converted(DataTypeCode code, bool forWeb, int location);
    float get_max_item_converted_aggregate(DataTypeCode code, bool forWeb, int weblocation);
    float get_min_item_converted_aggregate(DataTypeCode code, bool forWeb, int weblocation);
    QString getCurrentDateAsString();
    QString getCurrentTimeAsString();
    std::optional<QString> getLocationString(int location) const;
    bool isLocationInUse(int location) const;
    QString lastRainDateString();
    QDateTime rainStormStartDate();
    float rainStormValue();
    QString getCurrentForecast();
    QString getUptimeString();
    bool getShowSolarGauge() const;
    void changeShowSolar(bool on);
    float PressureDelta3Unconverted();

    // GaugePanelHost
    int get_units(DataTypeCode code) override;
    double convert(float value, DataTypeCode code) override;
    float getPressure3HoursAgoConverted() override;
    void getWindRunData(WindRunData& data, int oldest, int newest) override;
    MinMaxStruct getMinMaxTodayConverted() override;
    /// Today's minima and maxima of the station's location in stored units.
    MinMaxStruct getMinMaxTodayNotConverted();
    void force_redraw(int flag) override;
    GaugeDriver* customWebPagesThread() override;
    void consoleTrace(const QString& line) override;

    // ---- The station host's side (QNDController.cpp) ----

    void launchStationDriverManager();
    void connectToWeatherStation();
    /// The Station Settings menu item: the active driver's own settings window.
    void showHardwareSettings();
    /// The Configure Comms menu item: after the user's confirmation, forgets the
    /// station's connection and quits, so that the next start opens the set-up window.
    void configureComms();
    void showHistoricalProgress(double total) override;
    void updateHistoricalProgress(double done) override;
    void closeHistoricalProgress() override;
    QDateTime getLastKnownGoodDataDate() override;
    float getLastKnownRawRainInMM() override;
    qnd::MessagePort* mainThreadPort() override { return mainThreadPort_.get(); }
    QNDDataManagerAPI* stationDataManager() override;
    float getDailyRainWithCurrent(float total_rain_mm) override;
    std::optional<float> measuredDailyRain() override;
    void updateImmediateWeather() override { realTime_.updateImmediateWeather(); }
    void setHWCommsFail() override;
    void clearHWCommsFail() override;
    /// Station driver thread: the conditions plug-in's text, once it is loaded.
    std::optional<QString> getPlugInCurrentConditions() override;
    void openUserItem(const QString& path) override;
    void playFailureSound(const QString& path) override;

    // ---- The timers' other jobs, which join with their owners ----

    void reset_AS_lockout() override { adaptive_.reset_AS_lockout(); }
    void checkASTick() override { adaptive_.checkASTick(); }
    void update_weather() override;
    void weather_is_ready() override;
    void timedReleaseNotes() override;
    void update_dock_icon() override;
    void testFTP() override {}
    void animationUpdate() override;
    void timedIncrementLocationLookupIndicator() override;
    void doWebGenAndUpload() override {}
    void autoSaveJournal() override;
    void handleSMSPoll() override;

    // ---- The application plug-ins (QNDController.cpp); main thread ----

    /// Creates the plug-in host and loads the plug-ins, once.
    void launchAppPlugInManager();
    /// The 1-second plug-in tick.
    void runPlugInManagerUpdate();
    /// A Tools menu item of a plug-in was chosen.
    void externalToolMenuHit(const QString& title);
    /// Hands an outside conditions text (the scripting interface's) to the conditions
    /// plug-in; none clears it.
    void setCurrentConditionsString(const std::optional<QString>& text);
    /// Null before launchAppPlugInManager().
    AppPlugInManager* getAppPlugInManager() const { return appPlugIns_.get(); }

    // ---- The web cam and the daily movie (QNDControllerVideo.cpp); main thread ----

    /// The web cam controller and its window (made once), the window hidden.
    void launchLiveVideo();
    /// Hides the live web cam window.
    void quitLiveVideo();
    void videoClosing();
    /// Hides the live web cam window unless the user is shown it. Main thread; the
    /// upload threads reach it through queueCloseWebcamWindow().
    void closeWebcamWindow();
    /// Any thread: closeWebcamWindow() queued to the main thread.
    void queueCloseWebcamWindow();
    /// The menu's live web cam window, or an alert saying why there is none.
    void showLiveVideo();
    /// The save requests of the consumers, made only while the web cam runs:
    /// 611 (weather service), 610 (custom pages), the movie and the simple pages.
    void getImageForWunderground();
    void handleCustomWebVideoFrame();
    void getMovieVideoFrame();
    void getWebVideoFrame();
    /// Adds the movie's frame now; false when none was added.
    bool processMovie();
    /// Null before launchLiveVideo().
    qnd::webcam::QNDVideoController* getVideoController() const {
        return liveVideoController.get();
    }
    /// Null before launchLiveVideo().
    DailyMovieController* dailyMovieController() const { return myDailyMovieController.get(); }

    // ---- Windows ----

    void launchCC();
    void hideCC();
    void showLog();
    /// A second start on this home asked for the program: the main window, with
    /// the menus, comes to the front.
    void comeForward();
    /// The statistics window, opened from the menu (and kept open at the next start).
    void showStats();
    /// The preferences window, made at start-up (launchPrefs); the menu shows it.
    void showPrefs();
    /// The preferences window open on its Locations pane.
    void showLocationPrefs();
    PrefsWindowView* prefsWindow() const { return prefs_.get(); }

    // ---- Scripting (QNDControllerScripting.cpp) ----

    /// The keys scripts read, and the change operations the web cam overlay prints;
    /// null before the main window has loaded.
    ScriptingKeys* scriptingKeys() const { return scriptingKeys_.get(); }

    // ---- The main window's actions (QNDControllerMainWindow.cpp); main thread ----

    /// The window controllers made once and kept; register a window with
    /// windowLaunchers().add(id, maker) before its menu item is used.
    WindowLaunchers& windowLaunchers() { return *launchers_; }
    /// A kept window shown, brought to the front and made active (created first when
    /// needed); the image viewer is recorded open. Nothing when it is not registered.
    void showWindow(LaunchedWindowId id);
    bool canShowWindow(LaunchedWindowId id) const;
    /// The gauge window shown (and recorded open) with today's extremes.
    void showCC();
    /// The gauge panels redrawn, with today's extremes (after a change of units).
    void resetMinMaxGauges();
    /// The custom-alert checkers of the three locations told the number of rules.
    void setNumberOfRules();
    void showAboutBox();
    /// The user manual in its viewer; an alert says where to find it when it cannot
    /// be opened.
    void displayManual();
    /// A Help menu link; a message gives the address when nothing could open it.
    void openHelpLink(HelpLink link);
    /// How every Help item opens what it names, with the program's log and alerts.
    HelpOpener helpOpener();
    /// The release notes, licence and technical manual, and the test-data action.
    ControllerDocuments& documents();
    /// The sampling cycle processed a reading: the data viewer stops waiting.
    void enableDataViewer();
    /// The first-run questions, each asked at most once a run (the sampling cycle
    /// asks while their settings say so). Nothing waits for them: they stay open
    /// while the program samples, and each answer takes effect when it is given.
    /// `answered` runs after the manual question's answer, whichever it was.
    void checkReadManual(std::function<void()> answered = {});
    void checkLocationSet();

private:
    // The preferences panes' hosts answer from the controller's own services.
    friend class ControllerPrefsHosts;

    /// Makes the preferences window when there is none yet and shows it (on its
    /// Locations pane when asked); says so in the log when there is none.
    void showPrefsWindow(bool onLocations);

    /// The chain's workers made over the program's services (alert cycle, custom
    /// and simple web pages, FTP queues, the custom CGI, weather-service and CWOP
    /// uploads).
    StandardChainWorkerFactory::Makers workerMakers();
    WorkerLog workerLog();
    std::unique_ptr<FTPThread> makeFTPQueue(int which);
    std::unique_ptr<CustomWebPagesThread> makeCustomWebPages();
    std::unique_ptr<SimpleWebPagesThread> makeSimpleWebPages();
    std::unique_ptr<CustomCGIThread> makeCustomCGI();
    std::unique_ptr<WundergroundUpdateThread> makeWeatherServiceUpload();
    std::unique_ptr<CWOPUpdateThread> makeCWOP();
    /// Start-up: the data server gets today's extremes and listens (unless the user
    /// turned it off); from then on it is given every reading.
    void startDataServer();
    /// Makes the custom graphs' store and windows and fills their menu.
    void initMyCustomGraphsManager();
    /// What the custom web pages draw custom graphs through (made on first use).
    ControllerCustomGraphSource& customGraphSource();
    /// Makes the update check that the remote web cam fetcher runs (UpdateCheckSchedule).
    void startUpdateChecks();
    /// The FTP accounts' passwords, made on first use.
    qnd::publish::FTPPasswordSource& ftpPasswords();
    /// A whole copy of the station's latest reading, for the uploads (any thread).
    std::function<WeatherReading()> readingCopy();
    /// A worker's log lines and its status reports for the preferences.
    UploadReporting uploadReporting(
        std::function<void(const qnd::publish::WorkerStatusReport&)> report);
    /// What the graphs read, and the web pictures' graph.
    void makeGraphs();
    /// The graph windows, with the windows.
    void makeGraphWindows();
    /// At start-up: the graph windows recorded open, the floating picture, and the
    /// imagery viewer when it was open at the last quit.
    void reopenGraphWindows();
    /// At the end of start-up: the control panel recorded open, its date, and the
    /// first start's window sets.
    void reopenGraphControls();
    /// Before the controller goes: the shared tray drawer lets go of it.
    void forgetDisplays();
    /// What the alerts and the mail service ask of the program.
    std::unique_ptr<ControllerAlertHost> makeAlertHost();
    /// The alerts and their windows, once the data folder is settled.
    void launchAlerts();
    /// A rules file with bad entries, or none readable: an administrator mail (when
    /// sendAdminEmail is YES) and an alert panel.
    void reportRulesFileProblem();
    /// What the controller does at the alert cycle's hello: notes for the log and
    /// the administrator, then the first sample is armed.
    void alertCycleRunning();
    /// The simple web pages' hello: the start-up is complete.
    void chainComplete();
    /// Message 850: the statistics text for the statistics window.
    void showStatsString(const qnd::PortMessage& message);
    void sendTo(qnd::MessagePort* port, int msgid);
    /// Today's minima and maxima of location 0 since local midnight.
    MinMaxStruct minMaxToday(bool converted);
    void pauseMainThread(double seconds);
    /// Shows an alert and waits for its answer; once the program quits (also when the
    /// quit came while it waited) the answer is that a quit closed it.
    AlertAnswer alert(AlertRequest::Style style, const QString& title, const QString& text,
                      const QStringList& buttons);
    /// Asks without waiting: `answered` gets the index of the button chosen once the
    /// user chose one. A question asked while another is on screen comes up once that
    /// one is answered.
    void ask(const QString& title, const QString& text, const QStringList& buttons,
             std::function<void(int)> answered);
    void makeWindows();
    /// The windows the launchers make, registered.
    void registerWindows();
    /// Shows the main window when no window with the menus is shown.
    void showMenusIfNoneShown();
    /// Asked when the last window with the menus closes: true to quit.
    bool askQuitOrKeepRunning();
    qnd::Clock& clock() const;
    QNDToolManager& tools();
    double now() const;
    /// The log line of a failure noticed before the log ran, written once it runs.
    void logDeferredWarnings();
    /// The settings file could not be written: a log line and an alert (main thread).
    void reportSettingsNotSaved(const qnd::Status& problem);

    // What it works with.
    TimeBaseManager& timeBase_;
    LogManager& log_;
    // Null: the shared one, made on first use (the place lookup makes its own then).
    // Not before: making it registers the decoder tools, which writes to the data
    // folder, and start-up must first see whether that folder held anything.
    QNDToolManager* toolsGiven_;
    ToolManagerDataLookup& decoderLookup_;
    qnd::mail::MailManager* ownMail_;
    MailService* mail_;
    AlertMail* alertMail_;
    double firstAlertTickDelay_s_;
    double firstPagesCycleDelay_s_;
    double firstSimplePagesCycleDelay_s_;
    qnd::Clock* clock_;
    // The worker factory of the chain, unless the controller was given one.
    std::unique_ptr<ChainWorkerFactory> ownWorkers_;
    std::unique_ptr<WindowFactory> ownWindows_;
    WindowFactory& windows_;
    // Made before alerts_, which takes the setup's presenter: the questions may ask
    // through a copy of it.
    QuestionsInTurn questions_;
    AlertPresenter alerts_;
    std::function<void(double)> pause_;
    std::function<void(double)> quitPause_;
    MainThreadHandOff mainThread_;
    // After mainThread_, which its report posts to: the watch goes first.
    std::unique_ptr<qnd::Defaults::WriteFailureWatch> settingsWrites_;

    // The web cam and the daily movie (QNDControllerVideo.cpp). Declared before the
    // launchers, which keep the web cam window: the window goes first, and lets go
    // of the web cam controller it shows.
    std::function<std::unique_ptr<qnd::capture::CaptureSource>(bool)> captureSources_;
    std::function<std::unique_ptr<qnd::webcam::WebCamPictureSink>(QNDController&)>
        webCamWriterMaker_;
    std::unique_ptr<ControllerWebCamHost> webCamHost_;
    std::unique_ptr<ControllerWebCamFilesHost> webCamFilesHost_;
    std::unique_ptr<qnd::webcam::WebCamPictureSink> webCamWriter_;
    std::unique_ptr<qnd::webcam::QNDVideoController> liveVideoController;
    VideoPreviewView* liveVideoWindow_ = nullptr;  // kept by launchers_
    /// A camera plugged in restarts the web cam.
    std::unique_ptr<qnd::capture::CaptureDeviceWatcher> captureDevices_;
    std::unique_ptr<ControllerMovieHost> movieHost_;
    std::unique_ptr<DailyMovieController> myDailyMovieController;
    /// At quit: the movie's temporary files go and the camera is released.
    void quitWebCam();

    // Windows and panels, reached only through their interfaces.
    // The kept window controllers (the log and statistics windows among them).
    std::unique_ptr<WindowLaunchers> launchers_;
    LogWindowView* logWindow_ = nullptr;  // kept by launchers_
    std::unique_ptr<BootWindowView> bootWindow_;
    std::unique_ptr<QuitWindowView> quitWindow_;
    std::unique_ptr<HistoryProgressView> backupWindow_;
    std::unique_ptr<GaugePanelView> screenGauges_;
    std::unique_ptr<GaugePanelView> webGauges_;
    std::unique_ptr<MainWindowView> mainWindow_;
    std::unique_ptr<CommsFailureWindow> commsFailWindow_;
    std::unique_ptr<HistoryProgressView> archiveWindow_;
    std::unique_ptr<CommsSetupView> commsSetupWindow_;
    StatsWindowView* statsWindow_ = nullptr;  // kept by launchers_
    // The journal's entries, made with its window at start-up, before the page
    // threads that read them run; the window is kept by launchers_.
    std::unique_ptr<JournalModel> journal_;
    JournalView* journalWindow_ = nullptr;
    std::unique_ptr<dataexport::DataExporter> exporter_;
    std::unique_ptr<AboutBoxView> aboutBox_;
    std::unique_ptr<ControllerDocuments> documents_;
    // The first-run questions asked in this run.
    bool askedReadManual_ = false;
    bool askedLocationSet_ = false;
    /// Holds the application's quit connection for the controller's lifetime.
    std::unique_ptr<QObject> quitConnection_;

    // The texts other threads read, the worker chain and its supervision.
    // What the publishing workers ask of the program; they outlive the workers.
    std::unique_ptr<ControllerFTPHost> ftpHost_;
    std::unique_ptr<qnd::publish::SecretStoreFTPPasswords> ftpPasswords_;
    std::unique_ptr<qnd::publish::SettingsFTPAccounts> ftpAccounts_;
    std::unique_ptr<ControllerPagesHost> pagesHost_;
    std::unique_ptr<ControllerMacroSource> macroSource_;
    std::unique_ptr<ControllerSimplePagesHost> simplePagesHost_;
    std::unique_ptr<ControllerCGIHost> cgiHost_;
    std::unique_ptr<ControllerWeatherServiceHost> weatherServiceHost_;
    std::unique_ptr<ControllerCWOPHost> cwopHost_;
    std::unique_ptr<ControllerDataServerHost> dataServerHost_;
    // The data server's advertisement goes through it: it outlives the server.
    std::unique_ptr<qnd::dnssd::Session> dnssd_;
    std::unique_ptr<qnd::publish::dataserver::BonjourSharingController> dataServer_;
    // Its checks use the mail service and log: it goes before them.
    std::unique_ptr<UpdateCheckSchedule> updateChecks_;
    // It runs the update checks on its thread: it stops before they go.
    std::unique_ptr<qnd::WorkerThread> remoteWebcamThread_;
    std::unique_ptr<ControllerImagery> imagery_;
    std::unique_ptr<CurrentConditionsTexts> texts_;
    // The custom graphs. The pages worker draws their web pictures from its thread, so
    // they are declared before the chain, whose threads stop first.
    std::unique_ptr<customgraphs::CustomGraphStore> customGraphStore_;
    std::unique_ptr<ControllerCustomGraphHost> customGraphHost_;
    std::unique_ptr<StationChannelList> channelList_;
    std::unique_ptr<CustomGraphsView> customGraphs_;
    std::unique_ptr<ControllerCustomGraphSource> customGraphSource_;
    std::unique_ptr<WorkerChain> chain_;
    std::unique_ptr<ThreadSupervision> supervision_;

    // The application plug-ins. Declared before the station host, whose driver thread
    // asks the conditions plug-in for its text: that thread stops first.
    std::unique_ptr<ControllerAppPlugInHost> appPlugInHost_;
    std::unique_ptr<AppPlugInManager> appPlugIns_;
    std::atomic<AppPlugInManager*> appPlugInsForStation_{nullptr};
    std::shared_ptr<qnd::Timer> PlugInManagerUpdateTimer;

    // The station.
    std::unique_ptr<StationPlugInManager> stationHost_;
    RealTimeUpdates realTime_{this};
    AdaptiveSampling adaptive_;
    std::unique_ptr<StationCommsFailure> commsFailure_;
    std::unique_ptr<HistoryDownloadProgress> historyProgress_;
    std::unique_ptr<locationLookup> locationLookup_;

    // The data of the three locations, and what they ask of the program. The station
    // location's store reaches the station's history through stationHistory_ until
    // it goes (a catch-up's pause ends with it), so it is declared after it.
    std::unique_ptr<ControllerStoreHost> storeHost_;
    std::unique_ptr<ControllerStationHistory> stationHistory_;
    std::unique_ptr<LocationStores> stores_;
    std::unique_ptr<StationDataManagerView> stationDataView_;
    std::unique_ptr<qnd::WorkerThread> statsThread_;

    // The alerts: what they ask of the program, the alerts themselves (used by the
    // alert cycle until the chain stops it) and their windows.
    std::unique_ptr<ControllerAlertHost> alertHost_;
    std::unique_ptr<ControllerModemHost> modemHost_;
    std::unique_ptr<AlertSystem> alertSystem_;
    std::unique_ptr<RuleWindowsView> ruleWindows_;
    // The preferences window and what answers its panes; made once by launchPrefs.
    std::unique_ptr<ControllerPrefsHosts> prefsHosts_;
    std::unique_ptr<PrefsWindowView> prefs_;
    bool ownUploadStatus_ = false;  // the Setup named where the upload state goes
    void launchPrefs();

    // The graphs: what they read of the program, and the web pictures' graph.
    std::unique_ptr<ControllerGraphHost> graphHost_;
    std::unique_ptr<WebGraphView> webGraph_;
    std::unique_ptr<GraphWindowsView> graphWindows_;
    std::unique_ptr<GraphWindowFrames> graphFrames_;
    std::unique_ptr<GraphWindowSets> graphSets_;
    // The scroll position and the panels; the keys', the floater's and the tray's
    // view of the program; and those displays.
    std::unique_ptr<GraphScrolling> graphScrolling_;
    std::unique_ptr<ControllerKeyHost> keyHost_;
    std::unique_ptr<ControllerExtrasHost> extrasHost_;
    std::unique_ptr<GraphPanelsView> graphPanels_;
    std::unique_ptr<FloaterWindowView> floater_;
    std::unique_ptr<DockIconSink> dockSink_;

    // The sampling cycle.
    std::unique_ptr<ControllerSamplingHost> samplingHost_;
    std::unique_ptr<SamplingCycle> sampling_;

    // Speech (QNDControllerSpeech.cpp): the speaker, the spoken weather over it and
    // the log's voice. Made by awakeFromNib; answers the start-up note for the log.
    std::unique_ptr<qnd::speech::Speaker> ownSpeaker_;
    qnd::speech::Speaker* speaker_ = nullptr;
    std::unique_ptr<ControllerSpeechHost> speechHost_;
    std::unique_ptr<SpeechManager> speech_;
    std::unique_ptr<LogSpeaker> logSpeaker_;
    QString startSpeech();

    // The main-thread port, the watchdog, and the ports of the hellos the
    // controller answers itself. The threads are stopped before the port goes (see
    // the destructor).
    std::unique_ptr<qnd::MessagePort> mainThreadPort_;
    std::unique_ptr<qnd::WorkerThread> watchdogThread_;
    QPointer<qnd::MessagePort> watchdogPort_;
    QPointer<qnd::MessagePort> StatsManagerPort;
    bool closed_boot_window = false;

    // Life-cycle flags, read from any thread.
    std::atomic<bool> booted{false};
    std::atomic<bool> shutting_down{false};
    std::atomic<bool> QND_can_speak{false};
    std::atomic<bool> historicalDownloadInProgress{false};
    std::atomic<bool> have_hw_wx{false};
    std::atomic<int> webcam_status{0};
    std::atomic<bool> showing_video_preview{false};
    std::atomic<bool> useOldWebCamCode_{false};
    std::atomic<bool> emailFail{false};
    std::atomic<bool> FTPFail{false};
    bool installed = false;
    bool dataBeforeStart_ = false;  // the data folder held files when init() began
    bool log_webcam_not_found = false;
    bool have_done_update_dialog_flag = false;
    double QND_boot_time = 0.0;
    double sleep_time = 0.0;
    int last_hour = 0;
    QString old_station_driver_string;
    QStringList deferredWarnings_;

    // Timers of the controller's own.
    std::shared_ptr<qnd::Timer> MaintenanceTimer;
    std::shared_ptr<qnd::Timer> continue_boot_timer;
    std::shared_ptr<qnd::Timer> updateMinMaxTimer_;

    // The unit choices used before location 0's data manager exists (it answers
    // for them from then on).
    mutable QMutex unitsMutex_;
    UnitChoices units_;  // guarded by unitsMutex_

    // Scripting: the keys, and their service on the session bus (which the
    // destructor ends first). Made once the main window has loaded.
    void launchScripting();
    std::unique_ptr<ScriptingKeys> scriptingKeys_;
    std::unique_ptr<ScriptingService> scripting_;
};
