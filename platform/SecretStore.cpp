#include "platform/SecretStore.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLocale>
#include <QLoggingCategory>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

#include "platform/WorkerThread.h"

namespace qnd {

namespace {

Q_LOGGING_CATEGORY(lcSecrets, "qnd.secrets")

const QString kSecretServiceName = QStringLiteral("org.freedesktop.secrets");

QString tr(const char* text) {
    return QCoreApplication::translate("SecretStore", text);
}

// The keychain library keeps one job queue, bound to the thread that first used
// it; every job of the process therefore runs on this one thread, started on first
// use and stopped when the application object goes away.
WorkerThread*& keychainThreadSlot() {
    static WorkerThread* thread = nullptr;
    return thread;
}

void stopKeychainThread() {
    if (WorkerThread* thread = keychainThreadSlot()) thread->quitAndWait(std::chrono::seconds(2));
}

WorkerThread& keychainThread() {
    static WorkerThread* const thread = [] {
        auto* t = new WorkerThread(QStringLiteral("keychain"));
        t->start();
        keychainThreadSlot() = t;
        qAddPostRoutine(stopKeychainThread);
        return t;
    }();
    return *thread;
}

// A request waiting for its answer. The first answer wins: the job's, or the
// caller's giving up when its time ran out.
// Standard primitives rather than Qt's, so that thread checkers see the hand-over
// from the keychain thread to the caller.
struct Pending {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false;    // guarded by mutex
    SecretResult result;  // guarded by mutex

    bool finish(SecretResult r) {
        const std::lock_guard lock(mutex);
        if (done) return false;
        done = true;
        result = std::move(r);
        answered.notify_all();
        return true;
    }
};

SecretResult makeResult(SecretResult::Status status, QString error = {}, QString secret = {}) {
    SecretResult r;
    r.status = status;
    r.ok = status == SecretResult::Status::Ok;
    r.error = std::move(error);
    r.secret = std::move(secret);
    return r;
}

// Runs on the keychain thread. A Secret Service is there when its name is owned on
// the session bus or the bus can start it on demand.
bool secretServiceReachable() {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusConnectionInterface* bus_daemon = bus.interface();
    if (!bus_daemon) return false;
    const QDBusReply<bool> registered = bus_daemon->isServiceRegistered(kSecretServiceName);
    if (registered.isValid() && registered.value()) return true;
    const QDBusReply<QStringList> activatable = bus_daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kSecretServiceName);
}

QString noServiceText() {
    return tr(
        "No Secret Service is running, so passwords cannot be stored or read. Start the "
        "desktop's keyring service (or log in to a desktop session that provides one) "
        "and try again.");
}

}  // namespace

SecretStore& SecretStore::shared() {
    static SecretStore store;
    return store;
}

SecretStore::SecretStore(std::chrono::milliseconds timeLimit) : timeLimit_(timeLimit) {}

SecretResult SecretStore::read(const QString& service, const QString& account) const {
    return run(Operation::Read, service, account, {});
}

SecretResult SecretStore::write(const QString& service, const QString& account,
                                const QString& secret) const {
    return run(Operation::Write, service, account, secret);
}

SecretResult SecretStore::remove(const QString& service, const QString& account) const {
    return run(Operation::Remove, service, account, {});
}

SecretResult SecretStore::run(Operation op, const QString& service, const QString& account,
                              const QString& secret) const {
    using Status = SecretResult::Status;
    QString what;
    switch (op) {
        case Operation::Read:
            what = tr("Cannot read the password of \"%1\" for \"%2\"").arg(account, service);
            break;
        case Operation::Write:
            what = tr("Cannot store the password of \"%1\" for \"%2\"").arg(account, service);
            break;
        case Operation::Remove:
            what = tr("Cannot remove the password of \"%1\" for \"%2\"").arg(account, service);
            break;
    }

    auto pending = std::make_shared<Pending>();
    const bool posted = keychainThread().post([op, service, account, secret, what, pending] {
        if (!secretServiceReachable()) {
            pending->finish(
                makeResult(Status::NoService, what + QStringLiteral(": ") + noServiceText()));
            return;
        }
        QKeychain::Job* job = nullptr;
        switch (op) {
            case Operation::Read:
                job = new QKeychain::ReadPasswordJob(service);
                break;
            case Operation::Write: {
                auto* w = new QKeychain::WritePasswordJob(service);
                w->setTextData(secret);
                job = w;
                break;
            }
            case Operation::Remove:
                job = new QKeychain::DeletePasswordJob(service);
                break;
        }
        // Some builds of the library would keep the password in a clear-text
        // settings file when no keychain answers; never here.
        job->setInsecureFallback(false);
        job->setAutoDelete(true);
        job->setKey(account);
        QObject::connect(
            job, &QKeychain::Job::finished, job, [op, what, pending](QKeychain::Job* j) {
                const QKeychain::Error error = j->error();
                if (error == QKeychain::NoError) {
                    QString value;
                    if (op == Operation::Read)
                        value = static_cast<QKeychain::ReadPasswordJob*>(j)->textData();
                    pending->finish(makeResult(Status::Ok, {}, std::move(value)));
                    return;
                }
                if (error == QKeychain::EntryNotFound && op == Operation::Remove) {
                    pending->finish(makeResult(Status::Ok));
                    return;
                }
                if (error == QKeychain::EntryNotFound && op == Operation::Read) {
                    pending->finish(makeResult(
                        Status::NotFound,
                        what + QStringLiteral(": ") + tr("no password is stored for it.")));
                    return;
                }
                if (error == QKeychain::NoBackendAvailable || !secretServiceReachable()) {
                    pending->finish(makeResult(Status::NoService,
                                               what + QStringLiteral(": ") + noServiceText()));
                    return;
                }
                // The service's own words name the failure (a locked or refused keyring);
                // they never carry the password itself.
                pending->finish(
                    makeResult(Status::Failed,
                               what + QStringLiteral(": ") +
                                   tr("the Secret Service reported: %1").arg(j->errorString())));
            });
        job->start();
    });

    SecretResult result;
    if (!posted) {
        result = makeResult(Status::Failed,
                            what + QStringLiteral(": ") + tr("the keychain thread has stopped."));
    } else {
        const auto deadline = std::chrono::steady_clock::now() + timeLimit_;
        std::unique_lock lock(pending->mutex);
        pending->answered.wait_until(lock, deadline, [&] { return pending->done; });
        if (pending->done) {
            result = pending->result;
        } else {
            // Whatever the job answers later is dropped; the job cleans up after itself.
            pending->done = true;
            result = makeResult(
                Status::TimedOut,
                what + QStringLiteral(": ") +
                    tr("the Secret Service did not answer within %1 seconds. Check that the "
                       "desktop's keyring service is running and unlocked.")
                        .arg(QLocale().toString(static_cast<double>(timeLimit_.count()) / 1000.0)));
        }
    }
    if (result.status != Status::Ok && result.status != Status::NotFound)
        qCWarning(lcSecrets).noquote() << result.error;
    return result;
}

}  // namespace qnd
