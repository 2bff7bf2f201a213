#pragma once
// The custom CGI upload: the CustomCGIThread that sends the station's current
// readings, every CustomCGIUpdateRate seconds, to the address in CustomCGIURL
// (CustomCGIQuery.h) by an HTTP GET (publish/http/HttpUpload.h) with a 12-second
// reply deadline.
//
// Started enabled, it counts down to 74, one step a second, and uploads first
// about 75 seconds after its thread began; started disabled it shows 100 and polls
// its setting every second until it has run once. A cycle sends nothing while an
// upload is in flight, without an address (500), or while the station's reading is
// stale (no comms, or its last write more than 119 whole seconds old); the status
// then keeps its last code. Every change of the status goes to the preferences
// window through the host, the URL with the report at an upload's start. It writes
// no log lines; the first failed connection after an answer (or the start) leaves
// a console trace naming the address without its query.
//
// The byte count keeps the characters of accepted uploads and of those that failed
// with status 700; every other outcome takes its URL's length back off.
//
// Thread-safety: customCGIThreadMethod(), the cycles and the upload run on the
// worker's own thread (the thread this object lives on). SetRunState() and
// SetRunCommand() may be called from any thread: they hand the command to the
// worker's thread, where the counters of its report live. currentState() and
// nextCycleIn() may be called from any thread.

#include "publish/UploadWorkers.h"
#include "publish/cgi/CustomCGIHost.h"
#include "publish/http/HttpUpload.h"
#include "publish/worker/WorkerSkeleton.h"

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

namespace qnd::publish {

class CustomCGIUploader final : public CustomCGIThread {
public:
    static constexpr double kReplyDeadline_s = 12.0;
    /// The oldest reading sent, in whole seconds since its last write.
    static constexpr long long kMaxReadingAge_s = 119;
    /// The period before the first enabled cycle, and for a period setting of zero
    /// or less (which would run the cycle without pause).
    static constexpr double kStartPeriod_s = 1.0;

    struct Options {
        /// The network library's limit on a stalled transfer.
        double transferLimit_s = 9.0;
    };

    /// `host`, `settings` and `clock` must outlive the worker.
    CustomCGIUploader(CustomCGIHost& host, Defaults& settings, qnd::Clock& clock, Options options);
    CustomCGIUploader(CustomCGIHost& host, Defaults& settings, qnd::Clock& clock)
        : CustomCGIUploader(host, settings, clock, Options{}) {}
    ~CustomCGIUploader() override;

    void customCGIThreadMethod(qnd::MessagePort* mainThreadPort) override;
    /// The preferences' start (true) and stop (false).
    void SetRunState(bool run) override { SetRunCommand(run ? 1 : 0); }
    /// The preferences' whole command: 1 start, 0 stop, 2 upload at once (a cycle 0.2
    /// seconds later), anything else only a report of the status.
    void SetRunCommand(int command);

    int currentState() const { return skeleton_.currentState(); }
    /// Seconds until the next cycle, or -1 when none is armed.
    double nextCycleIn() const { return skeleton_.pendingCycleIn(); }
    /// An upload is in flight (the worker's thread).
    bool uploadInFlight() const { return upload_.inFlight(); }

private:
    void doProcessing();
    void doUpload();
    void uploadEnded(const HttpOutcome& outcome);
    void report(ReportMoment moment, const QString& url = {}) const;

    CustomCGIHost& host_;
    Defaults& settings_;
    qnd::Clock& clock_;
    WorkerSkeleton skeleton_;

    // The worker's thread only.
    HttpUpload upload_;
    WeatherReading HW_weather{};
    double thread_wait = kStartPeriod_s;
    /// The URL of the upload in flight, for the trace of its failure.
    QString url_;
    /// The first failure since the last answer (or the start) has been traced.
    bool failureTraced_ = false;
};

}  // namespace qnd::publish
