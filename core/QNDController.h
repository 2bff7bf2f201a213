#pragma once
// The application controller: the one object that starts, supervises and stops
// everything in QND2, and through which every other object reaches shared state.
//
// This is its start-up core: settings registration, the clock service, the log
// and its window. The worker chain, sampling, stations and the rest of the
// program hang off the same object.
//
// Thread-safety: main thread only. Other threads reach it through queued calls.

#include "core/LogInterfaces.h"
#include "core/TimeBaseClient.h"

#include <memory>

class LogWindow;

class QNDController final : public TimeBaseClient, public LogClient {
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

    // LogClient
    bool canQNDSpeakNow() override { return false; }
    bool areWeBooted() override { return booted_; }

    // TimeBaseClient: the timer actions. The sampling tick writes its stamp line in
    // the clock service; the jobs behind the other timers join as their owners do.
    void reset_AS_lockout() override {}
    void update_weather() override {}
    void weather_is_ready() override {}
    void timedReleaseNotes() override {}
    void checkASTick() override {}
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

private:
    std::unique_ptr<LogWindow> logWindow_;
    bool booted_ = false;
    int last_hour_ = -1;
};
