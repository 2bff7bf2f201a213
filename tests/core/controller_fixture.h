#pragma once
// The controller under test: its own clock service, log, tool manager and decoder
// lookup on a manual clock, a recording mail service, scripted alert answers, a
// recorded main-thread pause, an observed end of the process, a scratch install
// tree (no station drivers), the chain's workers: idle ones that say hello, with
// hooks that hold or record a worker's hello and FTP queues that record what they
// are given, and the program's windows (offscreen), made by its window factory
// but for the station set-up window, whose openings are counted.

#include <gtest/gtest.h>

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "alerts/MailService.h"
#include "core/clocklog_fixture.h"
#include "core/controller/ChainWorkers.h"
#include "core/controller/CurrentConditionsTexts.h"
#include "core/controller/QNDController.h"
#include "core/controller/WorkerChain.h"
#include "core/decoder_fixture.h"
#include "core/headless_windows_fixture.h"
#include "core/log/LogManager.h"
#include "core/runtime/ControllerAlerts.h"
#include "core/runtime/TimeBaseManager.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/ToolManagerDataLookup.h"
#include "core/windows/StandardWindowFactory.h"
#include "imaging/webcam/WebCamPictureSink.h"
#include "platform/Clock.h"
#include "platform/capture/CaptureSource.h"
#include "platform/speech/NullSpeaker.h"
#include "support/FreshHome.h"
#include "support/RecordingMail.h"

class BootWindow;
class LogWindow;
class MenuWindows;
class QNDMainWindow;
class QuitWindow;
class StatsWindow;
class currentConditionsView;

namespace controller_test {

/// 2024-03-05 10:00:00 UTC, a whole multiple of 600 s.
inline constexpr double kStart_s = 1709632800.0;

/// Keeps every mail; answers `succeed` (the shared recorder).
using RecordingMailService = qnd::test::RecordingMail;

/// The chain's workers as the program makes them, with what the tests watch.
/// Hooks run on the worker's thread, before its hello.
class TestWorkers final : public ChainWorkerFactory {
public:
    struct FTPRequest {
        int which = 0;
        QString path;
        int kind = 0;
    };

    std::function<void()> beforeWundergroundHello;
    /// After the weather-service hello was sent: whether it was handled in time.
    std::function<void(bool inTime)> afterWundergroundHello;
    std::function<void()> beforeAlertsHello;
    /// The custom CGI worker cannot be made (answered as null).
    bool customCGIFails = false;

    QList<FTPRequest> ftpRequests() const;
    /// Messages the custom web pages worker received on its port.
    QList<int> customWebMessages() const;
    /// Whether each weather-service hello was handled within its send deadline.
    QList<bool> wundergroundHellosInTime() const;
    int emergencyStops() const { return emergencyStops_.load(); }
    int made(const QString& kind) const;

    void noteFTP(int which, const QString& path, int kind);
    void noteCustomWebMessage(int msgid);
    void noteWundergroundHello(bool inTime);
    void noteEmergencyStop() { emergencyStops_.fetch_add(1); }

    std::unique_ptr<imageFetcherThread> makeImageFetcher(int slot) override;
    std::unique_ptr<WundergroundUpdateThread> makeWundergroundUpdateThread() override;
    std::unique_ptr<CWOPUpdateThread> makeCWOPUpdateThread() override;
    std::unique_ptr<CustomWebPagesThread> makeCustomWebPagesThread() override;
    std::unique_ptr<FTPThread> makeFTPThread(int which) override;
    std::unique_ptr<CustomCGIThread> makeCustomCGIThread() override;
    std::unique_ptr<AlertsThread> makeAlertsThread() override;
    std::unique_ptr<SimpleWebPagesThread> makeSimpleWebPagesThread() override;

private:
    void noteMade(const QString& kind);

    mutable QMutex mutex_;
    QList<FTPRequest> ftp_;
    QList<int> customWeb_;
    QList<bool> wundergroundInTime_;
    QStringList made_;
    std::atomic<int> emergencyStops_{0};
};

/// The program's windows, but for the station set-up window: a stand-in that counts
/// its openings (start-up waits for it; tests confirm it by startContinueToBoot()).
class TestWindows final : public StandardWindowFactory {
public:
    std::unique_ptr<CommsSetupView> makeCommsSetupWindow(StationPlugInManager& station,
                                                         std::function<void()> confirmed,
                                                         std::function<void()> quit) override;
    int setupWindowOpened = 0;
    /// Whether the stand-in answers that someone can see it (false: as offscreen).
    bool setupWindowSeen = true;
};

/// The process's shared clock in a controller test: the time of the test's manual
/// clock (the data managers and statistics read it), with the timers of whatever
/// starts them on the shared clock (the gauges' animation) on the system's. Advancing
/// the manual clock by an hour must not draw the gauge panel 40 times for each of its
/// seconds on the test's thread.
class ManualTimeClock final : public qnd::Clock {
public:
    explicit ManualTimeClock(const qnd::Clock& time) : time_(time) {}
    double now() const override { return time_.now(); }
    std::shared_ptr<qnd::Timer> startTimer(double delay_s, double interval_s,
                                           std::function<void()> action) override {
        return qnd::SystemClock::instance().startTimer(delay_s, interval_s, std::move(action));
    }

private:
    const qnd::Clock& time_;
};

/// Every entry of a log text, without its stamp.
QStringList logEntries(const QString& logText);

class ControllerTest : public ::testing::Test {
protected:
    ControllerTest();
    ~ControllerTest() override;

    /// The controller, made on first use with everything above.
    QNDController& controller();
    /// A stored setting for the length of the test.
    void setting(const QString& key, const char* value);

    /// init() and awakeFromNib(). No station is set up, so the start-up stops at the
    /// station set-up window.
    void startUp();
    /// The controller goes, as at the end of a run; the next controller() is a new
    /// launch on the same settings.
    void relaunch();
    /// startUp(), then the set-up window's confirmation and continueBoot() a second
    /// later; true once the chain has completed ("QND is running...").
    bool bootToRunning();

    // The windows the controller made (null before awakeFromNib).
    QNDMainWindow* mainWindow() const;
    LogWindow* logWindow() const { return windows_.logWindow(); }
    BootWindow* bootWindow() const { return windows_.bootWindow(); }
    QuitWindow* quitWindow() const { return windows_.quitWindow(); }
    StatsWindow* statsWindow() const;
    currentConditionsView* screenGauges() const;
    MenuWindows* menuWindows() const;

    QStringList entries() const;
    int count(const QString& entry) const;
    bool waitForEntry(const QString& entry, int times = 1);
    /// The index of the first entry equal to `entry`, or -1.
    int indexOf(const QString& entry) const;

    /// First made and last gone: each test starts from a new home's settings and
    /// folders, as in a process of its own, and leaves the next test nothing of its own.
    qnd::test::FreshHome freshHome_;
    clocklog_test::ScopedTimeZone zone_{"UTC"};
    decoder_test::ScratchInstall install_;
    qnd::ManualClock clock_{kStart_s};
    ManualTimeClock sharedClock_{clock_};
    LogManager log_;
    TimeBaseManager timeBase_{&clock_};
    QNDToolManager tools_;
    ToolManagerDataLookup lookup_;
    RecordingMailService mail_;
    /// What the program said (the spoken weather and the log).
    qnd::speech::NullSpeaker speaker_;
    TestWorkers workers_;
    TestWindows windows_;
    /// Windows that are no widgets, for a test that sets useHeadlessWindows_ first.
    HeadlessWindows headless_;
    bool useHeadlessWindows_ = false;
    /// Answers given to the alerts in turn (0, the default button, once they run out).
    /// AlertAnswer::closedByQuit(): the program quits while that alert waits (its
    /// orderly quit runs, as a signal's or the menu's would), which closes it.
    QList<AlertAnswer> alertAnswers_;
    QList<AlertRequest> alerts_;
    /// A question nothing waits for, left open until the test answers it.
    struct OpenQuestion {
        AlertRequest request;
        std::function<void(int answer)> answer;
    };
    /// Set before the controller is made: its questions stay open in openQuestions_
    /// instead of being answered from alertAnswers_.
    bool holdQuestions_ = false;
    QList<OpenQuestion> openQuestions_;
    /// Runs while an alert is up, before it is answered.
    std::function<void(const AlertRequest&)> whileAlertShows_;
    QList<double> pauses_;
    UploadStatusDisplay* uploadStatus_ = nullptr;
    /// The web cam's camera sources and file writer; empty: the controller's own.
    std::function<std::unique_ptr<qnd::capture::CaptureSource>(bool)> captureSources_;
    std::function<std::unique_ptr<qnd::webcam::WebCamPictureSink>(QNDController&)> webCamWriter_;
    /// Told to the controller: the data folder was made at this start before it was.
    bool dataFolderMadeAtStart_ = false;
    const int& setupWindowOpened_ = windows_.setupWindowOpened;
    struct End {
        QString reason;
        int exitCode = 0;
    };
    QList<End> ends_;

private:
    std::vector<std::unique_ptr<clocklog_test::ScopedSetting>> settings_;
    std::unique_ptr<QNDController> controller_;
};

}  // namespace controller_test
