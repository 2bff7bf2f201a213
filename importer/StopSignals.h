#pragma once
// SIGTERM, SIGINT and SIGHUP turned into a call on the importer's event loop, so that a
// signal to end the importer ends its script too and leaves the log with its end line.
//
// The three signals are blocked (`blockStopSignals`, first thing in main, before any
// thread exists, so every thread inherits the mask) and read from a signal descriptor
// on the event loop. The child process unblocks them again before it starts the
// script. A second signal while the first is handled ends the program at once with
// the system's action.
//
// Thread-safety: main thread only; one watcher per process.

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace qnd::importer {

/// Blocks the three signals in the calling thread (and the threads it makes later).
void blockStopSignals();

class StopSignals final : public QObject {
public:
    /// `onStop` runs on this thread with the signal's number. False from `ok()` when
    /// no descriptor could be made: the signals then keep the system's action.
    explicit StopSignals(std::function<void(int signal)> onStop);
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    bool ok() const { return fd_ >= 0; }

private:
    void readSignal();

    std::function<void(int)> on_stop_;
    int fd_ = -1;
    bool stopping_ = false;
    std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace qnd::importer
