/*
 * Each thread method sends its worker's hello through one helper and returns; the two supervised
 * workers then start a repeating timer that posts their alive message to the same port. The
 * timer's callback and the notes share a stopped flag, which the callback keeps alive for as long
 * as it exists.
 */
#include "support/IdleUploadWorkers.h"

#include "platform/Clock.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerHello.h"

namespace {
void hello(QObject* worker, qnd::MessagePort* mainThreadPort, int id) {
    qnd::sayHello(worker, mainThreadPort, id, portMessageSendDeadline(id));
}
}  // namespace

// ---- Alive notes ----

struct IdleAliveNotes::State {
    std::atomic<bool> stopped{false};
};

IdleAliveNotes::IdleAliveNotes(double interval_s)
    : interval_s_(interval_s), state_(std::make_shared<State>()) {}

IdleAliveNotes::~IdleAliveNotes() {
    stop();
}

void IdleAliveNotes::start(qnd::MessagePort* mainThreadPort, int aliveId) {
    // Returning here leaves timer_ empty, which is why stop() checks it.
    if (interval_s_ <= 0.0 || !mainThreadPort) return;
    // The note holds the state, not this object: a driven clock may fire it on
    // another thread while the worker goes.
    timer_ = qnd::Clock::shared().startTimer(
        interval_s_, interval_s_, [state = state_, mainThreadPort, aliveId] {
            if (state->stopped.load()) return;
            qnd::PortMessage alive;
            alive.msgid = aliveId;
            mainThreadPort->send(std::move(alive), portMessageSendDeadline(aliveId));
        });
}

void IdleAliveNotes::stop() {
    // The flag is set before the cancel, so a callback that begins meanwhile sends nothing. It is
    // never cleared: notes started after a stop stay silent.
    state_->stopped.store(true);
    if (timer_) timer_->cancel();
}

// ---- The workers ----

void IdleWundergroundUpdateThread::WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kWundergroundThreadHello);
    alive_.start(mainThreadPort, kWundergroundAlive);
}

void IdleCWOPUpdateThread::CWOPThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kCWOPThreadHello);
    alive_.start(mainThreadPort, kCWOPAlive);
}

void IdleCustomWebPagesThread::customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kCustomWebThreadHello);
}

void IdleCustomCGIThread::customCGIThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kCustomCGIThreadHello);
}

void IdleSimpleWebPagesThread::SimpleWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kSimpleWebThreadHello);
}

void IdleFTPThread::FTPThreadMethod(qnd::MessagePort* mainThreadPort) {
    // The worker's number shifts the id, so number 2 says hello with kFTPThreadHello + 2.
    hello(this, mainThreadPort, kFTPThreadHello + which_);
}
