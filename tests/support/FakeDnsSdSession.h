#pragma once
// A DNS-SD session that advertises nothing: it keeps what was asked of it, so a test
// can see what a publication, browse or resolve asked for, whether its owner still
// holds it, and answer through its handlers as the daemon would (call them from the
// test body, never from inside the code under test, as a real session does).

#include <QList>
#include <memory>
#include <vector>

#include "platform/DnsSd.h"

namespace qnd::test {

class FakeDnsSdSession final : public dnssd::Session {
public:
    struct Published {
        QString name;
        QString type;
        quint16 port = 0;
        dnssd::PublishHandlers handlers;
        bool withdrawn = false;
    };
    struct Browsed {
        QString type;
        dnssd::BrowseHandlers handlers;
        bool stopped = false;
    };
    struct Resolved {
        dnssd::ServiceId service;
        dnssd::ResolveHandlers handlers;
        bool stopped = false;
    };

    std::unique_ptr<dnssd::Publication> publish(const QString& name, const QString& type,
                                                quint16 port,
                                                dnssd::PublishHandlers handlers) override {
        published.push_back(std::make_shared<Published>(Published{name, type, port, handlers}));
        return std::make_unique<Withdrawing<dnssd::Publication, Published>>(published.back());
    }
    std::unique_ptr<dnssd::Browse> browse(const QString& type,
                                          dnssd::BrowseHandlers handlers) override {
        browsed.push_back(std::make_shared<Browsed>(Browsed{type, handlers}));
        return std::make_unique<Withdrawing<dnssd::Browse, Browsed>>(browsed.back());
    }
    std::unique_ptr<dnssd::Resolve> resolve(const dnssd::ServiceId& service,
                                            dnssd::ResolveHandlers handlers) override {
        resolved.push_back(std::make_shared<Resolved>(Resolved{service, handlers}));
        return std::make_unique<Withdrawing<dnssd::Resolve, Resolved>>(resolved.back());
    }

    /// Reports a failed advertisement through the last publication's handler, as the
    /// daemon would; nothing when its owner dropped it already.
    void failLastPublication(dnssd::PublishError error, const QString& detail) {
        const auto last = published.back();
        if (last->withdrawn || !last->handlers.failed) return;
        const auto failed = last->handlers.failed;  // a copy: the owner may drop it
        failed(error, detail);
    }

    std::vector<std::shared_ptr<Published>> published;
    std::vector<std::shared_ptr<Browsed>> browsed;
    std::vector<std::shared_ptr<Resolved>> resolved;

private:
    template <typename Base, typename Record>
    class Withdrawing final : public Base {
    public:
        explicit Withdrawing(std::shared_ptr<Record> record) : record_(std::move(record)) {}
        ~Withdrawing() override {
            if constexpr (requires { record_->withdrawn; }) {
                record_->withdrawn = true;
            } else {
                record_->stopped = true;
            }
        }

    private:
        std::shared_ptr<Record> record_;
    };
};

}  // namespace qnd::test
