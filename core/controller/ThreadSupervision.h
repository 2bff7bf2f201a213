#pragma once
// Supervision of the two upload workers known to hang (the weather service and
// CWOP). Each says it is alive now and then; every 900 s the clock service asks
// for a check, and one that has not been heard from since the last check is
// stopped and a new one started through the worker chain. The administrator is
// told by mail (when sendAdminEmail is YES), and again once the new worker is
// alive. The first two CWOP restarts after an alive note are silent. A worker the
// chain has not started yet is left alone.
//
// A restarted worker's hello does not start the rest of the chain again: the
// chain asks cwopHelloContinuesChain() and wundergroundHelloContinuesChain().
//
// Thread-safety: main thread only (the clock service's timer and the hub).

#include <QString>

class LogManager;
class MailService;
class WorkerChain;

class ThreadSupervision {
public:
    /// `mail` null: no administrator mail can be sent.
    ThreadSupervision(WorkerChain& chain, LogManager& log, MailService* mail);

    /// The check: restarts whichever worker was not heard from since the last one.
    void checkThreads();
    /// Both count as heard from, so that the first check restarts nothing.
    void trustBoth();
    /// The alive notes (messages 700 and 701).
    void cwopAlive();
    void wundergroundAlive();

    bool cwopHelloContinuesChain() const;
    bool wundergroundHelloContinuesChain() const;

private:
    /// An administrator mail to Email1 when sendAdminEmail is YES; logs the success.
    void sendAdminAlert(const QString& subject, const QString& body);

    WorkerChain& chain_;
    LogManager& log_;
    MailService* mail_;

    bool CWOP_ok = true;
    bool wunderground_ok = true;
    bool CWOP_restarting = false;
    bool wunderground_restarting = false;
    int CWOP_restart_count = 0;
};
