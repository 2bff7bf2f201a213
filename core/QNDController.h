#pragma once
// The application controller: the one object that starts, supervises and stops
// everything in QND2, and through which every other object reaches shared state.
//
// This is its start-up core: settings registration, the clock service, the log
// and its window, and the station driver host with the live reading, adaptive
// sampling, the comms-failure state and the history-download panel. The worker
// chain, sampling and the rest of the program hang off the same object.
//
// Thread-safety: main thread only, except the StationHostController operations
// its contract gives to the station driver thread or to any thread; those touch
// only objects guarded by their own locks. Other threads reach it through queued
// calls.

#include <memory>

#include "core/AdaptiveSampling.h"
#include "core/LogInterfaces.h"
#include "core/RealTimeUpdates.h"
#include "core/StationCommsFailure.h"
#include "core/StationHostController.h"
#include "core/TimeBaseClient.h"

class CommsFailureWindowWidget;
class ControllerSamplingHost;
class HistoryDownloadProgress;
class HistoryProgressWindow;
class LogWindow;
class SamplingCycle;
class StationPlugInManager;

class QNDController final : public TimeBaseClient,
                            public LogClient,
                            public StationHostController,
                            public CommsFailureServices {
public:
    QNDController();
    ~QNDController() override;
    QNDController(const QNDController&) = delete;
    QNDController& operator=(const QNDController&) = delete;

    /// Registers the settings and starts the clock service.
    void init();
    /// Opens the log window and starts the log.
    void awakeFromNib();

    LogWindow* logWindow() const { return logWindow_.get(); }

    /// Creates the station driver host, which loads every driver.
    void launchStationDriverManager();
    /// Connects the driver named by stationDriverName1 at stationCommsPort1 (or
    /// stationIPAddress1); have_hw_wx tells whether it worked.
    void connectToWeatherStation();
    bool haveStation() const { return have_hw_wx; }
    StationPlugInManager* stationHost() const { return stationHost_.get(); }
    RealTimeUpdates& realTimeUpdates() { return realTime_; }
    SamplingCycle& samplingCycle() { return *sampling_; }

    // LogClient
    bool canQNDSpeakNow() override { return false; }
    bool areWeBooted() override { return booted_; }

    // TimeBaseClient: the timer actions. The sampling tick writes its stamp line in
    // the clock service; the jobs behind the other timers join as their owners do.
    void reset_AS_lockout() override { adaptive_.reset_AS_lockout(); }
    void update_weather() override;
    void weather_is_ready() override;
    void timedReleaseNotes() override {}
    void checkASTick() override { adaptive_.checkASTick(); }
    void checkThreads() override {}
    void checkDailyCalcs() override;
    void kickWD() override {}
    void QNDQuit() override {}
    void update_dock_icon() override {}
    void showBuildText() override {}
    void testFTP() override {}
    void animationUpdate() override {}
    void timedIncrementLocationLookupIndicator() override {}
    int getWebCamStatus() override { return 0; }
    void triggerMovieFrameCapture() override {}
    void doWebGenAndUpload() override {}
    void autoSaveJournal() override {}
    void handleSMSPoll() override {}

    // StationHostController. The store, the messaging and the plug-in host join
    // later; until then their answers are empty.
    void do_log_entry(const QString& text) override;
    void performCriticalAlertWithQuit(const QStringList& title_and_message) override;
    void showHistoricalProgress(double total) override;
    void updateHistoricalProgress(double done) override;
    void closeHistoricalProgress() override;
    QDateTime getLastKnownGoodDataDate() override { return {}; }
    float getLastKnownRawRainInMM() override { return 0.0f; }
    qnd::MessagePort* mainThreadPort() override { return nullptr; }
    QNDDataManagerAPI* stationDataManager() override { return nullptr; }
    double convert(float value, DataTypeCode) override { return value; }
    float getDailyRainWithCurrent(float) override { return 0.0f; }
    void updateImmediateWeather() override { realTime_.updateImmediateWeather(); }
    void setHWCommsFail() override;
    void clearHWCommsFail() override;
    std::optional<QString> getASCurrentConditions() override { return std::nullopt; }
    std::optional<QString> getPlugInCurrentConditions() override { return std::nullopt; }

    // CommsFailureServices
    void openUserItem(const QString& path) override;
    void playFailureSound(const QString& path) override;

private:
    std::unique_ptr<LogWindow> logWindow_;
    std::unique_ptr<StationPlugInManager> stationHost_;
    RealTimeUpdates realTime_{this};
    AdaptiveSampling adaptive_;
    // Made with their windows in awakeFromNib(), before the driver thread starts.
    std::unique_ptr<CommsFailureWindowWidget> commsFailWindow_;
    std::unique_ptr<StationCommsFailure> commsFailure_;
    std::unique_ptr<HistoryProgressWindow> archiveWindow_;
    std::unique_ptr<HistoryDownloadProgress> historyProgress_;
    std::unique_ptr<ControllerSamplingHost> samplingHost_;
    std::unique_ptr<SamplingCycle> sampling_;
    bool have_hw_wx = false;
    bool booted_ = false;
    int last_hour_ = -1;
};
