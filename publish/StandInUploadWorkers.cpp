/*
 * Supplies workers whose thread methods report to the main thread and do no upload. Each method
 * says hello with the worker's own id; the Wunderground and CWOP ones then start a timer that
 * sends alive notes until it is stopped. The notes object and the timer's callback share one
 * atomic flag, which lives as long as either holds it.
 */
#include "publish/StandInUploadWorkers.h"

#include "platform/Clock.h"
#include "platform/PortMessageIds.h"
#include "platform/WorkerHello.h"

namespace {
void hello(QObject* worker, qnd::MessagePort* mainThreadPort, int id) {
    qnd::sayHello(worker, mainThreadPort, id, portMessageSendDeadline(id));
}
}  // namespace

// ---- Alive notes ----

struct StandInAliveNotes::State {
    std::atomic<bool> stopped{false};
};

StandInAliveNotes::StandInAliveNotes(double interval_s)
    : interval_s_(interval_s), state_(std::make_shared<State>()) {}

StandInAliveNotes::~StandInAliveNotes() {
    stop();
}

void StandInAliveNotes::start(qnd::MessagePort* mainThreadPort, int aliveId) {
    // An interval of zero or less turns the notes off; timer_ then stays unset, which stop()
    // allows for.
    if (interval_s_ <= 0.0 || !mainThreadPort) return;
    // The note holds the state, not this object: a driven clock may fire it on
    // another thread while the worker goes.
    timer_ = qnd::Clock::shared().startTimer(
        interval_s_, interval_s_, [state = state_, mainThreadPort, aliveId] {
            if (state->stopped.load()) return;
            qnd::PortMessage alive;
            alive.msgid = aliveId;
            // The port is held as a bare pointer, so it has to last until the notes have stopped.
            mainThreadPort->send(std::move(alive), portMessageSendDeadline(aliveId));
        });
}

void StandInAliveNotes::stop() {
    // Set before the cancel, so that a callback starting meanwhile sends nothing. The flag is
    // never cleared: after a stop, a new start() sends no notes.
    state_->stopped.store(true);
    if (timer_) timer_->cancel();
}

// ---- The stand-ins ----

StandInWundergroundUpdateThread::StandInWundergroundUpdateThread(double alive_interval_s)
    : alive_(alive_interval_s) {}

void StandInWundergroundUpdateThread::WundergroundThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kWundergroundThreadHello);
    alive_.start(mainThreadPort, kWundergroundAlive);
}

StandInCWOPUpdateThread::StandInCWOPUpdateThread(double alive_interval_s)
    : alive_(alive_interval_s) {}

void StandInCWOPUpdateThread::CWOPThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kCWOPThreadHello);
    alive_.start(mainThreadPort, kCWOPAlive);
}

void StandInCustomWebPagesThread::customWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kCustomWebThreadHello);
}

void StandInCustomCGIThread::customCGIThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kCustomCGIThreadHello);
}

void StandInSimpleWebPagesThread::SimpleWebPagesThreadMethod(qnd::MessagePort* mainThreadPort) {
    hello(this, mainThreadPort, kSimpleWebThreadHello);
}

void StandInFTPThread::FTPThreadMethod(qnd::MessagePort* mainThreadPort) {
    // Queues 0, 1 and 2 say hello with 1000, 1001 and 1002, so the receiver can tell them apart.
    hello(this, mainThreadPort, kFTPThreadHello + which_);
}
