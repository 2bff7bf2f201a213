#pragma once
// Passwords in the desktop's Secret Service: one item per (service, account).
//
// Every password the program keeps lives here, never in the settings file, a log
// line or a command line. Where no Secret Service is running, a result says so in
// words the user can act on; there is no clear-text fallback and no silent empty
// password. No error text or log line ever carries a secret.
//
// Thread-safety: read(), write() and remove() may be called from any thread and
// block the caller for at most the store's time limit. The work itself runs on one
// keychain thread for the whole process (the keychain library queues its jobs on
// the thread that first used it), so the caller never spins a nested event loop
// and a hung service costs a caller its time limit, not its thread.

#include <QString>
#include <chrono>

namespace qnd {

struct SecretResult {
    enum class Status {
        Ok,
        NotFound,   ///< the service answered: no such item
        NoService,  ///< no Secret Service on the session bus (or no session bus)
        TimedOut,   ///< the service did not answer within the time limit
        Failed,     ///< the service refused or failed; `error` says why
    };
    bool ok = false;
    Status status = Status::Failed;
    QString secret;  ///< the password read; empty for everything else
    QString error;   ///< what went wrong, for the log and the user; empty when ok
};

class SecretStore {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeLimit{20000};

    /// The program's store.
    static SecretStore& shared();

    explicit SecretStore(std::chrono::milliseconds timeLimit = kDefaultTimeLimit);

    SecretResult read(const QString& service, const QString& account) const;
    SecretResult write(const QString& service, const QString& account, const QString& secret) const;
    /// Removing an item that does not exist succeeds.
    SecretResult remove(const QString& service, const QString& account) const;

    std::chrono::milliseconds timeLimit() const { return timeLimit_; }

private:
    enum class Operation { Read, Write, Remove };
    SecretResult run(Operation op, const QString& service, const QString& account,
                     const QString& secret) const;

    std::chrono::milliseconds timeLimit_;
};

}  // namespace qnd
