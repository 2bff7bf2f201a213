#pragma once
// One FTP upload queue: the FTPThread the controller deals upload requests to.
//
// Producers hand the controller a file's path and its kind (FTPAccounts.h); the
// controller adds it to one queue in turn. Each queue keeps at most 120 requests,
// oldest first. Once a second (the first time 15 s after its thread began) a tick
// takes the oldest request, and the one after it as well when both go to the same
// account and both files are there, and uploads them in one curl run
// (CurlUpload.h), bounded in time. A failed attempt is retried a second later; the
// fourth failure in a row of an account gives up on that request alone. While an
// account's request waits for its retry, the other accounts' requests go first, so
// one account's stalled or failing server holds up no other account. A login the
// server refuses is not tried again in this run: that account's requests are dropped
// with one line, and so are those that come for it until the queue has run empty.
// A request for a file that waits already for the same account adds nothing (the
// file is read when its turn comes), so a failing account holds at most one run's
// requests. A request whose file is not there is dropped with a line of advice; one of an
// unknown kind, or whose folder, URL, user name or password is missing, is dropped
// and the queue pauses 10 seconds. A request refused because the queue was full is
// reported at the next tick, and the administrator is mailed about it at most once
// in four hours. The bytes a run reports are those of the files the server took.
//
// Every line goes to the log with the prefix "FTP<n>: " while FTPLog is on. The
// queue writes the controller's FTP failure flag after every attempt and reports
// no status of its own to the preferences window.
//
// Thread-safety: FTPThreadMethod() and the ticks run on the queue's own thread (the
// thread this object lives on); a curl run blocks that thread, never another.
// add() is called on the main thread. The request list, the overflow flag and the
// time of the last "not available" line are guarded by the queue's mutex, which is
// never held during an upload, a log line or a mail.

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <atomic>
#include <optional>

#include "publish/UploadWorkers.h"
#include "publish/ftp/CurlUpload.h"
#include "publish/worker/WorkerHost.h"
#include "publish/worker/WorkerSkeleton.h"

namespace qnd {
class Clock;
class Defaults;
}  // namespace qnd

namespace qnd::publish {

struct FTPAccount;
class FTPAccounts;

/// What a queue needs of the program beyond every worker's needs.
class FTPHost : public WorkerHost {
public:
    /// The controller's FTP failure flag: true after a failed attempt, false after a
    /// successful one.
    virtual void setFTPFail(bool failed) = 0;
    /// Sends one mail and waits for the outcome (on the queue's thread); true when
    /// the mail service reports it sent.
    virtual bool sendEmail(const QString& subject, const QString& content,
                           const QString& address) = 0;
};

class FTPQueueThread final : public FTPThread {
public:
    static constexpr double kFirstTick_s = 15.0;
    static constexpr double kTick_s = 1.0;
    /// The pause after a request that cannot go to any account.
    static constexpr double kAccountPause_s = 10.0;
    /// The least time between two overdrive mails, and between two "not available"
    /// lines.
    static constexpr double kOverdriveMailGap_s = 14400.0;
    static constexpr double kUnavailableLineGap_s = 900.0;
    /// Failed attempts after which a request is given up.
    static constexpr int kAttempts = 4;
    /// Ticks without an upload after which the queue is taken as stale.
    static constexpr int kStaleTicks = 500;

    struct Options {
        QString curlPath = QStringLiteral("/usr/bin/curl");
        double firstTick_s = kFirstTick_s;
        CurlLimits limits;
    };

    /// Queue `which` (0 to 2). `settings`, `accounts`, `host` and `clock` must outlive it.
    FTPQueueThread(int which, FTPHost& host, Defaults& settings, FTPAccounts& accounts,
                   qnd::Clock& clock, Options options);
    FTPQueueThread(int which, FTPHost& host, Defaults& settings, FTPAccounts& accounts,
                   qnd::Clock& clock)
        : FTPQueueThread(which, host, settings, accounts, clock, Options{}) {}
    ~FTPQueueThread() override;

    void FTPThreadMethod(qnd::MessagePort* mainThreadPort) override;
    bool add(const QString& path, int kind) override;

    int which() const { return which_thread_am_i; }
    /// The paths waiting, oldest first (any thread).
    QStringList queuedPaths() const;
    /// Seconds until the next tick, or -1 when none is armed.
    double nextTickIn() const { return skeleton_.pendingCycleIn(); }

private:
    struct Request {
        QString path;
        int kind = 0;
    };

    /// One tick; answers the seconds to the next one.
    double doProcessing();
    /// The request a tick works on: its account, how many requests stay queued once
    /// this attempt's files are sent, where it stands, and whether its second file
    /// goes with it.
    struct Turn {
        int kind = 0;
        qsizetype left = 0;
        qsizetype at = 0;
        bool pair = false;
    };
    /// Picks the request to upload and sets the paths in flight; none when the
    /// queue is empty.
    std::optional<Turn> takeTurn();
    /// The queue ran empty: the run's summary, and the refused accounts may try again.
    double finishRun();
    void startRun();
    /// The pause when the account has no folder or the file is not there yet (the
    /// request is dropped); none when the upload can go ahead.
    std::optional<double> notReady(const FTPAccount& account, qsizetype at);
    void logUploading(qsizetype left, bool pair) const;
    /// Whether the account has a URL, a user and a password; logs the one missing.
    bool credentialsComplete(const FTPAccount& account, int kind) const;
    double uploaded(const Turn& turn, qint64 bytes);
    double loginRefused(int kind);
    double failed(const Turn& turn);
    void reportOverdrive();
    /// The request to take now: the oldest, unless the account whose attempt failed
    /// last has other accounts' requests behind it. Under the lock.
    qsizetype pick() const;
    /// Whether a request for the file and account waits already, other than the one
    /// being uploaded. Under the lock.
    bool waitingAlready(const QString& path, int kind) const;
    /// Drops the request at `at`, and the one after it as well for a pair.
    void drop(qsizetype at, bool pair);
    /// Drops every request of `kind`; answers how many there were.
    qsizetype dropAll(int kind);
    double staleCheck();
    enum class Outcome { Uploaded, Failed, LoginRefused };
    /// One curl run of `bytes` in all.
    Outcome upload(const QString& url, const QString& user, const QString& password, qint64 bytes);
    void log(const QString& text) const { skeleton_.log(text); }

    FTPHost& host_;
    Defaults& settings_;
    FTPAccounts& accounts_;
    qnd::Clock& clock_;
    const Options options_;
    const int which_thread_am_i;
    WorkerSkeleton skeleton_;

    mutable QMutex mutex_;
    QList<Request> myUploadArray;  // guarded by mutex_
    bool overdriven = false;       // guarded by mutex_
    QStringList inFlight_;         // guarded by mutex_: the paths of the current attempt
    double last_error_time = 0.0;  // guarded by mutex_
    std::atomic<bool> can_run{true};

    // The queue's thread only.
    QString FTPingPath;
    QString FTPingPath2;
    /// Failed attempts of each account (kind) since its last success or abort: the
    /// attempts at its oldest request, which is the one always taken for it.
    QHash<int, int> error_count;
    /// The account whose attempt failed last, while its request waits for a retry; 0
    /// when none.
    int held_kind = 0;
    /// The accounts whose login was refused in this run.
    QSet<int> refused_kinds;
    bool uploading = false;
    double StartTime = 0.0;
    qint64 total_bytes_sent = 0;
    int upload_timer = 0;
    double last_email_time = 0.0;
};

}  // namespace qnd::publish
