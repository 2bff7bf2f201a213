#pragma once
// An alert-cycle worker for tests of the start chain: it says hello on its own
// thread and runs no cycle.
//
// Thread-safety: as in AlertsThread.h; its flags are atomic.

#include <atomic>

#include "alerts/AlertsThread.h"

class IdleAlertsThread : public AlertsThread {
public:
    void alertThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void run() override { paused_.store(false); }
    void stop() override { paused_.store(true); }
    /// It never runs a cycle.
    bool is_running() override { return false; }
    void lockOutForSomeTime() override {}
    bool isPaused() const { return paused_.load(); }

private:
    std::atomic<bool> paused_{false};
};
