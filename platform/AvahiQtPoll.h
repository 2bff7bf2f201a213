#pragma once
// The Avahi client library's event-loop hooks on Qt's own: descriptor watches on
// QSocketNotifier and timeouts on QTimer, so every Avahi callback comes from the
// Qt event loop of the thread that made the poll, never from a thread of Avahi's.
//
// Thread-safety: one thread only, the one that created it. It must outlive every
// Avahi object made with it (free the client before the poll).

#include <avahi-common/watch.h>

namespace qnd::dnssd {

class AvahiQtPoll {
public:
    AvahiQtPoll();
    AvahiQtPoll(const AvahiQtPoll&) = delete;
    AvahiQtPoll& operator=(const AvahiQtPoll&) = delete;

    const AvahiPoll* api() const { return &api_; }

private:
    AvahiPoll api_{};
};

}  // namespace qnd::dnssd
