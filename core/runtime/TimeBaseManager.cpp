/*
 * Keeps every timed job in a slot that start() fills, either cancelling the slot's earlier timer
 * or letting it run on. An action forwards to the controller through call(), or is one of the
 * handlers here for the sampling tick, the movie capture and the wake-up window, which arm or stop
 * slots themselves. The sampling tick and the movie capture keep going by arming their successor
 * before doing their work. Timers and the readers of the current time use the same clock, so a
 * clock given by a test governs both.
 */
#include "core/runtime/TimeBaseManager.h"

#include <algorithm>
#include <cmath>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
// Delays and periods of the fixed timers, in seconds.
constexpr double kInitialFetchDelay_s = 10.0;
constexpr double kReleaseNotesDelay_s = 1.0;
constexpr double kAdaptiveSampleDelay_s = 1.0;
constexpr double kASCheckPeriod_s = 1.0;
constexpr double kCheckThreadsPeriod_s = 900.0;
constexpr double kDailyCalcsPeriod_s = 30.0;
constexpr double kWDKickPeriod_s = 12.0;
constexpr double kQuitDelay_s = 2.0;
constexpr double kStatusBarDelay_s = 10.0;
constexpr double kFirstMovieCapture_s = 120.0;
constexpr int kMinMovieCaptureRate_s = 10;
constexpr double kWakeUpWindow_s = 300.0;
constexpr double kWeatherReadyDelay_s = 0.1;
constexpr double kWebGenDelay_s = 2.0;
constexpr double kJournalAutosavePeriod_s = 30.0;
constexpr double kSMSPollPeriod_s = 1.0;
constexpr double kFTPTestPollPeriod_s = 0.3;
constexpr double kLookupProgressPeriod_s = 0.3;
// The sampling tick comes this long after each multiple of the sample period.
constexpr double kGridOffset_s = 30.0;
// Must match the "running" value of TimeBaseClient::getWebCamStatus(); 0 and 1, no camera and
// disabled, let no frame be captured.
constexpr int kWebCamRunning = 2;

// Rounds to the nearest millisecond, so 12.3456 s becomes 12346 ms. The time spec changes the
// calendar fields the result shows, not the instant it stands for.
QDateTime instant(double secondsSince1970, Qt::TimeSpec timeSpec) {
    return QDateTime::fromMSecsSinceEpoch(std::llround(secondsSince1970 * 1000.0), timeSpec);
}
}  // namespace

TimeBaseManager& TimeBaseManager::sharedInstance() {
    // Never destroyed: its timers may fire until the process ends.
    static TimeBaseManager* instance = new TimeBaseManager();
    return *instance;
}

TimeBaseManager::TimeBaseManager(qnd::Clock* clock) : clock_(clock) {}

TimeBaseManager::~TimeBaseManager() {
    for (Slot* slot :
         {&get_weather_timer, &initial_fetch_timer, &release_notes_timer, &update_dock_icon_timer,
          &AS_check_timer, &check_threads_timer, &dailyCalcsTimer, &WDKickTimer, &quit_timer,
          &statusbarUpdateTimer, &movieCaptureTimer, &wakeUpTimer, &weather_is_ready_timer,
          &webGenTimer, &journalAutosaveTimer, &SMSPollTimer, &FTPTestPollTimer,
          &imageryAnimationTimer, &lookupProgressTimer}) {
        // The actions capture this, so no timer may outlive the object. stop() reaches the slot's
        // current timer only, hence the separate pass over the superseded ones.
        stop(*slot);
        for (auto& t : slot->superseded) t->cancel();
        slot->superseded.clear();
    }
}

void TimeBaseManager::setClock(qnd::Clock* clock) {
    // Timers already started are not moved: the new clock serves the starts and time readings that
    // follow.
    clock_.store(clock);
}

qnd::Clock& TimeBaseManager::clock() const {
    // Loaded once, so that the null test and the use see the same pointer even if setClock() runs
    // in between.
    qnd::Clock* c = clock_.load();
    return c ? *c : qnd::Clock::shared();
}

void TimeBaseManager::init(TimeBaseClient* controller) {
    controller_ = controller;
    update_dock_update_timer();
    // Delay and period are equal in these starts, so the first call comes after one full period
    // (900 s for the thread check), not at once.
    start(AS_check_timer, Earlier::Cancel, kASCheckPeriod_s, kASCheckPeriod_s,
          call(&TimeBaseClient::checkASTick));
    start(check_threads_timer, Earlier::Cancel, kCheckThreadsPeriod_s, kCheckThreadsPeriod_s,
          call(&TimeBaseClient::checkThreads));
    start(dailyCalcsTimer, Earlier::Cancel, kDailyCalcsPeriod_s, kDailyCalcsPeriod_s,
          call(&TimeBaseClient::checkDailyCalcs));
}

// ---- Timer slots ----

void TimeBaseManager::start(Slot& slot, Earlier earlier, double delay_s, double interval_s,
                            std::function<void()> action) {
    // One-shots that have fired are done; let their handles go.
    std::erase_if(slot.superseded, [](const auto& t) { return !t->isValid(); });
    // Cancels the slot's current timer only; timers already among the superseded ones are left
    // alone.
    if (earlier == Earlier::Cancel) {
        stop(slot);
    } else if (slot.timer && slot.timer->isValid()) {
        // Only a timer that is still valid needs keeping; the handle of a spent one is simply
        // replaced by the assignment below.
        slot.superseded.push_back(std::move(slot.timer));
    }
    slot.timer = clock().startTimer(delay_s, interval_s, std::move(action));
}

void TimeBaseManager::stop(Slot& slot) {
    if (slot.timer) slot.timer->cancel();
    slot.timer.reset();
}

std::function<void()> TimeBaseManager::call(void (TimeBaseClient::*operation)()) {
    return [this, operation] {
        // controller_ is read when the timer fires, not when it is armed: a timer started before
        // init() reaches the controller if init() has run by then, and otherwise does nothing.
        if (controller_) (controller_->*operation)();
    };
}

// ---- The program clock ----

double TimeBaseManager::getCoreCurrentTimeSinceReferenceDate() const {
    return clock().now();
}

double TimeBaseManager::getCurrentTimeAsIntervalSinceReferenceDate() const {
    return clock().now();
}

QDateTime TimeBaseManager::getCurrentTimeAsDate() const {
    return instant(clock().now(), Qt::UTC);
}

QDateTime TimeBaseManager::getCurrentTimeAsCalendarDate() const {
    return instant(clock().now(), Qt::LocalTime);
}

// ---- Sampling ----

void TimeBaseManager::reset_fetch_timer() {
    // The period is read at each arming, so a new SampleTime applies from the next tick.
    const int period_s = qnd::Defaults::standard().get(qnd::setting::SampleTime);
    stop(get_weather_timer);
    const double now_s = clock().now();
    // With a period of 300 s and now at 1000, fmod gives 100, so 200 s remain to the multiple 1200
    // and the delay is 230 s: the tick comes at 1230. From there the sum is 270 + 30, one full
    // period, to 1530. trunc drops the fraction of a second, so a tick may come up to a second
    // before its grid point.
    const double delay_s =
        std::trunc(period_s - std::fmod(now_s, static_cast<double>(period_s))) + kGridOffset_s;
    // The delay is also passed as the interval, but the tick calls this method first and so
    // replaces the timer before it can repeat; each delay is computed afresh.
    start(get_weather_timer, Earlier::Cancel, delay_s, delay_s,
          [this] { timebase_tick_get_weather(); });
}

void TimeBaseManager::rescheduleInNSecs(int n) {
    const double delay_s = n;
    // Shares the slot of the grid tick, so only one of the two is pending. The tick it fires puts
    // sampling back on the grid, which makes this a single detour although an interval is given.
    start(get_weather_timer, Earlier::Cancel, delay_s, delay_s,
          [this] { timebase_tick_get_weather(); });
}

void TimeBaseManager::adaptiveSampleUpdatePlease() {
    start(get_weather_timer, Earlier::Cancel, kAdaptiveSampleDelay_s, kAdaptiveSampleDelay_s,
          [this] { timebase_tick_get_weather(); });
}

void TimeBaseManager::setup_initial_fetch_timer(int /*unused*/) {
    run_.store(true);
    // A slot of its own, so a sampling tick already armed is not disturbed. When this one-shot
    // fires, its tick arms the grid timer, and sampling carries on from there.
    start(initial_fetch_timer, Earlier::KeepRunning, kInitialFetchDelay_s, 0.0,
          [this] { timebase_tick_get_weather(); });
    start(release_notes_timer, Earlier::KeepRunning, kReleaseNotesDelay_s, 0.0,
          call(&TimeBaseClient::timedReleaseNotes));
}

void TimeBaseManager::setRunState(bool run) {
    // Stops no timer: with run clear the ticks go on re-arming themselves but start no cycle, so
    // setting it again takes effect at the next tick.
    run_.store(run);
}

bool TimeBaseManager::run() const {
    return run_.load();
}

void TimeBaseManager::timebase_tick_get_weather() {
    // No entry of its own: an entry without text showed as a bare time stamp before
    // every cycle's first line, and, being spoken, cut off whatever was being said.
    // Back on the grid before anything else, so an early tick (a retry or an
    // adaptive request) is followed by the next grid point.
    reset_fetch_timer();
    if (!run_.load() || !controller_) return;
    cyclesStarted_.fetch_add(1);
    controller_->reset_AS_lockout();
    controller_->update_weather();
}

// ---- The other timers ----

void TimeBaseManager::update_dock_update_timer() {
    // Read only here, so a changed dockUpdateTime applies once this method is called again.
    const double period_s = qnd::Defaults::standard().get(qnd::setting::dockUpdateTime);
    start(update_dock_icon_timer, Earlier::Cancel, period_s, period_s,
          call(&TimeBaseClient::update_dock_icon));
}

void TimeBaseManager::setupWDKickTimer() {
    start(WDKickTimer, Earlier::KeepRunning, kWDKickPeriod_s, kWDKickPeriod_s,
          call(&TimeBaseClient::kickWD));
}

void TimeBaseManager::start_quit_timer() {
    start(quit_timer, Earlier::KeepRunning, kQuitDelay_s, 0.0, call(&TimeBaseClient::QNDQuit));
}

void TimeBaseManager::setupStatusBarUpdateTimer() {
    // A repeated call starts the wait anew: calls at 0 s and 4 s give one showBuildText, at 14 s.
    start(statusbarUpdateTimer, Earlier::Cancel, kStatusBarDelay_s, 0.0,
          call(&TimeBaseClient::showBuildText));
}

void TimeBaseManager::setupMovieCaptureTimer() {
    start(movieCaptureTimer, Earlier::Cancel, kFirstMovieCapture_s, 0.0,
          [this] { movieTimerFire(); });
}

void TimeBaseManager::movieTimerFire() {
    const int rate_s =
        std::max(kMinMovieCaptureRate_s,
                 qnd::Defaults::standard().get(qnd::setting::MovieCaptureRateInSeconds));
    // Each shot arms the next before the camera is looked at, so the chain continues while no
    // camera is running and picks up capturing once one is. A setting of 5 gives 10 s, one of 60
    // stays 60; a change applies from the next shot.
    start(movieCaptureTimer, Earlier::Cancel, rate_s, 0.0, [this] { movieTimerFire(); });
    if (controller_ && controller_->getWebCamStatus() == kWebCamRunning) {
        controller_->triggerMovieFrameCapture();
    }
}

void TimeBaseManager::startJustWokenUpTimer() {
    // A second start does not lengthen the window: with starts at 0 s and 100 s, the first timer
    // still fires at 300 s, and wakeUpTimerExpired() then cancels the newer one, due at 400 s.
    start(wakeUpTimer, Earlier::KeepRunning, kWakeUpWindow_s, 0.0,
          [this] { wakeUpTimerExpired(); });
}

bool TimeBaseManager::isWakeUpTimerRunning() const {
    return wakeUpTimer.timer && wakeUpTimer.timer->isValid();
}

void TimeBaseManager::wakeUpTimerExpired() {
    // Whichever window's timer fires ends the window the slot holds.
    stop(wakeUpTimer);
}

void TimeBaseManager::send_weather_data() {
    // The delay hands the result over from a timer callback instead of inside the caller. Calls in
    // quick succession each keep their own timer, so each is answered by one weather_is_ready.
    start(weather_is_ready_timer, Earlier::KeepRunning, kWeatherReadyDelay_s, 0.0,
          call(&TimeBaseClient::weather_is_ready));
}

void TimeBaseManager::startWebGenTimer() {
    // Two calls within 2 s lead to two runs, since the first timer is kept.
    start(webGenTimer, Earlier::KeepRunning, kWebGenDelay_s, 0.0,
          call(&TimeBaseClient::doWebGenAndUpload));
}

void TimeBaseManager::startJournalAutosaveTimer() {
    start(journalAutosaveTimer, Earlier::KeepRunning, kJournalAutosavePeriod_s,
          kJournalAutosavePeriod_s, call(&TimeBaseClient::autoSaveJournal));
}

void TimeBaseManager::startSMSPollTimer() {
    // Replaces the earlier poll, so repeated starts never poll more than once a second and
    // stopSMSPollTimer() has a single timer to end.
    start(SMSPollTimer, Earlier::Cancel, kSMSPollPeriod_s, kSMSPollPeriod_s,
          call(&TimeBaseClient::handleSMSPoll));
}

void TimeBaseManager::stopSMSPollTimer() {
    stop(SMSPollTimer);
}

void TimeBaseManager::startFTPTestPollTimer() {
    start(FTPTestPollTimer, Earlier::Cancel, kFTPTestPollPeriod_s, kFTPTestPollPeriod_s,
          call(&TimeBaseClient::testFTP));
}

void TimeBaseManager::stopFTPTestPollTimer() {
    stop(FTPTestPollTimer);
}

void TimeBaseManager::setImageryAnimationTimer(double interval_s) {
    // A new interval replaces the old timer, and the next animation step comes one whole new
    // interval after this call.
    start(imageryAnimationTimer, Earlier::Cancel, interval_s, interval_s,
          call(&TimeBaseClient::animationUpdate));
}

void TimeBaseManager::stopImageryAnimationTimer() {
    stop(imageryAnimationTimer);
}

void TimeBaseManager::startLookupProgressTimer() {
    start(lookupProgressTimer, Earlier::KeepRunning, kLookupProgressPeriod_s,
          kLookupProgressPeriod_s, call(&TimeBaseClient::timedIncrementLocationLookupIndicator));
}

void TimeBaseManager::stopLookupProgressTimer() {
    stop(lookupProgressTimer);
}
