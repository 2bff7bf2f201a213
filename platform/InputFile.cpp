/*
 * Reads a whole regular file into memory, provided it is no larger than the caller's limit, or
 * only checks that a path names such a file. The check looks at the path before opening, so that a
 * pipe or device is normally refused without being touched. A read repeats it on the open
 * descriptor, because the entry may have changed in between, and then counts the bytes as they
 * arrive. Failures come back as a Status with a sentence naming the path: not found, invalid data
 * for a wrong kind or size, or an I/O error.
 */
#include "platform/InputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <cerrno>

namespace qnd::inputfile {

namespace {

QString quoted(const QString& path) {
    return QLatin1Char('"') + path + QLatin1Char('"');
}

QString kindOf(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a file");
}

QString sizeText(qint64 bytes) {
    // Only whole multiples are shortened: 3 * kMiB gives "3 MB", while one byte more is written
    // out in bytes, so the limit shown is never rounded.
    if (bytes >= kMiB && bytes % kMiB == 0) return QStringLiteral("%1 MB").arg(bytes / kMiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

Status skipped(const QString& path, const QString& why) {
    return Status::invalidData(QStringLiteral("Skipped %1: %2.").arg(quoted(path), why));
}

Status notRegular(const QString& path, mode_t mode) {
    return skipped(path, QStringLiteral("it is %1, not a regular file").arg(kindOf(mode)));
}

Status tooLarge(const QString& path, qint64 limit_bytes) {
    return skipped(
        path,
        QStringLiteral("it is larger than the %1 such a file may be").arg(sizeText(limit_bytes)));
}

Status failed(const QString& path, int error) {
    // ENOTDIR means that a parent in the path is not a folder, so the file cannot exist either.
    if (error == ENOENT || error == ENOTDIR) {
        return Status::notFound(
            QStringLiteral("Couldn't read %1: there is no such file.").arg(quoted(path)));
    }
    return Status::ioError(
        QStringLiteral("Couldn't read %1: %2").arg(quoted(path), qt_error_string(error)));
}

Status checkStat(const QString& path, const struct stat& info, qint64 limit_bytes) {
    if (!S_ISREG(info.st_mode)) return notRegular(path, info.st_mode);
    // A file of exactly the limit passes.
    if (info.st_size > limit_bytes) return tooLarge(path, limit_bytes);
    return Status::success();
}

}  // namespace

Status check(const QString& path, qint64 limit_bytes) {
    if (path.isEmpty()) return failed(path, ENOENT);
    struct stat info {};
    // stat follows symbolic links, so a link to a regular file is accepted and judged by its
    // target.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return failed(path, errno);
    return checkStat(path, info, limit_bytes);
}

Result<QByteArray> read(const QString& path, qint64 limit_bytes) {
    if (Status before = check(path, limit_bytes); !before.ok()) return {before, {}};
    // Not blocking and not taking a terminal: should the entry have become a pipe or
    // a device since it was looked at, the open returns at once and is refused below.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {failed(path, errno), {}};
    // Closes the descriptor on every return below, early or not.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat info {};
    if (::fstat(fd, &info) != 0) return {failed(path, errno), {}};
    if (Status opened = checkStat(path, info, limit_bytes); !opened.ok()) return {opened, {}};

    QByteArray bytes;
    bytes.resize(static_cast<qsizetype>(info.st_size));
    qint64 done = 0;
    // Traced with a limit of 100 and a file of 100 bytes: the first read fills the buffer, which
    // grows to min(101, 65636) = 101; the next read returns 0 and the loop ends. Had the file
    // grown, that read would bring byte 101 and the next pass would refuse it.
    for (;;) {
        // One byte of room beyond the limit tells a file that grew past it.
        if (done == bytes.size()) {
            if (done > limit_bytes) return {tooLarge(path, limit_bytes), {}};
            bytes.resize(static_cast<qsizetype>(std::min(limit_bytes + 1, done + 64 * 1024)));
        }
        const ssize_t n = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return {failed(path, errno), {}};
        }
        // The buffer has room at every read, so 0 can only mean the end of the file.
        if (n == 0) break;
        done += n;
    }
    if (done > limit_bytes) return {tooLarge(path, limit_bytes), {}};
    // Cuts off the unused room; a file that shrank after fstat is returned at its shorter length,
    // not as an error.
    bytes.resize(static_cast<qsizetype>(done));
    return {Status::success(), std::move(bytes)};
}

}  // namespace qnd::inputfile
