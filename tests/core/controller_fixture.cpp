/*
 * Runs a real controller on a manual clock with recording doubles around it. The fixture's
 * constructor wires the log, tools and lookup together and stores the settings; controller() then
 * builds the controller on first use from the fixture's members and switches, so switches must be
 * set before that. The worker factory hands out workers that report back to it from their own
 * threads under one mutex. Tests follow the program's progress mainly through the log text, which
 * entries() cuts into single entries.
 */
#include "core/controller_fixture.h"

#include "core/windows/GaugePanelWindow.h"
#include "core/windows/LogWindow.h"
#include "core/windows/MainWindowWithMenus.h"
#include "core/windows/QNDMainWindow.h"
#include "core/windows/StatisticsWindows.h"
#include "imaging/imagery/ImageFetcherWorker.h"
#include "platform/PortMessageIds.h"
#include "platform/ProcessEnd.h"
#include "platform/WorkerHello.h"
#include "support/IdleAlertsThread.h"
#include "support/IdleUploadWorkers.h"
#include "support/TestSupport.h"

namespace controller_test {

// ---- The workers ----

namespace {

// Says hello between two hooks that the test may set. It keeps a reference to the factory, which
// must outlive the worker.
class TestWunderground final : public IdleWundergroundUpdateThread {
public:
    explicit TestWunderground(TestWorkers& workers)
        : IdleWundergroundUpdateThread(0.0), workers_(workers) {}
    void WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) override {
        if (workers_.beforeWundergroundHello) workers_.beforeWundergroundHello();
        const qnd::Hello hello = qnd::sayHello(this, mainThreadPort, kWundergroundThreadHello,
                                               portMessageSendDeadline(kWundergroundThreadHello));
        // Noted before the second hook runs, so a test woken by that hook already finds the result
        // in wundergroundHellosInTime().
        workers_.noteWundergroundHello(hello.handledInTime);
        if (workers_.afterWundergroundHello) workers_.afterWundergroundHello(hello.handledInTime);
    }
    void emergencyStop() override {
        workers_.noteEmergencyStop();
        IdleWundergroundUpdateThread::emergencyStop();
    }

private:
    TestWorkers& workers_;
};

// Behaves as the idle worker does, apart from counting its emergency stop. The counter is shared
// with the weather-service worker, so emergencyStops() gives the sum of both.
class TestCWOP final : public IdleCWOPUpdateThread {
public:
    explicit TestCWOP(TestWorkers& workers) : IdleCWOPUpdateThread(0.0), workers_(workers) {}
    void emergencyStop() override {
        workers_.noteEmergencyStop();
        IdleCWOPUpdateThread::emergencyStop();
    }

private:
    TestWorkers& workers_;
};

class TestCustomWeb final : public IdleCustomWebPagesThread {
public:
    explicit TestCustomWeb(TestWorkers& workers) : workers_(workers) {}
    void customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) override {
        qnd::sayHello(
            this, mainThreadPort, kCustomWebThreadHello,
            portMessageSendDeadline(kCustomWebThreadHello),
            [w = &workers_](const qnd::PortMessage& m) { w->noteCustomWebMessage(m.msgid); });
    }

private:
    TestWorkers& workers_;
};

class TestFTP final : public IdleFTPThread {
public:
    TestFTP(TestWorkers& workers, int which) : IdleFTPThread(which), workers_(workers) {}
    // Answers true for every request, so the caller sees it as accepted while the path and kind
    // are only recorded.
    bool add(const QString& path, int kind) override {
        workers_.noteFTP(which(), path, kind);
        return true;
    }

private:
    TestWorkers& workers_;
};

class TestAlerts final : public IdleAlertsThread {
public:
    explicit TestAlerts(TestWorkers& workers) : workers_(workers) {}
    // The hook runs first, so a test that blocks in it holds back everything the idle worker does,
    // its hello included.
    void alertThreadMethod(qnd::MessagePort* mainThreadPort) override {
        if (workers_.beforeAlertsHello) workers_.beforeAlertsHello();
        IdleAlertsThread::alertThreadMethod(mainThreadPort);
    }

private:
    TestWorkers& workers_;
};

}  // namespace

// The readers return copies taken under the lock, because workers may append from their own
// threads while a test looks at the list.
QList<TestWorkers::FTPRequest> TestWorkers::ftpRequests() const {
    QMutexLocker lock(&mutex_);
    return ftp_;
}

QList<int> TestWorkers::customWebMessages() const {
    QMutexLocker lock(&mutex_);
    return customWeb_;
}

QList<bool> TestWorkers::wundergroundHellosInTime() const {
    QMutexLocker lock(&mutex_);
    return wundergroundInTime_;
}

// Counts requests for a worker by exact name. FTP queues are named by their number, so
// made("ftp2") counts only queue 2.
int TestWorkers::made(const QString& kind) const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(made_.count(kind));
}

void TestWorkers::noteFTP(int which, const QString& path, int kind) {
    QMutexLocker lock(&mutex_);
    ftp_.append({which, path, kind});
}

void TestWorkers::noteCustomWebMessage(int msgid) {
    QMutexLocker lock(&mutex_);
    customWeb_.append(msgid);
}

void TestWorkers::noteWundergroundHello(bool inTime) {
    QMutexLocker lock(&mutex_);
    wundergroundInTime_.append(inTime);
}

void TestWorkers::noteMade(const QString& kind) {
    QMutexLocker lock(&mutex_);
    made_.append(kind);
}

// The slot is ignored, so the fetchers of all slots are counted together as "imagery".
std::unique_ptr<imageFetcherThread> TestWorkers::makeImageFetcher(int) {
    noteMade(QStringLiteral("imagery"));
    return std::make_unique<ImageFetcherWorker>();
}

std::unique_ptr<WundergroundUpdateThread> TestWorkers::makeWundergroundUpdateThread() {
    noteMade(QStringLiteral("wunderground"));
    return std::make_unique<TestWunderground>(*this);
}

std::unique_ptr<CWOPUpdateThread> TestWorkers::makeCWOPUpdateThread() {
    noteMade(QStringLiteral("cwop"));
    return std::make_unique<TestCWOP>(*this);
}

std::unique_ptr<CustomWebPagesThread> TestWorkers::makeCustomWebPagesThread() {
    noteMade(QStringLiteral("customweb"));
    return std::make_unique<TestCustomWeb>(*this);
}

std::unique_ptr<FTPThread> TestWorkers::makeFTPThread(int which) {
    noteMade(QStringLiteral("ftp%1").arg(which));
    return std::make_unique<TestFTP>(*this, which);
}

std::unique_ptr<CustomCGIThread> TestWorkers::makeCustomCGIThread() {
    noteMade(QStringLiteral("cgi"));
    // The attempt is already noted, so made("cgi") also counts a worker that could not be made.
    if (customCGIFails) return nullptr;
    return std::make_unique<IdleCustomCGIThread>();
}

std::unique_ptr<AlertsThread> TestWorkers::makeAlertsThread() {
    noteMade(QStringLiteral("alerts"));
    return std::make_unique<TestAlerts>(*this);
}

std::unique_ptr<SimpleWebPagesThread> TestWorkers::makeSimpleWebPagesThread() {
    noteMade(QStringLiteral("simpleweb"));
    return std::make_unique<IdleSimpleWebPagesThread>();
}

// ---- The windows ----

namespace {

// Holds references to the factory's fields, not copies: the count outlives the window, and a
// change of setupWindowSeen takes effect on a window already made. The factory must outlive the
// window.
class CountedSetupWindow final : public CommsSetupView {
public:
    CountedSetupWindow(int& opened, const bool& seen) : opened_(opened), seen_(seen) {}
    void showSetUp() override { ++opened_; }
    bool canBeSeen() const override { return seen_; }

private:
    int& opened_;
    const bool& seen_;
};

}  // namespace

std::unique_ptr<CommsSetupView> TestWindows::makeCommsSetupWindow(StationPlugInManager&,
                                                                  std::function<void()>,
                                                                  std::function<void()>) {
    return std::make_unique<CountedSetupWindow>(setupWindowOpened, setupWindowSeen);
}

// ---- Log entries ----

QStringList logEntries(const QString& logText) {
    QStringList out;
    // Each entry: "\n <stamp>:  <text>"; the stamp's own colons are never followed
    // by two blanks.
    const QStringList pieces = logText.split(QStringLiteral("\n "));
    for (const QString& piece : pieces) {
        // The first match ends the stamp, so a later ":  " stays part of the text. In "10:00:00:
        // Ready" the colons at 2 and 5 are followed by digits, the match is at 8, and the text
        // starts at 11.
        const qsizetype at = piece.indexOf(QStringLiteral(":  "));
        // Drops what comes before the first entry, and also the rest of an entry whose own text
        // contains a line break and a blank, unless that rest holds the mark too.
        if (at < 0) continue;
        out.append(piece.mid(at + 3));
    }
    return out;
}

// ---- ControllerTest ----

ControllerTest::ControllerTest() {
    // The data managers and statistics take "now" from the shared clock.
    qnd::Clock::setShared(&sharedClock_);
    // These objects belong to the fixture, not to the controller, so they stay wired and keep
    // their state across relaunch().
    log_.setClock(&clock_);
    tools_.setLogManager(&log_);
    lookup_.setToolManager(&tools_);
    lookup_.setTimeBase(&timeBase_);
    lookup_.setClock(&clock_);
    lookup_.setLogManager(&log_);
    // Records the end instead of letting it stop the test process. The hook captures this fixture,
    // so the destructor has to clear it.
    qnd::setEndProcessHook([this](const QString& reason, int exitCode) {
        ends_.append({reason, exitCode});
    });
    // What start-up reads and writes; each is put back as it was after the test.
    setting("buildNumber", "1813");
    setting("stationCommsPort1", "");
    setting("stationIPAddress1", "");
    setting("stationDriverName1", "");
    // The data server's ports belong to a program that may run beside the tests.
    setting("QNDServer", "NO");
    // The first-run questions are answered; the tests that ask them say so.
    setting("docsVersion", "9");
    setting("locationSet", "YES");
}

ControllerTest::~ControllerTest() {
    // Goes first, while the log, clock, workers and windows it was given still exist and the
    // shared clock and end hook are still in place.
    controller_.reset();
    // A test whose program quit must not leave the next test's event loops ended.
    qnd::test::forgetApplicationExit();
    // The shared clock is a member of this fixture, and the pointer to it must not outlast it.
    qnd::Clock::setShared(nullptr);
    qnd::setEndProcessHook({});
    // Settings in reverse, so that each key ends as it was before the test.
    while (!settings_.empty()) settings_.pop_back();
}

// The same key may be set more than once. If the constructor stores "NO" for QNDServer and a test
// then "YES", the second guard remembers "NO" and the first the value from before; undoing the
// second first ends at that earlier value.
void ControllerTest::setting(const QString& key, const char* value) {
    settings_.push_back(std::make_unique<clocklog_test::ScopedSetting>(key, value));
}

QNDController& ControllerTest::controller() {
    if (!controller_) {
        QNDController::Setup setup;
        setup.timeBase = &timeBase_;
        setup.log = &log_;
        setup.tools = &tools_;
        setup.decoderLookup = &lookup_;
        setup.mail = &mail_;
        setup.clock = &clock_;
        setup.workers = &workers_;
        // The alert is recorded before the hook runs, so the hook already finds it in alerts_. The
        // answer is taken after the hook, which can therefore still add one to alertAnswers_.
        setup.alerts = [this](const AlertRequest& alert) {
            alerts_.append(alert);
            if (whileAlertShows_) whileAlertShows_(alert);
            const AlertAnswer answer =
                alertAnswers_.isEmpty() ? AlertAnswer(0) : alertAnswers_.takeFirst();
            // The quit runs before the answer is returned, so the code that raised the alert goes
            // on only after the program has begun to quit.
            if (answer.isQuit()) controller_->applicationShouldTerminate();
            return answer;
        };
        // The question is stored with its callback and no open alert is handed back; the test
        // answers later by calling the stored function.
        if (holdQuestions_) {
            setup.questions = [this](const AlertRequest& alert, std::function<void(int)> answered) {
                openQuestions_.append({alert, std::move(answered)});
                return std::unique_ptr<OpenAlert>();
            };
        }
        // Moves the manual clock on instead of sleeping, so a pause of 5 seconds costs no real
        // waiting but later timestamps are 5 seconds on.
        setup.pauseMainThread = [this](double seconds) {
            pauses_.append(seconds);
            clock_.advance(seconds);
        };
        setup.uploadStatus = uploadStatus_;
        setup.speaker = &speaker_;
        setup.captureSources = captureSources_;
        setup.webCamWriter = webCamWriter_;
        setup.dataFolderMadeAtStart = dataFolderMadeAtStart_;
        // The cast gives both branches one pointer type. With the headless windows chosen,
        // windows_ is not given to the controller and makes no windows for it.
        setup.windows = useHeadlessWindows_ ? static_cast<WindowFactory*>(&headless_) : &windows_;
        controller_ = std::make_unique<QNDController>(std::move(setup));
    }
    return *controller_;
}

void ControllerTest::startUp() {
    controller().init();
    controller().awakeFromNib();
    // As the event loop would next: take the watchdog's hello (it waits for it).
    EXPECT_TRUE(waitForEntry(QStringLiteral("Watchdog thread is running.")));
}

// The second before continueBoot() passes at once on the manual clock. The chain's workers run on
// their own threads, so its completion has to be waited for.
bool ControllerTest::bootToRunning() {
    startUp();
    controller().startContinueToBoot();
    clock_.advance(1.0);
    return waitForEntry(QStringLiteral("QND is running..."));
}

// Only the controller goes. Recorded alerts, pauses, ends and worker requests remain and the clock
// keeps its time, so a test of the second run must allow for what the first one left.
void ControllerTest::relaunch() {
    controller_.reset();
}

QNDMainWindow* ControllerTest::mainWindow() const {
    return windows_.mainWindow() ? &windows_.mainWindow()->window() : nullptr;
}

StatsWindow* ControllerTest::statsWindow() const {
    return windows_.statsWindows() ? &windows_.statsWindows()->window() : nullptr;
}

currentConditionsView* ControllerTest::screenGauges() const {
    return windows_.screenGauges() ? &windows_.screenGauges()->panel() : nullptr;
}

MenuWindows* ControllerTest::menuWindows() const {
    return windows_.mainWindow() ? &windows_.mainWindow()->menuWindows() : nullptr;
}

// Without a controller or a log window the list is empty, so count() gives 0 and indexOf() gives
// -1 instead of failing.
QStringList ControllerTest::entries() const {
    if (!controller_) return {};
    if (useHeadlessWindows_) return logEntries(headless_.seen.logText);
    if (!logWindow()) return {};
    return logEntries(logWindow()->text());
}

int ControllerTest::count(const QString& entry) const {
    return static_cast<int>(entries().count(entry));
}

// Waits for at least this many entries equal to the whole text, and those already in the log
// count. To wait for a second occurrence, pass 2, as 1 is met at once by the first.
bool ControllerTest::waitForEntry(const QString& entry, int times) {
    return qnd::test::waitUntil([&] { return count(entry) >= times; });
}

int ControllerTest::indexOf(const QString& entry) const {
    return static_cast<int>(entries().indexOf(entry));
}

}  // namespace controller_test
