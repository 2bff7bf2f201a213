/*
 * Decides at each stale or fresh refresh what a comms failure sets off, and queues the resulting
 * work for the main thread. Two flags under mutex_ make the window, the user's file and the halt
 * happen once per failure, while the sound has its own count-down. clearHWCommsFail() resets both
 * flags, which arms the next failure.
 */
#include "core/stationhost/StationCommsFailure.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
QString tr(const char* text) {
    return QCoreApplication::translate("StationCommsFailure", text);
}
constexpr int kSoundCountDownPerRefresh = 2;
}  // namespace

StationCommsFailure::StationCommsFailure(CommsFailureWindow* window, CommsFailureServices* services,
                                         qnd::Defaults* defaults)
    : window_(window), services_(services), defaults_(defaults) {}

void StationCommsFailure::setRunStateTargets(std::vector<std::function<void(bool)>> in_order) {
    runStateTargets_ = std::move(in_order);
}

qnd::Defaults& StationCommsFailure::defaults() const {
    return defaults_ ? *defaults_ : qnd::Defaults::standard();
}

QString StationCommsFailure::failureLine1() {
    return tr("QND has detected your USB to serial driver has failed");
}

QString StationCommsFailure::failureLine2() {
    return tr("Please check the USB connection. You may need to restart your computer.");
}

void StationCommsFailure::setHWCommsFail() {
    // The settings are read before mutex_ is taken, so the lock covers only the decision and the
    // queueing.
    qnd::Defaults& settings = defaults();
    const bool openItem = settings.get(qnd::setting::CFUserItemCB);
    const QString itemPath = settings.get(qnd::setting::CFUserItemPath);
    const bool playSound = settings.get(qnd::setting::CFPlaySoundCB);
    const QString soundPath = settings.get(qnd::setting::CFSoundFilePath);
    const int repeat = settings.get(qnd::setting::CFSoundRepeatInSecs);

    QMutexLocker lock(&mutex_);
    if (!first_comms_fail_run) {
        first_comms_fail_run = true;
        if (openItem && services_) {
            CommsFailureServices* services = services_;
            mainThread_.run([services, itemPath] { services->openUserItem(itemPath); });
        }
        showCommsFailWindow();
    }
    // Outside the once-per-failure block, so the sound can come again while the failure lasts.
    if (playSound) {
        if (sound_play_timer <= 0) {
            if (services_) {
                CommsFailureServices* services = services_;
                mainThread_.run([services, soundPath] { services->playFailureSound(soundPath); });
            }
            // With a repeat of 10 the next five stale refreshes count 10, 8, 6, 4, 2 down to 0,
            // and the one after them plays again.
            sound_play_timer = repeat;
        } else {
            sound_play_timer -= kSoundCountDownPerRefresh;
        }
    }
}

void StationCommsFailure::showCommsFailWindow() {
    showingCommsFailWindow = true;
    if (window_) {
        CommsFailureWindow* window = window_;
        const QString line1 = failureLine1();
        const QString line2 = failureLine2();
        mainThread_.run([window, line1, line2] { window->showCommsFailure(line1, line2); });
    }
    runAll(false);
}

void StationCommsFailure::runAll(bool run) {
    // The queued job gets its own copy of the targets and does not reach back into this object.
    const auto targets = runStateTargets_;
    CommsFailureServices* services = services_;
    const QString line =
        run ? tr("QND processes have been started.") : tr("QND processes have been halted.");
    mainThread_.run([targets, services, run, line] {
        for (const auto& target : targets) {
            if (target) target(run);
        }
        if (services) services->do_log_entry(line);
    });
}

void StationCommsFailure::clearHWCommsFail() {
    QMutexLocker lock(&mutex_);
    // The usual case: a fresh refresh with no failure showing restarts nothing and writes no log
    // entry.
    if (!showingCommsFailWindow) return;
    // Queued before the window is hidden, so the restart is handed over first.
    runAll(true);
    if (window_) {
        CommsFailureWindow* window = window_;
        mainThread_.run([window] { window->hideCommsFailure(); });
    }
    first_comms_fail_run = false;
    showingCommsFailWindow = false;
}

bool StationCommsFailure::isShowingCommsFailWindow() const {
    QMutexLocker lock(&mutex_);
    return showingCommsFailWindow;
}

int StationCommsFailure::soundPlayTimer() const {
    QMutexLocker lock(&mutex_);
    return sound_play_timer;
}
