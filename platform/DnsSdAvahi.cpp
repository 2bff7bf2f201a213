// DNS-SD on the Avahi daemon, through its client library on the Qt event loop.
//
// Avahi reports some outcomes inside the very call that asked (a name already taken
// on this host, a daemon that is not there) and others from its own callbacks. Every
// handler is therefore posted to the event loop and run from there, guarded by a
// token its publication, browse or resolve drops when destroyed: no handler runs
// inside a call of ours or of Avahi's, and none after its owner is gone. Each posted
// call holds its own copy of the handler, so a handler may destroy its owner.

#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-client/publish.h>
#include <avahi-common/error.h>

#include <QHostAddress>
#include <QObject>
#include <QtEndian>
#include <memory>
#include <set>

#include "platform/AvahiQtPoll.h"
#include "platform/DnsSd.h"

namespace qnd::dnssd {

namespace {

// Avahi's error texts are static C strings in UTF-8; the copy into a QString lets the text travel
// into a posted call that runs later.
QString avahiText(int error) {
    return QString::fromUtf8(avahi_strerror(error));
}

// What the session tells each living operation when the daemon goes away.
class Operation {
public:
    virtual ~Operation() = default;
    // Called while the session walks its living operations, from inside Avahi's client callback,
    // so an implementation should only post its report and not destroy any operation there.
    virtual void clientFailed(const QString& detail) = 0;
};

class AvahiSession final : public Session {
public:
    // With no client flags, avahi_client_new fails at once when the daemon is not running, instead
    // of waiting for it to appear. The failure is only remembered here: the session still exists,
    // and each publish, browse or resolve made on it reports the stored text through its own
    // failed handler.
    AvahiSession() {
        int error = 0;
        client_ = avahi_client_new(poll_.api(), AvahiClientFlags(0), &AvahiSession::clientChanged,
                                   this, &error);
        if (!client_) {
            clientError_ = avahiText(error);
            noDaemon_ = error == AVAHI_ERR_NO_DAEMON;
        }
    }
    ~AvahiSession() override {
        // Freeing the client also frees the entry groups, browsers and resolvers made on it. An
        // operation destroyed later would free its own a second time, which is why the session has
        // to outlive them.
        if (client_) avahi_client_free(client_);
    }

    std::unique_ptr<Publication> publish(const QString& name, const QString& type, quint16 port,
                                         PublishHandlers handlers) override;
    std::unique_ptr<Browse> browse(const QString& type, BrowseHandlers handlers) override;
    std::unique_ptr<Resolve> resolve(const ServiceId& service, ResolveHandlers handlers) override;

    AvahiClient* client() const { return client_; }
    /// True when there is no client because no daemon runs.
    bool noDaemon() const { return !client_ && noDaemon_; }
    /// Why there is no client, or why the client failed last.
    QString clientError() const {
        // With a client, the text follows the client's latest error number, which a later Avahi
        // call may change. Callers therefore take it right after the call or callback that failed.
        return client_ ? avahiText(avahi_client_errno(client_)) : clientError_;
    }

    /// Runs `call` from the event loop unless `alive` has expired by then.
    void post(std::weak_ptr<void> alive, std::function<void()> call) {
        // The queued connection defers the call even when it is posted from the same thread. Calls
        // for one receiver run in the order they were posted, so an operation's reports keep their
        // order. The token is tested when the call runs, not when it is posted, so a report
        // already waiting is dropped if its owner has gone meanwhile.
        QMetaObject::invokeMethod(
            &context_,
            [alive = std::move(alive), call = std::move(call)] {
                if (!alive.expired()) call();
            },
            Qt::QueuedConnection);
    }

    void enlist(Operation* op) { operations_.insert(op); }
    void discharge(Operation* op) { operations_.erase(op); }

private:
    // Only the failure state matters here; the other states pass without a report. A failed client
    // is kept in client_ and not replaced, so operations started afterwards on this session still
    // go through it.
    static void clientChanged(AvahiClient* client, AvahiClientState state, void* userdata) {
        auto* self = static_cast<AvahiSession*>(userdata);
        if (state != AVAHI_CLIENT_FAILURE) return;
        // Called from inside avahi_client_new too, before client_ is set.
        const QString detail = avahiText(avahi_client_errno(client));
        self->clientError_ = detail;
        // The walk uses a copy of the set, so it stays valid whatever happens to operations_
        // meanwhile. Each clientFailed only posts, so no owner's handler can run and destroy an
        // operation during the loop.
        const std::set<Operation*> living = self->operations_;
        for (Operation* op : living) op->clientFailed(detail);
    }

    // Declared before the client and so destroyed after it: the client uses this poll's watches
    // and timeouts until the destructor has freed it.
    AvahiQtPoll poll_;
    AvahiClient* client_ = nullptr;
    QString clientError_;
    bool noDaemon_ = false;
    // Receiver of the posted calls. It belongs to the thread that made the session, which is where
    // they run, and destroying it discards those still queued.
    QObject context_;
    // Not owned: an operation enters itself when constructed and leaves when destroyed, while the
    // caller holds the unique_ptr.
    std::set<Operation*> operations_;
};

// The token and the session link every operation shares.
class OperationBase : public Operation {
public:
    explicit OperationBase(AvahiSession& session) : session_(session) { session_.enlist(this); }
    // Runs after the derived destructor has freed its Avahi object, so no Avahi callback can reach
    // the operation any more. The token goes last, and calls still queued then find it expired.
    ~OperationBase() override { session_.discharge(this); }

protected:
    void post(std::function<void()> call) { session_.post(alive_, std::move(call)); }

    AvahiSession& session_;

private:
    // The value is never read; only the lifetime counts. This is the sole shared_ptr, and posted
    // calls hold weak ones, so it expires exactly when the operation is destroyed.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

class AvahiPublication final : public Publication, public OperationBase {
public:
    AvahiPublication(AvahiSession& session, PublishHandlers handlers)
        : OperationBase(session), handlers_(std::move(handlers)) {}
    ~AvahiPublication() override {
        if (group_) avahi_entry_group_free(group_);
    }

    // Queues the service in a new entry group, and nothing is announced until the commit. The null
    // domain and host select the daemon's defaults, and the typed null at the end closes the
    // variadic list of TXT strings, which is empty here. Success is not reported from here: it
    // comes later through groupChanged.
    void start(const QString& name, const QString& type, quint16 port) {
        AvahiClient* client = session_.client();
        if (!client) {
            fail(session_.noDaemon() ? PublishError::NoDaemon : PublishError::Other,
                 session_.clientError());
            return;
        }
        group_ = avahi_entry_group_new(client, &AvahiPublication::groupChanged, this);
        if (!group_) {
            fail(PublishError::Other, session_.clientError());
            return;
        }
        // IPv4 only, on every interface: the server listens on every IPv4 address.
        const int added = avahi_entry_group_add_service(
            group_, AVAHI_IF_UNSPEC, AVAHI_PROTO_INET, AvahiPublishFlags(0),
            name.toUtf8().constData(), type.toUtf8().constData(), nullptr, nullptr, port,
            static_cast<const char*>(nullptr));
        // A name already taken on this host shows up here as a negative result; one taken by
        // another host shows up only after the commit, as the group's collision state. Both reach
        // the caller as NameCollision.
        if (added < 0) {
            fail(added == AVAHI_ERR_COLLISION ? PublishError::NameCollision : PublishError::Other,
                 avahiText(added));
            return;
        }
        const int committed = avahi_entry_group_commit(group_);
        if (committed < 0) fail(PublishError::Other, avahiText(committed));
    }

    void clientFailed(const QString& detail) override { fail(PublishError::Other, detail); }

private:
    // The uncommitted and registering states fall to the default branch, since they are only steps
    // on the way to established, collision or failure.
    static void groupChanged(AvahiEntryGroup*, AvahiEntryGroupState state, void* userdata) {
        auto* self = static_cast<AvahiPublication*>(userdata);
        switch (state) {
            case AVAHI_ENTRY_GROUP_ESTABLISHED:
                self->post([established = self->handlers_.established] {
                    if (established) established();
                });
                break;
            case AVAHI_ENTRY_GROUP_COLLISION:
                self->fail(PublishError::NameCollision, avahiText(AVAHI_ERR_COLLISION));
                break;
            case AVAHI_ENTRY_GROUP_FAILURE:
                self->fail(PublishError::Other, self->session_.clientError());
                break;
            default:
                break;
        }
    }

    // The handler and the text are captured by value, so the report keeps the reason as it was at
    // the failure, even if the client's error number changes before it runs. Nothing limits this
    // to one report per publication.
    void fail(PublishError error, const QString& detail) {
        post([failed = handlers_.failed, error, detail] {
            if (failed) failed(error, detail);
        });
    }

    PublishHandlers handlers_;
    AvahiEntryGroup* group_ = nullptr;
};

class AvahiBrowse final : public Browse, public OperationBase {
public:
    AvahiBrowse(AvahiSession& session, BrowseHandlers handlers)
        : OperationBase(session), handlers_(std::move(handlers)) {}
    ~AvahiBrowse() override {
        if (browser_) avahi_service_browser_free(browser_);
    }

    void start(const QString& type) {
        AvahiClient* client = session_.client();
        if (client) {
            // With interface and protocol unspecified, a service is reported once for each pair it
            // is seen on: one visible over IPv4 and IPv6 on two interfaces can give four found
            // calls.
            browser_ = avahi_service_browser_new(client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC,
                                                 type.toUtf8().constData(), "local",
                                                 AvahiLookupFlags(0), &AvahiBrowse::changed, this);
        }
        if (!browser_) clientFailed(session_.clientError());
    }

    void clientFailed(const QString& detail) override {
        post([failed = handlers_.failed, detail] {
            if (failed) failed(detail);
        });
    }

private:
    // A failure event is handled first because it carries no service, so the name, type and domain
    // must not be read for it. The events that only mark the progress of the browse are ignored.
    static void changed(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                        AvahiBrowserEvent event, const char* name, const char* type,
                        const char* domain, AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<AvahiBrowse*>(userdata);
        if (event == AVAHI_BROWSER_FAILURE) {
            self->clientFailed(self->session_.clientError());
            return;
        }
        if (event != AVAHI_BROWSER_NEW && event != AVAHI_BROWSER_REMOVE) return;
        // The C strings are valid only during this callback, hence the copies. Interface and
        // protocol are part of the identity, so a removal on one interface does not match the same
        // name still present on another.
        const ServiceId service{QString::fromUtf8(name), QString::fromUtf8(type),
                                QString::fromUtf8(domain), interface, protocol};
        const auto& handler =
            event == AVAHI_BROWSER_NEW ? self->handlers_.found : self->handlers_.removed;
        self->post([handler, service] {
            if (handler) handler(service);
        });
    }

    BrowseHandlers handlers_;
    AvahiServiceBrowser* browser_ = nullptr;
};

// Avahi keeps an IPv4 address in network byte order, while QHostAddress takes a host-order number:
// the bytes 192, 168, 1, 5 become 0xC0A80105 on any machine. IPv6 is a plain array of 16 bytes and
// needs no swap.
QHostAddress toHostAddress(const AvahiAddress& address, AvahiIfIndex interface) {
    if (address.proto == AVAHI_PROTO_INET)
        return QHostAddress(qFromBigEndian<quint32>(address.data.ipv4.address));
    QHostAddress v6(address.data.ipv6.address);
    // A link-local address means nothing without the interface it was found on.
    if (v6.isLinkLocal()) v6.setScopeId(QString::number(interface));
    return v6;
}

class AvahiResolve final : public Resolve, public OperationBase {
public:
    AvahiResolve(AvahiSession& session, ResolveHandlers handlers)
        : OperationBase(session), handlers_(std::move(handlers)) {}
    ~AvahiResolve() override {
        if (resolver_) avahi_service_resolver_free(resolver_);
    }

    // Asks on the interface and protocol the service was found on; the -1 defaults of ServiceId
    // equal Avahi's "unspecified" values. The wanted address family is left open, so IPv4 and IPv6
    // addresses can both come back. The temporary UTF-8 buffers live until the call returns, by
    // which time Avahi has taken its copies.
    void start(const ServiceId& service) {
        AvahiClient* client = session_.client();
        if (client) {
            resolver_ = avahi_service_resolver_new(
                client, service.interfaceIndex, service.protocol, service.name.toUtf8().constData(),
                service.type.toUtf8().constData(), service.domain.toUtf8().constData(),
                AVAHI_PROTO_UNSPEC, AvahiLookupFlags(0), &AvahiResolve::changed, this);
        }
        if (!resolver_) clientFailed(session_.clientError());
    }

    void clientFailed(const QString& detail) override {
        post([failed = handlers_.failed, detail] {
            if (failed) failed(detail);
        });
    }

private:
    static void changed(AvahiServiceResolver*, AvahiIfIndex interface, AvahiProtocol,
                        AvahiResolverEvent event, const char*, const char*, const char*,
                        const char*, const AvahiAddress* address, uint16_t port, AvahiStringList*,
                        AvahiLookupResultFlags, void* userdata) {
        auto* self = static_cast<AvahiResolve*>(userdata);
        // A failure does not clear addresses_, nor does it free the resolver: only destroying the
        // operation stops it.
        if (event != AVAHI_RESOLVER_FOUND || !address) {
            self->clientFailed(self->session_.clientError());
            return;
        }
        // The resolve goes on and may find more: each report carries all found so far.
        const ServiceAddress found{toHostAddress(*address, interface), port};
        bool known = false;
        for (const ServiceAddress& seen : self->addresses_)
            known = known || (seen.address == found.address && seen.port == found.port);
        // The same address can come in more than once, for instance over several interfaces.
        // Reports of A, B and A again hand on the lists [A], [A, B] and [A, B]: a repeat adds
        // nothing but still calls the handler.
        if (!known) self->addresses_.append(found);
        const QList<ServiceAddress> addresses = self->addresses_;
        self->post([resolved = self->handlers_.resolved, addresses] {
            if (resolved) resolved(addresses);
        });
    }

    ResolveHandlers handlers_;
    AvahiServiceResolver* resolver_ = nullptr;
    QList<ServiceAddress> addresses_;
};

std::unique_ptr<Publication> AvahiSession::publish(const QString& name, const QString& type,
                                                   quint16 port, PublishHandlers handlers) {
    // The object is on the heap before start() because its address is given to Avahi as the
    // callback's userdata and must not change. A failure inside start() is only posted, so the
    // caller holds the returned pointer by the time its handler runs.
    auto publication = std::make_unique<AvahiPublication>(*this, std::move(handlers));
    publication->start(name, type, port);
    return publication;
}

std::unique_ptr<Browse> AvahiSession::browse(const QString& type, BrowseHandlers handlers) {
    auto browse = std::make_unique<AvahiBrowse>(*this, std::move(handlers));
    browse->start(type);
    return browse;
}

std::unique_ptr<Resolve> AvahiSession::resolve(const ServiceId& service, ResolveHandlers handlers) {
    auto resolve = std::make_unique<AvahiResolve>(*this, std::move(handlers));
    resolve->start(service);
    return resolve;
}

}  // namespace

// Never null, even without a daemon: that failure surfaces with each operation asked of the
// session.
std::unique_ptr<Session> makeAvahiSession() {
    return std::make_unique<AvahiSession>();
}

}  // namespace qnd::dnssd
