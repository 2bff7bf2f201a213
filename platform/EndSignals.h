#pragma once
// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP) turned into a
// call on the thread that made the notifier, where the program can quit in order.
//
// The handler does nothing but write the signal's number into a socket pair; a
// socket notifier reads it on the owner's event loop, and the first signal becomes
// the call. The handlers stay for the notifier's life: a repeated signal (Ctrl-C
// pressed twice, a time limit that signals the process and then its group, a
// service manager that asks again) never takes the system's action, which would
// cut the quit short, lose the samples held in memory and leave a relauncher to
// start the program again. A quit that holds its thread instead asks
// waitForAnother() whether the user asked again, and then stops waiting.
//
// Thread-safety: make, start, wait and destroy on one thread (the main thread); one
// started notifier per process.

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/Status.h"

class QSocketNotifier;

namespace qnd {

class EndSignals final : public QObject {
    Q_OBJECT
public:
    /// `onSignal` runs on this object's thread with the first end signal's number,
    /// once: the owner is quitting from then on, and later signals make no call.
    explicit EndSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    /// Puts the system's action back on the three signals.
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    /// Installs the handlers. Fails when the socket pair cannot be made or another
    /// notifier is already started; the signals then keep the system's action.
    [[nodiscard]] Status start();

    /// For a quit that holds the thread (its event loop does not run): waits up to
    /// `limit` and returns true as soon as an end signal comes, or has come, that
    /// made no call yet. That signal is taken and makes none; the owner is quitting.
    /// False once the limit has passed without one (not started: after the limit).
    bool waitForAnother(std::chrono::milliseconds limit);

private:
    void readSignal();
    static void restoreDefaultActions();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool started_ = false;
    bool called_ = false;
    int repeatsRead_ = 0;  // read by the event loop after the call, not yet waited for
};

}  // namespace qnd
