// DNS-SD on a real Avahi daemon: the suite runs under scripts/with-avahi, whose
// private daemon sees only its own loopback. What one session publishes another
// finds, resolves to the loopback address and the port, and sees go when the
// publication is destroyed; handlers come from the event loop only, never from
// inside the asking call, and never once their owner is gone.

#include <gtest/gtest.h>

#include <QHostAddress>
#include <QList>
#include <QStringList>
#include <cstdlib>
#include <memory>
#include <optional>

#include "platform/DnsSd.h"
#include "support/TestSupport.h"

namespace {

using qnd::dnssd::PublishError;
using qnd::dnssd::ServiceAddress;
using qnd::dnssd::ServiceId;

// Publishes, browses and resolves through Avahi sessions and records what their handlers report.
// Each request returns an object that owns it: its reports arrive while waitUntil() lets the event
// loop run, and destroying the object ends them. The recordInto() handlers write into a record by
// reference, so the record is declared before the request object and outlives it. The tests share
// one daemon and one service type, which is why they look for services by name and use names of
// their own.
const QString kType = QStringLiteral("_qndtest._tcp");

// With neither established nor error set, nothing has been reported yet. The optional keeps "no
// failure" apart from every error value.
struct PublishOutcome {
    bool established = false;
    std::optional<PublishError> error;
    QString detail;
};

// The handlers keep a reference to the outcome, not a copy, so it must live as long as the
// publication does.
qnd::dnssd::PublishHandlers recordInto(PublishOutcome& outcome) {
    qnd::dnssd::PublishHandlers handlers;
    handlers.established = [&outcome] { outcome.established = true; };
    handlers.failed = [&outcome](PublishError error, const QString& detail) {
        outcome.error = error;
        outcome.detail = detail;
    };
    return handlers;
}

// Reports are added and never taken out: a service that came and went stands in both lists.
struct BrowseLog {
    QList<ServiceId> found;
    QList<ServiceId> removed;
    QStringList failures;
};

qnd::dnssd::BrowseHandlers recordInto(BrowseLog& log) {
    qnd::dnssd::BrowseHandlers handlers;
    handlers.found = [&log](const ServiceId& s) { log.found.append(s); };
    handlers.removed = [&log](const ServiceId& s) { log.removed.append(s); };
    handlers.failed = [&log](const QString& detail) { log.failures.append(detail); };
    return handlers;
}

// Compares the name alone, so a service counts however often and with whatever other details it
// was reported.
bool named(const QList<ServiceId>& services, const QString& name) {
    for (const ServiceId& s : services) {
        if (s.name == name) return true;
    }
    return false;
}

TEST(DnsSdAvahi, PublishedServiceIsFoundResolvedAndSeenToGo) {
    // Two sessions, so that what the finder learns has to come by way of the daemon.
    auto publisher = qnd::dnssd::makeAvahiSession();
    auto finder = qnd::dnssd::makeAvahiSession();
    const QString name = QStringLiteral("Found By Browse");

    PublishOutcome outcome;
    auto publication = publisher->publish(name, kType, 49321, recordInto(outcome));
    ASSERT_NE(publication, nullptr);
    BrowseLog log;
    auto browse = finder->browse(kType, recordInto(log));
    ASSERT_NE(browse, nullptr);
    // Nothing is reported from inside the asking call.
    EXPECT_FALSE(outcome.established);
    EXPECT_TRUE(log.found.isEmpty());

    ASSERT_TRUE(qnd::test::waitUntil([&] { return outcome.established; }))
        << outcome.detail.toStdString();
    EXPECT_FALSE(outcome.error.has_value());
    // Other services of this type may turn up first, so the wait is for this name and not for a
    // first entry.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return named(log.found, name); }));
    EXPECT_TRUE(log.failures.isEmpty()) << log.failures.join('\n').toStdString();

    ServiceId service;
    // If the name was reported more than once, the last report is the one resolved.
    for (const ServiceId& s : log.found) {
        if (s.name == name) service = s;
    }
    EXPECT_EQ(service.type, kType);
    EXPECT_EQ(service.domain, QStringLiteral("local"));

    QList<ServiceAddress> addresses;
    QString resolveFailure;
    qnd::dnssd::ResolveHandlers handlers;
    handlers.resolved = [&](const QList<ServiceAddress>& found) { addresses = found; };
    handlers.failed = [&](const QString& detail) { resolveFailure = detail; };
    auto resolve = finder->resolve(service, handlers);
    // The same rule for resolving: the answer has to wait for the event loop.
    EXPECT_TRUE(addresses.isEmpty());
    ASSERT_TRUE(qnd::test::waitUntil([&] { return !addresses.isEmpty(); }))
        << resolveFailure.toStdString();
    EXPECT_EQ(addresses.first().address, QHostAddress(QHostAddress::LocalHost));
    EXPECT_EQ(addresses.first().port, 49321);

    // The publisher's session stays open, so the removal the finder sees comes from the
    // publication's end and not from a closed connection.
    publication.reset();
    ASSERT_TRUE(qnd::test::waitUntil([&] { return named(log.removed, name); }));
}

TEST(DnsSdAvahi, ANameTakenOnThisHostIsACollision) {
    auto session = qnd::dnssd::makeAvahiSession();
    const QString name = QStringLiteral("Taken Name");
    PublishOutcome first;
    auto holder = session->publish(name, kType, 49322, recordInto(first));
    // An error ends the wait too, so a failure shows at once with its text instead of as a
    // timeout. The first publication must be established before the second is asked for, or it
    // would be open which of them gets the name.
    ASSERT_TRUE(qnd::test::waitUntil([&] { return first.established || first.error; }));
    ASSERT_TRUE(first.established) << first.detail.toStdString();

    // Another program's session, as a second server on the same network would be.
    auto other = qnd::dnssd::makeAvahiSession();
    PublishOutcome second;
    // The publication is kept although it will fail: dropped, it would never report the collision.
    auto refused = other->publish(name, kType, 49323, recordInto(second));
    EXPECT_FALSE(second.error.has_value()) << "reported from inside the call";
    ASSERT_TRUE(qnd::test::waitUntil([&] { return second.established || second.error; }));
    ASSERT_TRUE(second.error.has_value());
    EXPECT_EQ(*second.error, PublishError::NameCollision);
    EXPECT_FALSE(second.detail.isEmpty());
}

TEST(DnsSdAvahi, NoHandlerRunsOnceItsOwnerIsGone) {
    auto session = qnd::dnssd::makeAvahiSession();
    PublishOutcome dropped;
    auto publication =
        session->publish(QStringLiteral("Dropped At Once"), kType, 49324, recordInto(dropped));
    BrowseLog droppedBrowse;
    auto browse = session->browse(kType, recordInto(droppedBrowse));
    // Both are dropped before the event loop has run again, so whatever they had to report is
    // still undelivered.
    publication.reset();
    browse.reset();

    // A second publication and browse, made after, are reported: by then the dropped
    // ones would have been too.
    PublishOutcome kept;
    auto keptPublication = session->publish(QStringLiteral("Kept"), kType, 49325, recordInto(kept));
    BrowseLog keptBrowse;
    auto keptBrowsing = session->browse(kType, recordInto(keptBrowse));
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return kept.established && named(keptBrowse.found, QStringLiteral("Kept")); }));
    EXPECT_FALSE(dropped.established);
    EXPECT_FALSE(dropped.error.has_value());
    // The kept browse for the same type did find a service, so an empty list here means silence
    // and not that there was nothing to find.
    EXPECT_TRUE(droppedBrowse.found.isEmpty());
    EXPECT_FALSE(named(keptBrowse.found, QStringLiteral("Dropped At Once")));
}

TEST(DnsSdAvahi, AHandlerMayDropItsOwner) {
    auto session = qnd::dnssd::makeAvahiSession();
    // Declared before the handler that resets it, and filled only when publish() returns. A report
    // from inside publish() would reset an empty pointer, and the assignment would then leave it
    // set, which the nullptr check below would catch.
    std::unique_ptr<qnd::dnssd::Publication> publication;
    int calls = 0;
    qnd::dnssd::PublishHandlers handlers;
    handlers.established = [&] {
        ++calls;
        // Destroys the publication while its own report is still being delivered, so the code that
        // called this handler must not touch it afterwards.
        publication.reset();
    };
    publication = session->publish(QStringLiteral("Dropped By Itself"), kType, 49326, handlers);
    ASSERT_TRUE(qnd::test::waitUntil([&] { return calls > 0; }));
    EXPECT_EQ(publication, nullptr);
    EXPECT_EQ(calls, 1);
}

// The variable is read for each new session, as a program started without the
// private daemon meets it.
class ScopedSystemBus {
public:
    explicit ScopedSystemBus(const QByteArray& address)
        : saved_(qgetenv("DBUS_SYSTEM_BUS_ADDRESS")) {
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address);
    }
    // Gives the sessions of later tests the address of the suite's daemon back.
    ~ScopedSystemBus() { qputenv("DBUS_SYSTEM_BUS_ADDRESS", saved_); }

private:
    QByteArray saved_;
};

TEST(DnsSdAvahi, WithoutTheDaemonEveryRequestFailsWithItsText) {
    const QString scratch = qnd::test::makeScratchFolder(QStringLiteral("no-bus"));
    // The scratch folder holds no such socket, so connecting fails. This has to stand before the
    // session is made, because that is when the address is read.
    ScopedSystemBus bus("unix:path=" + scratch.toLocal8Bit() + "/missing-socket");
    auto session = qnd::dnssd::makeAvahiSession();

    PublishOutcome outcome;
    auto publication =
        session->publish(QStringLiteral("Nowhere"), kType, 49327, recordInto(outcome));
    // Its failure is known at once, but reported later: dropped before then, never.
    PublishOutcome dropped;
    // The publication is destroyed in the same statement, before the event loop can deliver its
    // failure.
    session->publish(QStringLiteral("Dropped"), kType, 49328, recordInto(dropped)).reset();
    BrowseLog log;
    auto browse = session->browse(kType, recordInto(log));
    QString resolveFailure;
    qnd::dnssd::ResolveHandlers resolveHandlers;
    // Only the failure handler is set, since nothing can be resolved without a daemon.
    resolveHandlers.failed = [&](const QString& detail) { resolveFailure = detail; };
    auto resolve = session->resolve(
        ServiceId{QStringLiteral("Nowhere"), kType, QStringLiteral("local"), -1, -1},
        resolveHandlers);
    // Not from inside the calls.
    EXPECT_FALSE(outcome.error.has_value());
    EXPECT_TRUE(log.failures.isEmpty());
    EXPECT_TRUE(resolveFailure.isEmpty());

    // Waits for all three kinds of request, so that a single one that stays silent fails the test.
    ASSERT_TRUE(qnd::test::waitUntil(
        [&] { return outcome.error && !log.failures.isEmpty() && !resolveFailure.isEmpty(); }));
    EXPECT_EQ(*outcome.error, PublishError::NoDaemon);
    EXPECT_FALSE(outcome.established);
    EXPECT_FALSE(outcome.detail.isEmpty());
    // All three fail for the same reason and so give the same text.
    EXPECT_EQ(log.failures.first(), outcome.detail);
    EXPECT_EQ(resolveFailure, outcome.detail);
    // Requests made before and after the dropped one have reported by now, so its silence is not
    // just a matter of time.
    EXPECT_FALSE(dropped.error.has_value());
}

}  // namespace
