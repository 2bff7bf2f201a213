#pragma once
// The signals that ask a program to end (SIGINT, SIGTERM, SIGHUP) turned into a
// call on the thread that made the notifier, where the program can quit in order.
//
// The handler does nothing but write the signal's number into a socket pair; a
// socket notifier reads it on the owner's event loop. Each handler fires once (the
// system's own action comes back for that signal), and the first signal handled
// puts the system's action back on all three before the call: a second signal
// while the program quits (its event loop held by the quit) ends it at once.
//
// Thread-safety: make, start and destroy on one thread (the main thread); one
// started notifier per process.

#include <QObject>
#include <functional>
#include <memory>

#include "platform/Status.h"

class QSocketNotifier;

namespace qnd {

class EndSignals final : public QObject {
    Q_OBJECT
public:
    /// `onSignal` runs on this object's thread with the signal's number.
    explicit EndSignals(std::function<void(int signal)> onSignal, QObject* parent = nullptr);
    /// Puts the system's action back on the three signals.
    ~EndSignals() override;
    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    /// Installs the handlers. Fails when the socket pair cannot be made or another
    /// notifier is already started; the signals then keep the system's action.
    [[nodiscard]] Status start();

private:
    void readSignal();
    static void restoreDefaultActions();

    std::function<void(int)> onSignal_;
    std::unique_ptr<QSocketNotifier> notifier_;
    bool started_ = false;
};

}  // namespace qnd
