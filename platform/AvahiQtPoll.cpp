/*
 * Fills an AvahiPoll table with functions that run Avahi's watches and timeouts on Qt's event
 * loop. Each record owns its Qt objects, whose signals call Avahi's callback with that record. The
 * callback may update or free the very record it was called for, so a free at that moment only
 * sets a mark, and the dispatching code deletes the record once the callback has returned.
 */
#include "platform/AvahiQtPoll.h"

#include <sys/time.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <memory>

// Avahi declares these two opaque types; the hooks below give them their body.
struct AvahiWatch {
    int fd = -1;
    AvahiWatchEvent wanted{};
    // Set only while the callback runs; watchGetEvents() hands it out.
    AvahiWatchEvent happened{};
    AvahiWatchCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QSocketNotifier> readable;
    std::unique_ptr<QSocketNotifier> writable;
    // Avahi may free the watch from inside its own callback: the free then waits
    // until the callback has returned.
    bool dispatching = false;
    bool freed = false;
};

struct AvahiTimeout {
    AvahiTimeoutCallback callback = nullptr;
    void* userdata = nullptr;
    std::unique_ptr<QTimer> timer;
    bool dispatching = false;
    bool freed = false;
};

namespace qnd::dnssd {

namespace {

// Qt objects whose own signal is being delivered cannot be deleted there: they go
// once the event loop is back, cut off from the freed record.
template <typename QtObject>
void dropFromItsOwnEvent(std::unique_ptr<QtObject>& object) {
    // The connected lambdas hold a bare pointer to the record, which the caller deletes next, so
    // they are cut off first. release() then keeps the unique_ptr from deleting the object at
    // once.
    QObject::disconnect(object.get(), nullptr, nullptr, nullptr);
    object.release()->deleteLater();
}

void dispatchWatch(AvahiWatch* w, AvahiWatchEvent event) {
    // Set before the call, since the callback may ask for it through watch_get_events.
    w->happened = event;
    w->dispatching = true;
    w->callback(w, w->fd, event, w->userdata);
    w->dispatching = false;
    // The record still exists here because watchFree() only marked it. After the delete nothing
    // may touch it, hence the return before `happened` is reset.
    if (w->freed) {
        dropFromItsOwnEvent(w->readable);
        dropFromItsOwnEvent(w->writable);
        delete w;
        return;
    }
    w->happened = AvahiWatchEvent{};
}

void watchUpdate(AvahiWatch* w, AvahiWatchEvent event) {
    w->wanted = event;
    // The mask replaces the earlier one: AVAHI_WATCH_IN alone turns reading on and writing off,
    // and 0 silences both.
    w->readable->setEnabled((event & AVAHI_WATCH_IN) != 0);
    w->writable->setEnabled((event & AVAHI_WATCH_OUT) != 0);
}

AvahiWatch* watchNew(const AvahiPoll*, int fd, AvahiWatchEvent event, AvahiWatchCallback callback,
                     void* userdata) {
    auto* w = new AvahiWatch;
    w->fd = fd;
    w->callback = callback;
    w->userdata = userdata;
    // A QSocketNotifier watches for one kind of event, so each direction needs its own.
    w->readable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    w->writable = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    QObject::connect(w->readable.get(), &QSocketNotifier::activated, w->readable.get(),
                     [w] { dispatchWatch(w, AVAHI_WATCH_IN); });
    QObject::connect(w->writable.get(), &QSocketNotifier::activated, w->writable.get(),
                     [w] { dispatchWatch(w, AVAHI_WATCH_OUT); });
    // New notifiers start enabled; without this a writable descriptor would keep firing although
    // Avahi had not asked for it.
    watchUpdate(w, event);
    return w;
}

AvahiWatchEvent watchGetEvents(AvahiWatch* w) {
    return w->happened;
}

void watchFree(AvahiWatch* w) {
    // Silenced at once, so no further event arrives even when the deletion has to wait.
    w->readable->setEnabled(false);
    w->writable->setEnabled(false);
    if (w->dispatching) {
        w->freed = true;
        return;
    }
    delete w;
}

// Avahi's times are absolute wall-clock times, as gettimeofday gives them.
void timeoutUpdate(AvahiTimeout* t, const struct timeval* tv) {
    // A null time disarms the timeout but keeps the record, so a later update can start it again.
    if (!tv) {
        t->timer->stop();
        return;
    }
    struct timeval now {};
    gettimeofday(&now, nullptr);
    // For example, from 100 s 900000 us to 102 s 100000 us: 2000 + (-800000 / 1000) = 1200 ms.
    const long long remaining_ms = (static_cast<long long>(tv->tv_sec) - now.tv_sec) * 1000 +
                                   (static_cast<long long>(tv->tv_usec) - now.tv_usec) / 1000;
    // A time already past becomes 0 and fires on the next turn of the event loop; the upper bound
    // of one day, 86400000 ms, fits an int.
    t->timer->start(static_cast<int>(std::clamp(remaining_ms, 0LL, 24LL * 3600 * 1000)));
}

AvahiTimeout* timeoutNew(const AvahiPoll*, const struct timeval* tv, AvahiTimeoutCallback callback,
                         void* userdata) {
    auto* t = new AvahiTimeout;
    t->callback = callback;
    t->userdata = userdata;
    t->timer = std::make_unique<QTimer>();
    // Fires once per arming; the callback may arm the same record again through timeoutUpdate().
    t->timer->setSingleShot(true);
    t->timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(t->timer.get(), &QTimer::timeout, t->timer.get(), [t] {
        t->dispatching = true;
        t->callback(t, t->userdata);
        t->dispatching = false;
        if (t->freed) {
            dropFromItsOwnEvent(t->timer);
            delete t;
        }
    });
    timeoutUpdate(t, tv);
    return t;
}

void timeoutFree(AvahiTimeout* t) {
    // Stopped before the check, since a callback may have armed the timer again before freeing it.
    t->timer->stop();
    if (t->dispatching) {
        t->freed = true;
        return;
    }
    delete t;
}

}  // namespace

AvahiQtPoll::AvahiQtPoll() {
    api_.userdata = this;
    api_.watch_new = watchNew;
    api_.watch_update = watchUpdate;
    api_.watch_get_events = watchGetEvents;
    api_.watch_free = watchFree;
    api_.timeout_new = timeoutNew;
    api_.timeout_update = timeoutUpdate;
    api_.timeout_free = timeoutFree;
}

}  // namespace qnd::dnssd
