#pragma once
// The station's history as the station location's data manager reaches it, scripted:
// archive records by minute, a download that fails (the driver reports the archive
// unread until its hold ends), a slow download that moves the test's manual clock on,
// and the three ways a catch-up is read: at once on the caller's thread, when the
// test calls answer(), or on a thread of its own whose download goes on page after
// page until the test releases it or the catch-up is cancelled.
//
// Thread-safety: the test's thread, but for the history calls of a catch-up read on
// the fake's own thread (Reading::OnThread); the counters those touch are atomic, and
// the rest is read by the test once the catch-up has ended. The destructor joins the
// thread before anything of the fake goes.

#include <QObject>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/Clock.h"
#include "platform/QueuedCall.h"
#include "platform/WorkerThread.h"
#include "store/ArchiveCatchUp.h"
#include "store/StationHistorySource.h"

namespace qnd::test {

class FakeStationHistory final : public StationHistorySource {
public:
    enum class Reading {
        AtOnce,        ///< on the caller's thread, inside the store
        WhenAnswered,  ///< when the test calls answer()
        OnThread,      ///< on the fake's own thread
    };

    FakeStationHistory() = default;
    ~FakeStationHistory() override { stopThread(); }
    // Reassigned whole between a table's cases: the counters and the script, never
    // a running thread (the one being assigned over is stopped first).
    FakeStationHistory& operator=(FakeStationHistory&& other) noexcept {
        stopThread();
        reading = other.reading;
        readAside = other.readAside;
        sampleMinutes = other.sampleMinutes;
        records = std::move(other.records);
        failingDownloads = other.failingDownloads;
        unreadFrom = other.unreadFrom;
        holdSeconds = other.holdSeconds;
        downloadSeconds = other.downloadSeconds;
        clock = other.clock;
        onDownload = std::move(other.onDownload);
        downloads = std::move(other.downloads);
        pauses = other.pauses;
        resumes = other.resumes;
        lockoutResets = other.lockoutResets;
        minMaxRequests = other.minMaxRequests;
        requests = other.requests.load();
        asked = std::move(other.asked);
        toldEnd = std::move(other.toldEnd);
        progressCloses = other.progressCloses;
        return *this;
    }
    FakeStationHistory(const FakeStationHistory&) = delete;
    FakeStationHistory& operator=(const FakeStationHistory&) = delete;

    void readArchiveAside(const std::shared_ptr<ArchiveCatchUp>& catchUp,
                          std::function<void()> then) override {
        if (reading == Reading::OnThread) {
            startThread();
            thread_->post([this, catchUp, then = std::move(then)] {
                runOne(catchUp);
                qnd::queueCall(handBack_.get(), then);
            });
            return;
        }
        if (!readAside && reading == Reading::AtOnce) {
            runOne(catchUp);
            then();
            return;
        }
        pendingJob = catchUp;
        pendingThen = std::move(then);
    }
    /// Reads the catch-up waiting aside and hands the answers back; false when none waits.
    bool answer() {
        if (!pendingJob) return false;
        const std::shared_ptr<ArchiveCatchUp> job = std::exchange(pendingJob, nullptr);
        const std::function<void()> then = std::exchange(pendingThen, nullptr);
        runOne(job);
        then();
        return true;
    }

    void stopWeatherUpdateThread(bool) override { ++pauses; }
    void startWeatherUpdateThread() override { ++resumes; }
    int getSampleTimeInMinutes() override { return sampleMinutes; }
    void reset_AS_lockout() override { ++lockoutResets; }
    void setUpdateMinMaxAfterHistorical() override { ++minMaxRequests; }
    void downloadHistoricalFromHW(double fromDate) override {
        downloads.push_back(fromDate);
        if (onDownload) onDownload();
        if (failingDownloads > 0) {
            --failingDownloads;
            unreadNow_ = true;
            if (running_) running_->reportUnread(now() + holdSeconds);
            return;
        }
        if (clock && downloadSeconds > 0.0) clock->advance(downloadSeconds);
        if (reading == Reading::OnThread) waitAtPages();
    }
    bool getHistoricalFromHW(double date, HistoricalReading& where) override {
        ++requests;
        if (reading != Reading::OnThread) {
            const auto minute = static_cast<long long>(std::floor(date / 60.0));
            ++asked[minute];
            if (running_) toldEnd[minute] = running_->storedEnd();
        }
        // A download that failed answers nothing, as a driver that holds off the next.
        // So does the second download a driver makes for minutes newer than its
        // records, when that one fails.
        if (unreadNow_ || (unreadFrom > 0.0 && date >= unreadFrom)) {
            if (running_) running_->reportUnread(now() + holdSeconds);
            return false;
        }
        const auto it = records.find(static_cast<long long>(std::floor(date / 60.0)));
        if (it == records.end()) return false;
        where = it->second;
        return true;
    }
    void closeHistoricalProgress() override { ++progressCloses; }

    void add(double minuteTime, const HistoricalReading& r) {
        records[static_cast<long long>(std::floor(minuteTime / 60.0))] = r;
    }
    static HistoricalReading cleared() {
        HistoricalReading r;
        std::memset(&r, 0, sizeof r);
        return r;
    }

    // ---- a download on the fake's own thread ----

    /// While held (the default), a download on the fake's thread goes on page after
    /// page until released or cancelled.
    void holdDownload(bool hold) {
        {
            std::lock_guard lock(pageMutex_);
            holding_ = hold;
        }
        pages_.notify_all();
    }
    bool isDownloading() const { return downloading_.load(); }
    /// The download on the fake's thread stopped because its catch-up was cancelled.
    bool sawCancel() const { return sawCancel_.load(); }
    /// Stops the fake's thread and waits for it; true when it ended in time.
    bool stopThread() {
        if (!thread_) return true;
        holdDownload(false);
        const bool stopped = thread_->quitAndWait(std::chrono::seconds(60));
        if (stopped) thread_.reset();
        return stopped;
    }

    Reading reading = Reading::AtOnce;
    /// The older spelling of Reading::WhenAnswered.
    bool readAside = false;
    int sampleMinutes = 10;
    std::map<long long, HistoricalReading> records;
    /// The next downloads that fail: the archive is unread until `holdSeconds` later.
    int failingDownloads = 0;
    /// When above 0, minutes from this one on cannot be read (the driver's download of
    /// what the console logged after its first one fails).
    double unreadFrom = 0.0;
    double holdSeconds = 600.0;
    /// A slow link: the test's clock moves on by this much while the archive downloads.
    double downloadSeconds = 0.0;
    qnd::ManualClock* clock = nullptr;
    /// Runs when a download starts (a driver asks its host about the stored data then).
    std::function<void()> onDownload;
    std::shared_ptr<ArchiveCatchUp> pendingJob;
    std::function<void()> pendingThen;
    std::vector<double> downloads;
    int pauses = 0, resumes = 0, lockoutResets = 0, minMaxRequests = 0, progressCloses = 0;
    std::atomic<int> requests{0};
    /// How often each minute (seconds since 1970 / 60) was asked for, but on the fake's
    /// own thread.
    std::map<long long, int> asked;
    /// The end of the stored history a driver was told to continue, as each minute was
    /// last asked for (but on the fake's own thread).
    std::map<long long, ArchiveCatchUp::StoredEnd> toldEnd;

private:
    static double now() { return qnd::Clock::shared().now(); }

    void runOne(const std::shared_ptr<ArchiveCatchUp>& job) {
        running_ = job;
        unreadNow_ = false;
        struct Clear {
            FakeStationHistory& self;
            ~Clear() { self.running_.reset(); }
        } clear{*this};
        job->run(*this);
    }
    void startThread() {
        if (thread_) return;
        handBack_ = std::make_unique<QObject>();
        thread_ = std::make_unique<qnd::WorkerThread>(QStringLiteral("Fake Archive Thread"));
        thread_->start();
    }
    void waitAtPages() {
        downloading_.store(true);
        std::unique_lock lock(pageMutex_);
        // A page every few milliseconds, each followed by a look at the catch-up.
        while (holding_ && !running_->isCancelled())
            pages_.wait_for(lock, std::chrono::milliseconds(5));
        if (running_->isCancelled()) sawCancel_.store(true);
        downloading_.store(false);
    }

    std::shared_ptr<ArchiveCatchUp> running_;
    bool unreadNow_ = false;
    std::unique_ptr<qnd::WorkerThread> thread_;
    std::unique_ptr<QObject> handBack_;  // on the test's thread: where answers are handed back
    std::mutex pageMutex_;
    std::condition_variable pages_;
    bool holding_ = true;  // guarded by pageMutex_
    std::atomic<bool> downloading_{false};
    std::atomic<bool> sawCancel_{false};
};

}  // namespace qnd::test
