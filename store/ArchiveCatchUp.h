#pragma once
// One catch-up of the station's location after an outage: the questions a gap fill
// asks of the station's archive, the answers, and how the reading went. It is the
// one object the store and the thread that reads the archive (the station driver
// thread) share; each holds it by shared pointer, so neither reaches into the other.
//
// The questions: the gap's (ArchiveRequest), then every minute after the newest
// stored reading that has begun by the time the gap's answers are in, so that the
// minutes that pass while a slow archive downloads are not lost. A cancel (the
// program quits, or the store goes) stops the questions between two of them, and a
// driver's download between two pages or records (its host asks isCancelled()).
//
// How it went: read (the archive answered: a minute without an answer is one the
// station does not hold), unread (the driver could not read its archive and tries
// again after retryAt()), or cancelled. A driver reads the minutes logged since its
// download in a second one, which may fail where the first did not: whether the
// archive was unread while the minutes since were asked is told apart.
//
// Thread-safety: run() on the thread that reads the archive, once. cancel(),
// isCancelled(), reportUnread(), runsOnThisThread(), storedEnd() and waitUntilEnded()
// from any thread. The answers and the outcome are read once run() has ended (after
// waitUntilEnded(), or in the hand-back that follows run() on the main thread).

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "store/ArchiveAnswers.h"

class ArchiveCatchUp {
public:
    /// The end of the stored history as it stood when the catch-up began, which the
    /// driver continues its rain totals from while it reads (the store itself is not
    /// asked from the reading thread).
    struct StoredEnd {
        double last_good_date = 0.0;  ///< seconds since 1970
        float last_raw_rain_mm = 0.0f;
    };
    enum class Outcome { Read, Unread, Cancelled };

    /// The gap's questions, and the first minute after the newest stored reading.
    /// `storedEnd` is the stored minute before the gap; `sinceEnd` the newest stored
    /// reading, which the minutes from sinceMinute() on continue (without one, the
    /// gap's end).
    ArchiveCatchUp(const ArchiveRequest& request, double sinceMinute, const StoredEnd& storedEnd,
                   const std::optional<StoredEnd>& sinceEnd = std::nullopt);
    ArchiveCatchUp(const ArchiveCatchUp&) = delete;
    ArchiveCatchUp& operator=(const ArchiveCatchUp&) = delete;

    const ArchiveRequest& request() const { return request_; }
    /// The end of the stored history the minutes being asked continue: the gap's
    /// while its minutes are asked, the newest reading's while the minutes since are.
    StoredEnd storedEnd() const;
    double sinceMinute() const { return sinceMinute_; }

    /// Asks the questions through `archive`. Runs once: a second call, or a call
    /// after cancel(), asks nothing.
    void run(StationArchive& archive);
    /// True on the thread inside run().
    bool runsOnThisThread() const;

    /// The archive could not be read; the driver tries again after `retryAt`
    /// (seconds since 1970). The latest report counts.
    void reportUnread(double retryAt);
    /// No further question is asked, and a download in progress stops.
    void cancel();
    bool isCancelled() const;
    /// Waits until run() has ended; at once when it never began (it then never will
    /// ask anything: call cancel() first).
    void waitUntilEnded();
    /// True once run() has ended.
    bool hasEnded() const;

    Outcome outcome() const;
    double retryAt() const;
    /// The archive was reported unread while the gap's minutes were asked, and while
    /// the minutes since were: those it did not answer may be minutes it holds.
    bool gapUnread() const;
    bool sinceUnread() const;
    /// The answers for the gap.
    const ArchiveAnswers& gap() const { return gap_; }
    /// The answers for the minutes from sinceMinute() on (as ArchiveAnswers::minute()
    /// counts them), none when no whole minute had begun.
    const ArchiveAnswers& since() const { return since_; }

private:
    enum class State { Waiting, Running, Ended };

    const ArchiveRequest request_;
    const double sinceMinute_;
    const StoredEnd storedEnd_;
    const StoredEnd sinceEnd_;

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    State state_ = State::Waiting;  // guarded by mutex_
    bool cancelled_ = false;        // guarded by mutex_
    bool unread_ = false;           // guarded by mutex_
    bool askingSince_ = false;      // guarded by mutex_
    bool gapUnread_ = false;        // guarded by mutex_
    bool sinceUnread_ = false;      // guarded by mutex_
    double retryAt_ = 0.0;          // guarded by mutex_
    std::thread::id runner_;        // guarded by mutex_

    // Written by run() only, read once it has ended.
    ArchiveAnswers gap_;
    ArchiveAnswers since_;
};
