#pragma once
// DNS-SD (multicast DNS service discovery) through the system's Avahi daemon: the
// data server advertises itself with it, and the remote client browses for it and
// resolves the address it then polls.
//
// Everything is reported through the handlers, on the thread that made the session
// (the main thread), from its event loop: no handler runs inside the call that asked
// for it, and none needs a lock. Destroying a publication, browse or resolve
// withdraws or stops it at once; no handler of it runs afterwards. A session must
// outlive what it made.
//
// Thread-safety: one thread only, the one that created the session.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <memory>

namespace qnd::dnssd {

/// A service as a browse reported it: what a resolve and a removal refer to.
struct ServiceId {
    QString name;
    QString type;
    QString domain;
    int interfaceIndex = -1;
    int protocol = -1;

    bool operator==(const ServiceId&) const = default;
};

/// One address of a resolved service, IPv4 or IPv6.
struct ServiceAddress {
    QHostAddress address;
    quint16 port = 0;
};

enum class PublishError {
    /// Another service on the network (or on this host) already has the name.
    NameCollision,
    /// The Avahi daemon is not running on this host.
    NoDaemon,
    /// Anything else.
    Other,
};

struct PublishHandlers {
    /// The name is registered on the network.
    std::function<void()> established;
    /// The advertisement failed or ended against the program's will; `detail` is the
    /// daemon's own text, for the log line after the program's own.
    std::function<void(PublishError error, const QString& detail)> failed;
};

struct BrowseHandlers {
    std::function<void(const ServiceId& service)> found;
    std::function<void(const ServiceId& service)> removed;
    /// The browse cannot go on (the daemon went away); `detail` is the daemon's text.
    std::function<void(const QString& detail)> failed;
};

struct ResolveHandlers {
    /// The addresses found, in the daemon's order; may be called more than once
    /// while the resolve goes on.
    std::function<void(const QList<ServiceAddress>& addresses)> resolved;
    std::function<void(const QString& detail)> failed;
};

/// An advertisement; destroying it withdraws the service.
class Publication {
public:
    virtual ~Publication() = default;
};

/// A browse for one service type; destroying it stops the browse.
class Browse {
public:
    virtual ~Browse() = default;
};

/// A resolve of one service; destroying it stops the resolve.
class Resolve {
public:
    virtual ~Resolve() = default;
};

/// A connection to the DNS-SD service.
class Session {
public:
    virtual ~Session() = default;

    /// Advertises `name` of `type` (such as "_qndrx._tcp") on `port` in the default
    /// domain. Never null: a failure to start comes through `handlers.failed`.
    virtual std::unique_ptr<Publication> publish(const QString& name, const QString& type,
                                                 quint16 port, PublishHandlers handlers) = 0;
    /// Browses for services of `type` in the domain "local". Never null.
    virtual std::unique_ptr<Browse> browse(const QString& type, BrowseHandlers handlers) = 0;
    /// Resolves one service a browse found. Never null.
    virtual std::unique_ptr<Resolve> resolve(const ServiceId& service,
                                             ResolveHandlers handlers) = 0;
};

/// The session on the Avahi daemon of the system bus (DBUS_SYSTEM_BUS_ADDRESS when
/// set). Made on and used from the calling thread, which must run a Qt event loop.
std::unique_ptr<Session> makeAvahiSession();

}  // namespace qnd::dnssd
