#include "platform/SafeFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRandomGenerator>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>

namespace qnd::safefile {

namespace {

Q_LOGGING_CATEGORY(lcFile, "qnd.file")

// Enough names for any amount of kept evidence; a bound only so that a folder
// that reports every name as taken cannot keep us looping.
constexpr int kMaxAsideNames = 9999;

Status logged(Status status) {
    qCWarning(lcFile).noquote() << status.message();
    return status;
}

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString systemReason() {
    return qt_error_string(errno);
}

// QIODevice::write() may stop short without setting an error (the system wrote
// part of the bytes, then ran out of room); writing the rest again brings out the
// real reason. Returns false with the reason in `problem`.
bool writeAll(QFileDevice& file, const QByteArray& bytes, QString* problem) {
    qint64 done = 0;
    while (done < bytes.size()) {
        const qint64 n = file.write(bytes.constData() + done, bytes.size() - done);
        if (n <= 0) {
            *problem = file.error() != QFileDevice::NoError
                           ? file.errorString()
                           : QStringLiteral("the system accepted only %1 of %2 bytes")
                                 .arg(done)
                                 .arg(bytes.size());
            return false;
        }
        done += n;
    }
    return true;
}

// QSaveFile syncs before renaming but ignores a failed sync; a failed sync means
// the bytes may never reach the disk, so it is a failed write here.
bool syncToDisk(QFileDevice& file, QString* problem) {
    if (::fsync(file.handle()) == 0) return true;
    *problem = systemReason();
    return false;
}

// The rename itself lives in the folder; syncing the folder makes it survive a
// power cut. The new file is already in place when this fails, so it is noted only.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const QString reason = systemReason();
        qCWarning(lcFile).noquote()
            << "Couldn't sync the folder" << quoted(folder) << "after a write:" << reason;
    }
    if (fd >= 0) ::close(fd);
}

// Where a write to `path` lands: a link is followed to the file it names, so that
// the link itself stays (writeWhole's QSaveFile does the same).
QString finalTarget(const QString& path) {
    QFileInfo info(path);
    int depth = 128;
    while (--depth > 0 && info.isSymLink()) info.setFile(info.symLinkTarget());
    return depth > 0 ? info.filePath() : path;
}

// Opens a new file beside `target` under a name nobody else holds, with the
// permissions of the file it will replace (a new file gets the usual ones, the
// process's umask applied). Returns -1 with the reason in `problem`.
int createBeside(const QString& target, QString* tempPath, QString* problem) {
    struct stat old {};
    const QByteArray encoded = QFile::encodeName(target);
    const bool replacing = ::stat(encoded.constData(), &old) == 0;
    if (replacing && S_ISDIR(old.st_mode)) {
        *problem = QStringLiteral("it is a folder");
        return -1;
    }
    if (replacing && ::access(encoded.constData(), W_OK) != 0) {
        *problem = QStringLiteral("the existing file is not writable");
        return -1;
    }
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        const QByteArray candidate =
            encoded + '.' + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) {
            *problem = systemReason();
            return -1;
        }
        if (replacing && ::fchmod(fd, old.st_mode & 07777) != 0) {
            *problem = systemReason();
            ::close(fd);
            ::unlink(candidate.constData());
            return -1;
        }
        *tempPath = QFile::decodeName(candidate);
        return fd;
    }
    *problem = QStringLiteral("no free name for a temporary file");
    return -1;
}

bool occupied(const QString& path) {
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

Status writeWhole(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return logged(
            Status::ioError(QStringLiteral("Couldn't write a file: no file name was given.")));
    QSaveFile file(path);
    // Unbuffered: every write reaches the system at once, so its result is known
    // here rather than lost inside a flush at commit time.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return logged(Status::ioError(
            QStringLiteral("Couldn't write %1: %2").arg(quoted(path), file.errorString())));
    }
    QString problem;
    if (!writeAll(file, bytes, &problem) || !syncToDisk(file, &problem)) {
        file.cancelWriting();  // the temporary file is removed when `file` goes
        return logged(
            Status::ioError(QStringLiteral("Couldn't write %1: %2").arg(quoted(path), problem)));
    }
    if (!file.commit()) {
        return logged(Status::ioError(
            QStringLiteral("Couldn't write %1: %2").arg(quoted(path), file.errorString())));
    }
    syncFolder(QFileInfo(path).absolutePath());
    return Status::success();
}

Status writeRegenerated(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return logged(
            Status::ioError(QStringLiteral("Couldn't write a file: no file name was given.")));
    const QString target = finalTarget(path);
    QString temporary, problem;
    const int fd = createBeside(target, &temporary, &problem);
    if (fd < 0) {
        return logged(
            Status::ioError(QStringLiteral("Couldn't write %1: %2").arg(quoted(path), problem)));
    }
    bool written = false;
    {
        QFile file;
        if (file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                      QFileDevice::AutoCloseHandle)) {
            written = writeAll(file, bytes, &problem);
            file.close();
            if (written && file.error() != QFileDevice::NoError) {
                problem = file.errorString();
                written = false;
            }
        } else {
            problem = file.errorString();
            ::close(fd);
        }
    }
    const QByteArray temporaryName = QFile::encodeName(temporary);
    if (written &&
        ::rename(temporaryName.constData(), QFile::encodeName(target).constData()) != 0) {
        problem = systemReason();
        written = false;
    }
    if (!written) {
        ::unlink(temporaryName.constData());
        return logged(
            Status::ioError(QStringLiteral("Couldn't write %1: %2").arg(quoted(path), problem)));
    }
    return Status::success();
}

Status append(const QString& path, const QByteArray& bytes) {
    if (path.isEmpty())
        return logged(
            Status::ioError(QStringLiteral("Couldn't append to a file: no file name was given.")));
    QFile file(path);
    if (QFileInfo(path).isDir() ||
        !file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        const QString reason =
            QFileInfo(path).isDir() ? QStringLiteral("it is a folder") : file.errorString();
        return logged(
            Status::ioError(QStringLiteral("Couldn't append to %1: %2").arg(quoted(path), reason)));
    }
    const qint64 before = file.size();
    QString problem;
    if (!writeAll(file, bytes, &problem)) {
        if (!file.resize(before)) {
            problem += QStringLiteral("; the file now ends in a partial write");
        }
        return logged(Status::ioError(
            QStringLiteral("Couldn't append to %1: %2").arg(quoted(path), problem)));
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        return logged(Status::ioError(
            QStringLiteral("Couldn't append to %1: %2").arg(quoted(path), file.errorString())));
    }
    return Status::success();
}

Result<QByteArray> readWhole(const QString& path) {
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists()) {
        return {Status::notFound(
                    QStringLiteral("Couldn't read %1: there is no such file.").arg(quoted(path))),
                {}};
    }
    if (info.isDir()) {
        return {logged(Status::ioError(
                    QStringLiteral("Couldn't read %1: it is a folder.").arg(quoted(path)))),
                {}};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {logged(Status::ioError(
                    QStringLiteral("Couldn't read %1: %2").arg(quoted(path), file.errorString()))),
                {}};
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {logged(Status::ioError(
                    QStringLiteral("Couldn't read %1: %2").arg(quoted(path), file.errorString()))),
                {}};
    }
    return {Status::success(), std::move(bytes)};
}

Result<QString> moveAside(const QString& path) {
    if (path.isEmpty() || !occupied(path)) {
        return {
            logged(Status::notFound(QStringLiteral("Couldn't move %1 aside: there is no such file.")
                                        .arg(quoted(path)))),
            {}};
    }
    const QString base = path + QStringLiteral(".bad");
    for (int i = 0; i <= kMaxAsideNames; ++i) {
        const QString target = i == 0 ? base : base + QLatin1Char('.') + QString::number(i);
        if (occupied(target)) continue;
        QFile file(path);
        if (file.rename(target)) {
            qCWarning(lcFile).noquote()
                << "Moved the unreadable file" << quoted(path) << "aside to" << quoted(target);
            return {Status::success(), target};
        }
        if (occupied(target)) continue;  // another writer took the name first
        return {logged(Status::ioError(QStringLiteral("Couldn't move %1 aside to %2: %3")
                                           .arg(quoted(path), quoted(target), file.errorString()))),
                {}};
    }
    return {logged(Status::ioError(
                QStringLiteral("Couldn't move %1 aside: every name from %2 to %3 is taken.")
                    .arg(quoted(path), quoted(base),
                         quoted(base + QLatin1Char('.') + QString::number(kMaxAsideNames))))),
            {}};
}

}  // namespace qnd::safefile
