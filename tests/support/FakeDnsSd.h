#pragma once
// A DNS-SD session in tests: it records what was published, browsed and resolved,
// and the test plays the daemon's part by calling the handlers (found, removed,
// resolved ...) when it wants. Handlers run from the test's own call, so the test
// decides the order of events. As with the real session, a browse, resolve or
// publication that was destroyed is no longer active and its handlers are not called.
//
// Thread-safety: one thread, as the real session.

#include <QList>
#include <QString>
#include <memory>
#include <vector>

#include "platform/DnsSd.h"

namespace qnd::test {

class FakeDnsSd final : public dnssd::Session {
public:
    struct PublicationRecord {
        QString name, type;
        quint16 port = 0;
        dnssd::PublishHandlers handlers;
        bool active = true;
    };
    struct BrowseRecord {
        QString type;
        dnssd::BrowseHandlers handlers;
        bool active = true;
    };
    struct ResolveRecord {
        dnssd::ServiceId service;
        dnssd::ResolveHandlers handlers;
        bool active = true;
    };

    std::unique_ptr<dnssd::Publication> publish(const QString& name, const QString& type,
                                                quint16 port,
                                                dnssd::PublishHandlers handlers) override {
        auto r = std::make_shared<PublicationRecord>(
            PublicationRecord{name, type, port, std::move(handlers), true});
        publications.push_back(r);
        return std::make_unique<Handle<dnssd::Publication, PublicationRecord>>(r);
    }
    std::unique_ptr<dnssd::Browse> browse(const QString& type,
                                          dnssd::BrowseHandlers handlers) override {
        auto r = std::make_shared<BrowseRecord>(BrowseRecord{type, std::move(handlers), true});
        browses.push_back(r);
        return std::make_unique<Handle<dnssd::Browse, BrowseRecord>>(r);
    }
    std::unique_ptr<dnssd::Resolve> resolve(const dnssd::ServiceId& service,
                                            dnssd::ResolveHandlers handlers) override {
        auto r = std::make_shared<ResolveRecord>(ResolveRecord{service, std::move(handlers), true});
        resolves.push_back(r);
        return std::make_unique<Handle<dnssd::Resolve, ResolveRecord>>(r);
    }

    /// The newest active browse, or null.
    std::shared_ptr<BrowseRecord> activeBrowse() const { return newestActive(browses); }
    /// The newest active resolve, or null.
    std::shared_ptr<ResolveRecord> activeResolve() const { return newestActive(resolves); }
    int activeResolveCount() const {
        int n = 0;
        for (const auto& r : resolves) n += r->active;
        return n;
    }

    /// The daemon's side, on the newest active browse or resolve; false when there
    /// is none to tell.
    bool find(const dnssd::ServiceId& s) {
        const auto b = activeBrowse();
        if (!b || !b->handlers.found) return false;
        b->handlers.found(s);
        return true;
    }
    bool remove(const dnssd::ServiceId& s) {
        const auto b = activeBrowse();
        if (!b || !b->handlers.removed) return false;
        b->handlers.removed(s);
        return true;
    }
    bool resolveWith(const QList<dnssd::ServiceAddress>& addresses) {
        const auto r = activeResolve();
        if (!r || !r->handlers.resolved) return false;
        r->handlers.resolved(addresses);
        return true;
    }

    /// The daemon ends the newest publication with `error`, unless it was withdrawn.
    void failLastPublication(dnssd::PublishError error, const QString& detail) {
        const auto last = publications.back();
        if (!last->active || !last->handlers.failed) return;
        const auto failed = last->handlers.failed;  // a copy: the owner may drop it
        failed(error, detail);
    }

    /// A service of `type` named `name` as a browse on loopback reports it.
    static dnssd::ServiceId service(const QString& name,
                                    const QString& type = QStringLiteral("_qndrx._tcp")) {
        return {name, type, QStringLiteral("local"), 1, 0};
    }

    std::vector<std::shared_ptr<PublicationRecord>> publications;
    std::vector<std::shared_ptr<BrowseRecord>> browses;
    std::vector<std::shared_ptr<ResolveRecord>> resolves;

private:
    template <typename Interface, typename Record>
    class Handle final : public Interface {
    public:
        explicit Handle(std::shared_ptr<Record> record) : record_(std::move(record)) {}
        ~Handle() override { record_->active = false; }

    private:
        std::shared_ptr<Record> record_;
    };

    template <typename Record>
    static std::shared_ptr<Record> newestActive(const std::vector<std::shared_ptr<Record>>& all) {
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if ((*it)->active) return *it;
        return nullptr;
    }
};

}  // namespace qnd::test
