/*
 * Keeps a second copy of a program off a data folder that one copy already uses, and lets that
 * second copy wake the first. acquire() comes first and settles who holds the lock file. The
 * winner then calls listen(), which refuses without the lock; the loser calls
 * askHolderToComeForward(). Both sides derive the socket name from the same data folder path, so
 * they meet without exchanging anything else. The conversation is one line each way, after which
 * the holder disconnects.
 */
#include "platform/InstanceLock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include "platform/Paths.h"

namespace qnd {

namespace {
// Both lines carry their newline because readLine() keeps it, so the received line can be compared
// whole.
const QByteArray kComeForward = QByteArrayLiteral("come-forward\n");
const QByteArray kComing = QByteArrayLiteral("coming\n");
}  // namespace

InstanceLock::InstanceLock(const QString& program, QObject* parent)
    : QObject(parent), program_(program) {}

// The socket goes before the lock. In the other order a new copy could take the lock and set up
// its own socket under the same name while this one was still closing.
InstanceLock::~InstanceLock() {
    if (server_) server_->close();
    server_.reset();
    lock_.reset();
}

QString InstanceLock::lockFilePath(const QString& program) {
    return paths::dataFolder() + QLatin1Char('/') + program + QStringLiteral(".lock");
}

QString InstanceLock::serverName() const {
    // One name per home, short enough for a socket path in the temporary folder.
    const QString folder = QFileInfo(paths::dataFolder()).absoluteFilePath();
    // Sixteen of the digest's forty hex digits are kept, so the program "QND2" gives a name of 4 +
    // 1 + 16 = 21 characters however long the home path is.
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha1).toHex().left(16);
    return program_ + QLatin1Char('-') + QString::fromLatin1(digest);
}

Result<bool> InstanceLock::acquire() {
    // A repeated call must not replace the QLockFile already held, as destroying that object would
    // release the lock.
    if (lock_ && lock_->isLocked()) return {Status::success(), true};
    // Looked at before makeFolder(), since afterwards the folder exists either way.
    const bool hadDataFolder = QFileInfo::exists(paths::dataFolder());
    if (!paths::makeFolder(paths::dataFolder())) {
        return {
            Status::ioError(
                QStringLiteral("Couldn't create the data folder \"%1\".").arg(paths::dataFolder())),
            false};
    }
    // Once true it stays true: if the first call makes the folder but fails to lock, a second call
    // finds the folder there and must not forget who made it.
    madeDataFolder_ = madeDataFolder_ || !hadDataFolder;
    lock_ = std::make_unique<QLockFile>(lockFilePath());
    // Never stale for its age: a running copy holds it for months. A lock whose
    // process is gone is still taken over.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) return {Status::success(), true};
    // A lock held elsewhere is an answer, not a failure: the status is success and the value
    // false, so callers have to look at both.
    switch (lock_->error()) {
        case QLockFile::LockFailedError: {
            qint64 pid = 0;
            QString host;
            QString app;
            holderPid_ = lock_->getLockInfo(&pid, &host, &app) ? pid : 0;
            return {Status::success(), false};
        }
        case QLockFile::PermissionError:
            return {Status::ioError(QStringLiteral("Couldn't create the lock file \"%1\": "
                                                   "permission denied.")
                                        .arg(lockFilePath())),
                    false};
        default:
            return {
                Status::ioError(
                    QStringLiteral("Couldn't create the lock file \"%1\".").arg(lockFilePath())),
                false};
    }
}

Status InstanceLock::listen(std::function<void()> comeForward) {
    // Without the lock, the removeServer() call below could take away the socket of the copy that
    // is running.
    if (!lock_ || !lock_->isLocked()) {
        return Status::ioError(QStringLiteral("The lock is not held: no socket to listen on."));
    }
    comeForward_ = std::move(comeForward);
    server_ = std::make_unique<QLocalServer>();
    // Limits connections to the same user; the option takes effect only when set before listen().
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket of that name is left over from a copy that crashed.
    QLocalServer::removeServer(serverName());
    if (!server_->listen(serverName())) {
        const QString error = server_->errorString();
        server_.reset();
        return Status::ioError(QStringLiteral("Couldn't listen for later starts on \"%1\": %2")
                                   .arg(serverName(), error));
    }
    connect(server_.get(), &QLocalServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QLocalSocket* socket = server_->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // A line may arrive in pieces: after "come-" alone nothing is read, and the next
                // readyRead looks again.
                if (!socket->canReadLine()) return;
                if (socket->readLine() == kComeForward) {
                    // The answer is flushed before the callback runs, so the asking copy need not
                    // wait for the window work.
                    socket->write(kComing);
                    socket->flush();
                    if (comeForward_) comeForward_();
                }
                socket->disconnectFromServer();
            });
        }
    });
    return Status::success();
}

bool InstanceLock::askHolderToComeForward(int limit_ms) const {
    QLocalSocket socket;
    // The blocking waitFor calls let this work in a copy that has not started its event loop.
    socket.connectToServer(serverName());
    if (!socket.waitForConnected(limit_ms)) return false;
    socket.write(kComeForward);
    if (!socket.waitForBytesWritten(limit_ms)) return false;
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(limit_ms)) return false;
    }
    return socket.readLine() == kComing;
}

}  // namespace qnd
