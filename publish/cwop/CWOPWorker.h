#pragma once
// The CWOP sender: the CWOPUpdateThread the controller starts, built on the
// publishing workers' skeleton (hello 350, alive 700 every 120 s, a count-down to 91
// for a worker enabled at start, the cycle's first run a second after start).
//
// Each cycle, while CWOPEnabled is on, the station ID and location are set and the
// program has a fresh reading: it builds one weather report (AprsReport.h), saves it
// as WXNOW.txt when CWOPSaveWXNOW is on, and hands it after the login line to the
// first of the five servers CWOPURL1..5 that takes it (AprsSender.h). A report that
// lacks a required quantity is saved but withheld (400). Reports go every
// CWOPUpdateTime minutes, jittered by up to 5 % either way; a pass over all five
// servers that fails is tried again after 30 seconds. Settings are read afresh in
// every cycle. Log lines ("CWOP: ...") are written only while
// CWOPLogOperationCheckBox is on; console traces always.
//
// A missing station ID (500) or location (720) stops the reports until the user
// starts the worker again.
//
// Thread-safety: CWOPThreadMethod(), the cycle and the exchange with the servers run
// on the worker's own thread (the thread this object lives on), never blocking it.
// SetRunState(), setRunState() and emergencyStop() are called from the main thread
// and touch only the skeleton's state and switch, the settings and the forced cycle.

#include <atomic>
#include <functional>

#include "drivers/api/WeatherReading.h"
#include "publish/UploadWorkers.h"
#include "publish/cwop/AprsSender.h"
#include "publish/worker/WorkerSkeleton.h"

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

namespace qnd::publish {

class CWOPHost;

class CWOPWorker final : public CWOPUpdateThread {
public:
    static constexpr double kFirstCycle_s = 1.0;
    static constexpr double kAlivePeriod_s = 120.0;
    /// The wait after a pass over the servers that failed.
    static constexpr double kRetryWait_s = 30.0;
    /// A reading older than this (in whole seconds) is not reported.
    static constexpr int kFreshReading_s = 9;
    /// While a report is being handed over, cycles look again this often.
    static constexpr double kBusyRecheck_s = 1.0;

    struct Options {
        /// A random value from 0 up to 1 for the jitter; empty: the system's generator.
        std::function<double()> random;
        cwop::AprsSender::Limits limits;
    };

    /// `host`, `settings` and `clock` must outlive the worker.
    CWOPWorker(CWOPHost& host, Defaults& settings, qnd::Clock& clock, Options options);
    CWOPWorker(CWOPHost& host, Defaults& settings, qnd::Clock& clock)
        : CWOPWorker(host, settings, clock, Options{}) {}
    ~CWOPWorker() override;

    void CWOPThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void emergencyStop() override { skeleton_.emergencyStop(); }
    /// Stores CWOPEnabled and sets 200 (on) or 100 (off), reports, and for a start
    /// runs a cycle at once.
    void SetRunState(bool run) override;
    void setRunState(bool run) override { skeleton_.setRunState(run); }

    int currentState() const { return skeleton_.currentState(); }
    /// Seconds until the next cycle, or -1 when none is armed.
    double nextCycleIn() const { return skeleton_.pendingCycleIn(); }

private:
    void doProcessing();
    /// Builds the report and saves, withholds or sends it; true while it is being sent
    /// (the cycle ends when the exchange does).
    bool doUpload(const WeatherReading& reading);
    void uploaded(int code);
    /// The cycle's last steps: the wait's log line, the report, the next cycle.
    void endCycle(bool afterUpload);
    WorkerStatusReport counters() const;
    void report() const { skeleton_.report(counters()); }
    double random() const;

    CWOPHost& host_;
    Defaults& settings_;
    qnd::Clock& clock_;
    const Options options_;
    WorkerSkeleton skeleton_;
    cwop::AprsSender* sender_;  // a child: it lives on the worker's thread

    // The worker's thread only.
    int sent_packets = 0;
    int acks = 0;
    double thread_wait = 1.0;
};

}  // namespace qnd::publish
