#pragma once
// One running copy of a program per home folder. Two copies on one data folder
// would each store every sample, so the second must stop before it reads or writes
// anything there.
//
// The lock is a lock file in the data folder (~/Library/QNDData/<program>.lock),
// held for the life of the object. A lock left behind by a copy that crashed (its
// process is gone) is taken over; a lock is never taken for its age alone, since
// the program runs for months. Beside it, the holder listens on a local socket
// named after the home folder: a later start asks through it that the running
// copy bring its window forward.
//
// Thread-safety: a QObject of the thread that made it (the main thread); the
// request to come forward runs on that thread's event loop.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

#include "platform/Status.h"

class QLocalServer;
class QLockFile;

namespace qnd {

class InstanceLock final : public QObject {
    Q_OBJECT
public:
    /// `program` names the lock file and the socket ("QND2").
    explicit InstanceLock(const QString& program, QObject* parent = nullptr);
    /// Stops listening and lets the lock go.
    ~InstanceLock() override;
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    /// Takes the lock, making the data folder when there is none. The value is
    /// false when another running copy holds it (holderPid() says which); the
    /// status fails when the lock file cannot be made at all.
    [[nodiscard]] Result<bool> acquire();
    /// Whether acquire() had to make the data folder. The lock's file then lies in a
    /// folder that looks as if it had been there before, so whoever tells a first
    /// start by a missing data folder must be told.
    bool madeDataFolder() const { return madeDataFolder_; }
    /// The process that holds the lock, after acquire() found it held; 0 if unknown.
    qint64 holderPid() const { return holderPid_; }

    /// While the lock is held: runs `comeForward` for each later start that asks.
    [[nodiscard]] Status listen(std::function<void()> comeForward);

    /// Asks the copy holding the lock to bring its window forward; true once it
    /// said it would. Waits at most `limit_ms` for the answer.
    bool askHolderToComeForward(int limit_ms = 5000) const;

    QString lockFilePath() const { return lockFilePath(program_); }
    /// Where `program`'s lock lies in the data folder.
    static QString lockFilePath(const QString& program);
    /// The local socket's name: the program's and a digest of the home folder.
    QString serverName() const;

private:
    QString program_;
    std::unique_ptr<QLockFile> lock_;
    std::unique_ptr<QLocalServer> server_;
    std::function<void()> comeForward_;
    qint64 holderPid_ = 0;
    bool madeDataFolder_ = false;
};

}  // namespace qnd
