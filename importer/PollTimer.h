#pragma once
// The repeating timer that polls the import's child process (every 200 ms in the
// program). An interface so tests can step it by hand instead of waiting on it.
//
// Thread-safety: main thread only.

#include <QTimer>
#include <functional>
#include <memory>

namespace qnd::importer {

class PollTimer {
public:
    virtual ~PollTimer() = default;
    /// What each tick runs; set once, before the timer is switched on.
    virtual void setTick(std::function<void()> tick) = 0;
    virtual void setActive(bool on) = 0;
    virtual bool isActive() const = 0;
};

/// The program's timer: a QTimer of the given period on the event loop.
class QtPollTimer final : public PollTimer {
public:
    explicit QtPollTimer(int period_ms) { timer_.setInterval(period_ms); }
    void setTick(std::function<void()> tick) override {
        QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(tick));
    }
    void setActive(bool on) override { on ? timer_.start() : timer_.stop(); }
    bool isActive() const override { return timer_.isActive(); }

private:
    QTimer timer_;
};

using PollTimerFactory = std::function<std::unique_ptr<PollTimer>()>;

}  // namespace qnd::importer
