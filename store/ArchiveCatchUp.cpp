#include "store/ArchiveCatchUp.h"

#include <cmath>

#include "platform/Clock.h"

namespace {

// Minutes after the newest reading asked at most: a download that took longer than a
// day has lost more than this catch-up mends, and the next reading's gap fill asks for
// the rest.
constexpr int kMostMinutesSince = 1440;

}  // namespace

ArchiveCatchUp::ArchiveCatchUp(const ArchiveRequest& request, double sinceMinute,
                               const StoredEnd& storedEnd, const std::optional<StoredEnd>& sinceEnd)
    : request_(request),
      sinceMinute_(sinceMinute),
      storedEnd_(storedEnd),
      sinceEnd_(sinceEnd.value_or(storedEnd)) {}

ArchiveCatchUp::StoredEnd ArchiveCatchUp::storedEnd() const {
    std::lock_guard lock(mutex_);
    return askingSince_ ? sinceEnd_ : storedEnd_;
}

void ArchiveCatchUp::run(StationArchive& archive) {
    {
        std::lock_guard lock(mutex_);
        if (state_ != State::Waiting) return;
        state_ = cancelled_ ? State::Ended : State::Running;
        runner_ = std::this_thread::get_id();
    }
    // Ended however run() leaves, a throwing archive included.
    struct EndOnExit {
        ArchiveCatchUp& self;
        ~EndOnExit() {
            {
                std::lock_guard lock(self.mutex_);
                self.state_ = State::Ended;
                self.runner_ = {};
            }
            self.ended_.notify_all();
        }
    } end{*this};
    if (isCancelled()) return;
    const auto stop = [this] { return isCancelled(); };
    gap_ = readArchive(archive, request_, stop);
    if (isCancelled()) return;
    // The minutes that have begun since the newest reading, the one in progress
    // included: the console answers for a minute from its start.
    const double now = qnd::Clock::shared().now();
    const double begun = std::floor((now - sinceMinute_) / 60.0) + 1.0;
    const int count = begun <= 0.0 ? 0 : static_cast<int>(std::fmin(begun, kMostMinutesSince));
    {
        std::lock_guard lock(mutex_);
        askingSince_ = true;
    }
    since_ = readMinutes(archive, sinceMinute_, count, stop);
}

bool ArchiveCatchUp::runsOnThisThread() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Running && runner_ == std::this_thread::get_id();
}

void ArchiveCatchUp::reportUnread(double retryAt) {
    std::lock_guard lock(mutex_);
    unread_ = true;
    (askingSince_ ? sinceUnread_ : gapUnread_) = true;
    retryAt_ = retryAt;
}

void ArchiveCatchUp::cancel() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
}

bool ArchiveCatchUp::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

void ArchiveCatchUp::waitUntilEnded() {
    std::unique_lock lock(mutex_);
    ended_.wait(lock, [this] { return state_ != State::Running; });
}

bool ArchiveCatchUp::hasEnded() const {
    std::lock_guard lock(mutex_);
    return state_ == State::Ended;
}

ArchiveCatchUp::Outcome ArchiveCatchUp::outcome() const {
    std::lock_guard lock(mutex_);
    if (cancelled_) return Outcome::Cancelled;
    return unread_ ? Outcome::Unread : Outcome::Read;
}

double ArchiveCatchUp::retryAt() const {
    std::lock_guard lock(mutex_);
    return retryAt_;
}

bool ArchiveCatchUp::gapUnread() const {
    std::lock_guard lock(mutex_);
    return gapUnread_;
}

bool ArchiveCatchUp::sinceUnread() const {
    std::lock_guard lock(mutex_);
    return sinceUnread_;
}
