/*
 * Gives time and timers behind one interface in three forms: system time, system time sped up by a
 * factor, and a time moved by hand. Clock::shared() returns the clock set by setShared(), or the
 * system clock when none is set. The sped-up clock converts to and from the system clock; the
 * manual one keeps its own list and runs due actions inside advanceTo(), on the calling thread.
 * Destroying a timer handle cancels the timer, so the handle must be kept for as long as the timer
 * should run.
 */
#include "platform/Clock.h"

#include <QDateTime>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cmath>

namespace qnd {

namespace {
// Not owned: a clock set here must stay alive until another one or null replaces it and nobody
// uses it any more.
std::atomic<Clock*> sharedClock{nullptr};

int toMilliseconds(double seconds) {
    // Written as a negation so that NaN gives 0 too.
    if (!(seconds > 0.0)) return 0;
    // Rounded up so that a wait is not cut short: 0.0015 s becomes 2 ms. The cap of 2000000000
    // stays below the largest int.
    const double ms = std::ceil(seconds * 1000.0);
    return ms > 2.0e9 ? 2000000000 : static_cast<int>(ms);
}

// A handle on a QTimer that belongs to the thread that made it. The flag is shared with the
// timer's lambda, so a cancel from another thread also holds back a timeout not yet delivered.
class QtTimer final : public Timer {
public:
    QtTimer(double delay_s, double interval_s, std::function<void()> action)
        : timer_(new QTimer), valid_(std::make_shared<std::atomic<bool>>(true)) {
        QTimer* t = timer_.data();
        t->setTimerType(Qt::PreciseTimer);
        // Single-shot even for a repeating timer, because the first wait has a length of its own.
        t->setSingleShot(true);
        const bool repeating = interval_s > 0.0;
        const int interval_ms = toMilliseconds(interval_s);
        // The first fire comes after the delay; a repeating timer then runs at its
        // interval. The lambda holds no reference to this handle, which may die first.
        QObject::connect(t, &QTimer::timeout, t,
                         [t, valid = valid_, repeating, interval_ms, action = std::move(action)] {
                             if (!valid->load()) return;
                             if (repeating) {
                                 // True on the first firing only: with a delay of 5 s and an
                                 // interval of 60 s it fires at 5, then switches and fires at 65,
                                 // 125 and so on. Restarting comes before the action, so a cancel
                                 // inside the action is not undone afterwards.
                                 if (t->isSingleShot()) {
                                     t->setSingleShot(false);
                                     t->start(interval_ms);
                                 }
                             } else {
                                 // Cleared before the action, which therefore already sees its
                                 // one-shot timer as no longer valid.
                                 valid->store(false);
                             }
                             action();
                         });
        t->start(toMilliseconds(delay_s));
    }
    ~QtTimer() override { cancel(); }

    void cancel() override {
        valid_->store(false);
        QTimer* t = timer_.data();
        // Makes a second cancel(), such as the destructor's after an explicit one, find nothing
        // left to delete.
        timer_.clear();
        if (!t) return;
        // A QTimer may be stopped only from its own thread.
        if (QThread::currentThread() == t->thread()) {
            t->stop();
            // A worker deleted as its thread ends cancels its timers after the thread
            // has run its last deferred deletions: deleteLater() would never run.
            if (t->thread()->isFinished())
                delete t;
            else
                t->deleteLater();
        } else {
            // With the flag down it fires nothing until its own thread deletes it;
            // unlike a queued call, a deferred deletion still runs as that thread ends.
            t->deleteLater();
        }
    }
    bool isValid() const override { return valid_->load(); }

private:
    QPointer<QTimer> timer_;
    std::shared_ptr<std::atomic<bool>> valid_;
};
}  // namespace

Clock& Clock::shared() {
    Clock* c = sharedClock.load();
    return c ? *c : SystemClock::instance();
}

void Clock::setShared(Clock* clock) {
    sharedClock.store(clock);
}

SystemClock& SystemClock::instance() {
    static SystemClock clock;
    return clock;
}

double SystemClock::now() const {
    return static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
}

std::shared_ptr<Timer> SystemClock::startTimer(double delay_s, double interval_s,
                                               std::function<void()> action) {
    return std::make_shared<QtTimer>(delay_s, interval_s, std::move(action));
}

// ---- RateClock ----

RateClock::RateClock(double rate, double anchor_s)
    : rate_(rate >= 1.0 ? rate : 1.0), anchor_s_(anchor_s) {}

double RateClock::now() const {
    // With an anchor of 1000 and a rate of 60, ten real seconds after the anchor read as 1600.
    return anchor_s_ + (SystemClock::instance().now() - anchor_s_) * rate_;
}

std::shared_ptr<Timer> RateClock::startTimer(double delay_s, double interval_s,
                                             std::function<void()> action) {
    // Waits shrink by the same factor: 60 s at rate 60 take one real second. The constructor keeps
    // the rate at 1 or more, so this never divides by zero.
    return SystemClock::instance().startTimer(delay_s / rate_, interval_s / rate_,
                                              std::move(action));
}

// ---- ManualClock ----

struct ManualClock::Entry {
    // An absolute time on this clock, not a delay.
    double fire_s;
    double interval_s;
    // Decides between entries due at the same time: the lower number fires first.
    unsigned long long order;
    std::function<void()> action;
    bool valid = true;
};

// Holds a bare pointer to the clock and locks its mutex even on destruction, so the clock must
// outlive its handles.
class ManualClock::ManualTimer final : public Timer {
public:
    ManualTimer(ManualClock* clock, std::shared_ptr<Entry> entry)
        : clock_(clock), entry_(std::move(entry)) {}
    ~ManualTimer() override { cancel(); }
    void cancel() override {
        QMutexLocker lock(&clock_->mutex_);
        // Only marks the entry; the next pass of advanceTo() removes it from the list.
        entry_->valid = false;
    }
    bool isValid() const override {
        QMutexLocker lock(&clock_->mutex_);
        return entry_->valid;
    }

private:
    ManualClock* clock_;
    std::shared_ptr<Entry> entry_;
};

ManualClock::ManualClock(double start_s) : now_(start_s) {}
ManualClock::~ManualClock() = default;

double ManualClock::now() const {
    QMutexLocker lock(&mutex_);
    return now_;
}

std::shared_ptr<Timer> ManualClock::startTimer(double delay_s, double interval_s,
                                               std::function<void()> action) {
    QMutexLocker lock(&mutex_);
    auto entry = std::make_shared<Entry>(
        Entry{now_ + std::max(0.0, delay_s), interval_s, sequence_++, std::move(action)});
    entries_.push_back(entry);
    return std::make_shared<ManualTimer>(this, entry);
}

void ManualClock::setNow(double t_s) {
    QMutexLocker lock(&mutex_);
    // Jumps without firing anything, backwards too; timers that became due wait for the next
    // advanceTo().
    now_ = t_s;
}

void ManualClock::advance(double seconds) {
    // now() has released the mutex before advanceTo() takes it.
    advanceTo(now() + seconds);
}

void ManualClock::advanceTo(double t_s) {
    // Fires one timer per pass, the earliest first. From 0 to 10, with one timer due once at 10
    // and another every 4 s, the order is 4, 8, 10, and the repeating one stays pending for 12.
    for (;;) {
        std::shared_ptr<Entry> next;
        {
            QMutexLocker lock(&mutex_);
            entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                          [](const auto& e) { return !e->valid; }),
                           entries_.end());
            for (const auto& e : entries_) {
                if (e->fire_s > t_s) continue;
                if (!next || e->fire_s < next->fire_s ||
                    (e->fire_s == next->fire_s && e->order < next->order))
                    next = e;
            }
            if (!next) {
                now_ = std::max(now_, t_s);
                return;
            }
            // The action sees the time it was due at, not the target; the maximum keeps time from
            // running back for a timer already overdue.
            now_ = std::max(now_, next->fire_s);
            if (next->interval_s > 0.0) {
                // Counted from the due time, not from now, so the rhythm does not drift and missed
                // firings are made up one by one. The fresh order number puts it behind others
                // already waiting for the same moment.
                next->fire_s += next->interval_s;
                next->order = sequence_++;
            } else {
                next->valid = false;
            }
        }
        // Called with the mutex released, so the action may read the clock and start or cancel
        // timers; a new timer due by the target still fires in this call.
        next->action();
    }
}

int ManualClock::pendingTimers() const {
    QMutexLocker lock(&mutex_);
    return static_cast<int>(
        std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e->valid; }));
}

double ManualClock::nextFireTime() const {
    QMutexLocker lock(&mutex_);
    // Stands for "none pending", which supposes that firing times are not negative.
    double best = -1.0;
    for (const auto& e : entries_) {
        if (e->valid && (best < 0.0 || e->fire_s < best)) best = e->fire_s;
    }
    return best;
}

}  // namespace qnd
