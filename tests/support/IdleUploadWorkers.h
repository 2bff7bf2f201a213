#pragma once
// Upload and web-page workers for tests of the start chain: each says hello on its
// own thread and does no work. The two supervised ones (weather service and CWOP)
// note that they are alive at an interval, as the program's do after each run, so
// that supervision has no reason to restart them; emergencyStop() silences them.
//
// Thread-safety: as in UploadWorkers.h. The alive notes are timers of the
// process's clock, started on the worker's thread.

#include <atomic>
#include <memory>

#include "publish/UploadWorkers.h"

namespace qnd {
class Timer;
}

/// Alive notes of a supervised idle worker.
class IdleAliveNotes {
public:
    /// `interval_s` 0: no notes.
    explicit IdleAliveNotes(double interval_s);
    ~IdleAliveNotes();
    IdleAliveNotes(const IdleAliveNotes&) = delete;
    IdleAliveNotes& operator=(const IdleAliveNotes&) = delete;

    void start(qnd::MessagePort* mainThreadPort, int aliveId);
    void stop();

private:
    struct State;
    double interval_s_;
    std::shared_ptr<State> state_;
    std::shared_ptr<qnd::Timer> timer_;
};

/// The switches and alive notes the two supervised idle workers share.
template <class Interface>
class IdleSupervisedWorker : public Interface {
public:
    /// How often a running idle worker notes that it is alive.
    static constexpr double kAliveInterval_s = 60.0;
    explicit IdleSupervisedWorker(double alive_interval_s = kAliveInterval_s)
        : alive_(alive_interval_s) {}
    void emergencyStop() override { alive_.stop(); }
    void SetRunState(bool run) override { enabled_.store(run); }
    void setRunState(bool run) override { run_.store(run); }

protected:
    IdleAliveNotes alive_;

private:
    std::atomic<bool> enabled_{false};
    std::atomic<bool> run_{true};
};

class IdleWundergroundUpdateThread : public IdleSupervisedWorker<WundergroundUpdateThread> {
public:
    using IdleSupervisedWorker::IdleSupervisedWorker;
    void WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) override;
};

class IdleCWOPUpdateThread : public IdleSupervisedWorker<CWOPUpdateThread> {
public:
    using IdleSupervisedWorker::IdleSupervisedWorker;
    void CWOPThreadMethod(qnd::MessagePort* mainThreadPort) override;
};

class IdleCustomWebPagesThread : public CustomWebPagesThread {
public:
    void customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void setRunState(bool run) override { run_.store(run); }
    void processCustomWebPagesForPrefs() override {}
    void weatherSync() override {}
    void movieReady(const QString&) override {}
    GaugeDriver* webGaugeDriver() override { return nullptr; }
    bool needWebCam320() const override { return false; }
    bool needWebCam640() const override { return false; }
    bool needWebCam800() const override { return false; }
    bool needWebCam1280() const override { return false; }

private:
    std::atomic<bool> run_{true};
};

class IdleCustomCGIThread : public CustomCGIThread {
public:
    void customCGIThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void SetRunState(bool run) override { enabled_.store(run); }

private:
    std::atomic<bool> enabled_{false};
};

class IdleSimpleWebPagesThread : public SimpleWebPagesThread {
public:
    void SimpleWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) override;
    void setRunState(bool run) override { run_.store(run); }
    void viewWebPages() override {}
    void uploadNow() override {}

private:
    std::atomic<bool> run_{true};
};

class IdleFTPThread : public FTPThread {
public:
    explicit IdleFTPThread(int which) : which_(which) {}
    void FTPThreadMethod(qnd::MessagePort* mainThreadPort) override;
    /// Uploads nothing, so it takes nothing: every request is refused.
    bool add(const QString&, int) override { return false; }
    int which() const { return which_; }

private:
    int which_;
};
