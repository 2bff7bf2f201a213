#pragma once
// The alert cycle's lock. A tick holds it while it reads the rule list and moves
// the rules' triggered flags and clear counters; every change of the rule list
// (add, replace, delete, reload) and every write of the rules file holds it too,
// so no tick sees a half-changed list. Nothing slow runs under it: mails, SMS and
// file opening happen after it is released, so the main thread, which takes it
// for rule edits and lock-outs, never waits on a mail server.
//
// Thread-safety: that is its job. Not recursive.

#include <QMutex>

class AlertLock {
public:
    QMutex& mutex() { return mutex_; }

private:
    QMutex mutex_;
};
