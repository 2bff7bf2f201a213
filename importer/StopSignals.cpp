/*
 * Receives the stop signals through a descriptor that a socket notifier watches, so the callback
 * runs as ordinary event-loop code, free of the limits on signal handlers. blockStopSignals() must
 * have run first, because a signal that is not blocked takes its normal action and never reaches
 * the descriptor.
 */
#include "importer/StopSignals.h"

#include <sys/signalfd.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <csignal>

namespace qnd::importer {

namespace {

sigset_t stopSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

void unblock() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace

void blockStopSignals() {
    const sigset_t set = stopSet();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
}

StopSignals::StopSignals(std::function<void(int)> onStop) : on_stop_(std::move(onStop)) {
    const sigset_t set = stopSet();
    fd_ = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd_ < 0) {
        // With no descriptor to read them, blocked signals would stay pending and the program
        // could not be ended by them.
        unblock();
        return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(notifier_.get(), &QSocketNotifier::activated, this, [this] { readSignal(); });
}

StopSignals::~StopSignals() {
    // The notifier watches the descriptor, so it goes before the descriptor is closed.
    notifier_.reset();
    if (fd_ >= 0) ::close(fd_);
}

void StopSignals::readSignal() {
    signalfd_siginfo info{};
    while (::read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        const int signal = static_cast<int>(info.ssi_signo);
        if (stopping_) {
            // Asked again while ending: the system's action, at once.
            std::signal(signal, SIG_DFL);
            // The default action is set before unblocking, and unblocking comes before the raise,
            // which would otherwise only leave the signal pending.
            unblock();
            ::raise(signal);
            return;
        }
        // Set before the callback, so a signal read while the callback runs a nested event loop
        // counts as the second.
        stopping_ = true;
        if (on_stop_) on_stop_(signal);
    }
}

}  // namespace qnd::importer
