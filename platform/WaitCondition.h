#pragma once
// Waiting on a QWaitCondition, with the order it keeps visible to the thread
// sanitizer.
//
// QWaitCondition::wait() lets go of its QMutex and takes it back inside Qt. The
// QMutex itself tells the sanitizer when our code locks and unlocks it, but Qt
// (not built with the sanitizer) does not tell it about the wait's hidden unlock
// and relock: to the sanitizer the waiter holds the mutex all along, the thread
// that wakes it seems to lock a held mutex, and what it wrote under the mutex
// seems unordered with what the waiter reads after waking. waitOn() tells the
// sanitizer about both halves; in every other build it is QWaitCondition::wait().
//
// Every wait of ours on a QWaitCondition goes through waitOn().

#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include "platform/ThreadSanitizer.h"

namespace qnd {

/// `condition.wait(&mutex, deadline)`. The calling thread holds `mutex`; it holds it
/// again on return. False when the deadline passed without a wake.
inline bool waitOn(QWaitCondition& condition, QMutex& mutex,
                   QDeadlineTimer deadline = QDeadlineTimer(QDeadlineTimer::Forever)) {
#ifdef QND_THREAD_SANITIZER
    __tsan_mutex_pre_unlock(&mutex, 0);
    __tsan_mutex_post_unlock(&mutex, 0);
#endif
    const bool woken = condition.wait(&mutex, deadline);
#ifdef QND_THREAD_SANITIZER
    __tsan_mutex_pre_lock(&mutex, 0);
    __tsan_mutex_post_lock(&mutex, 0, 0);
#endif
    return woken;
}

}  // namespace qnd
