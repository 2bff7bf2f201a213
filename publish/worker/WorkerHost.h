#pragma once
// What every publishing worker needs of the program: somewhere to write its log
// lines and console traces, and somewhere to report its thread status code. The
// controller gives each worker a host of its own, which knows which panel of the
// preferences window the worker's reports belong to.
//
// Thread-safety: every function is called on the worker's own thread and hands its
// work to the main thread without waiting for it; reports from one worker arrive
// in the order they were made.

#include <QString>
#include <cstdint>

namespace qnd::publish {

/// One report of an upload worker's state and counters. `time_sent` is when the
/// upload that the report is about was started (seconds since 1970), 0.0 when the
/// window has no time to show; `av` the average round trip, 0.0 when none is shown.
struct WorkerStatusReport {
    int state = 0;
    int packets_sent = 0;
    int packets_not_acked = 0;
    std::int64_t sent = 0;  ///< bytes, 64 bits: a long rapid-fire run passes 2^31
    double time_sent = 0.0;
    double av = 0.0;
    /// The custom CGI upload's URL in its report at upload start; empty in all others.
    QString url_string;

    bool operator==(const WorkerStatusReport&) const = default;
};

class WorkerHost {
public:
    virtual ~WorkerHost() = default;
    /// One line for the log window, prefixed already.
    virtual void do_log_entry(const QString& line) = 0;
    /// A trace for the console, shown only in verbose mode.
    virtual void consoleTrace(const QString& line) = 0;
    /// The worker's state for the preferences window. Workers that report nothing
    /// never call it.
    virtual void reportStatus(const WorkerStatusReport& report) { (void)report; }
};

}  // namespace qnd::publish
