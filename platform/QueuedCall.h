#pragma once
// Work handed from one thread to another through Qt: a queued call, or a task for
// Qt's thread pool.
//
// Qt orders such a hand-over with locks inside its own libraries. A thread checker
// sees those only when Qt itself was built with it, which the system's Qt is not;
// to the thread sanitizer every capture of the work then looks written by one
// thread and read by another with nothing in between. In a build with the thread
// sanitizer, handedOver() makes the order Qt keeps visible to it: the sending
// thread releases at the work's address each time the work is made or moved (its
// last move puts it where the receiving thread finds it), and the receiving thread
// acquires there before the work runs or is destroyed. In every other build it is
// the work itself, unchanged and at no cost.
//
// Every queued call of ours goes through queueCall() (or WorkerThread::post(),
// MessagePort, which use it), so a report that is left names a real race.
//
// Thread-safety: both functions may be called from any thread.

#include <QMetaObject>
#include <QObject>
#include <type_traits>
#include <utility>

#include "platform/ThreadSanitizer.h"

namespace qnd {

#ifdef QND_THREAD_SANITIZER

/// The work, with the order of its hand-over marked for the thread sanitizer.
template <class F>
class HandedOver {
public:
    explicit HandedOver(F fn) : fn_(std::move(fn)) { __tsan_release(this); }
    HandedOver(HandedOver&& other) noexcept(std::is_nothrow_move_constructible_v<F>)
        : fn_(std::move(other.fn_)) {
        __tsan_release(this);
    }
    // Copyable when the work is, as a std::function needs.
    HandedOver(const HandedOver& other) : fn_(other.fn_) { __tsan_release(this); }
    HandedOver& operator=(const HandedOver&) = delete;
    HandedOver& operator=(HandedOver&&) = delete;
    // A queued call dropped unrun (its receiver went away) is destroyed on the
    // receiver's thread, too.
    ~HandedOver() { __tsan_acquire(this); }

    decltype(auto) operator()() {
        __tsan_acquire(this);
        return fn_();
    }

private:
    F fn_;
};

template <class F>
HandedOver<std::decay_t<F>> handedOver(F&& fn) {
    return HandedOver<std::decay_t<F>>(std::forward<F>(fn));
}

#else

template <class F>
std::decay_t<F> handedOver(F&& fn) {
    return std::forward<F>(fn);
}

#endif

/// Runs `fn` on the thread of `receiver` at the next turn of its event loop, after
/// the calls queued to it before; dropped unrun if `receiver` is destroyed first.
/// False when Qt refused the call.
template <class F>
bool queueCall(QObject* receiver, F&& fn) {
    return QMetaObject::invokeMethod(receiver, handedOver(std::forward<F>(fn)),
                                     Qt::QueuedConnection);
}

}  // namespace qnd
