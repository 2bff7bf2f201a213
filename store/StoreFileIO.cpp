#include "store/StoreFileIO.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QMutex>
#include <cerrno>
#include <cstring>

namespace storeio {

namespace {

QMutex hookMutex;
std::function<long long(long long)> writeLimit;  // guarded by hookMutex

QString errnoText(int err) {
    return QString::fromLocal8Bit(std::strerror(err));
}

QByteArray nativePath(const QString& path) {
    return QFile::encodeName(path);
}

// Writes all of `bytes` to `fd`, retrying interrupted and partial writes. Returns 0 or
// the errno of the failure.
int writeAll(int fd, std::string_view bytes) {
    long long allowed = static_cast<long long>(bytes.size());
    {
        QMutexLocker lock(&hookMutex);
        if (writeLimit) allowed = std::min(allowed, std::max(0LL, writeLimit(allowed)));
    }
    const char* p = bytes.data();
    std::size_t left = static_cast<std::size_t>(allowed);
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return allowed < static_cast<long long>(bytes.size()) ? ENOSPC : 0;
}

}  // namespace

void setWriteLimitForTests(std::function<long long(long long)> limit) {
    QMutexLocker lock(&hookMutex);
    writeLimit = std::move(limit);
}

ReadStatus readWholeFile(const QString& path, std::string& out) {
    out.clear();
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadStatus::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<std::size_t>(st.st_size));
    char buffer[1 << 16];
    for (;;) {
        // Straight into the string when its room allows, else through the buffer.
        const std::size_t room = out.capacity() - out.size();
        ssize_t n;
        if (room >= sizeof buffer) {
            const std::size_t old = out.size();
            out.resize(old + room);
            n = ::read(fd, out.data() + old, room);
            out.resize(old + static_cast<std::size_t>(n > 0 ? n : 0));
        } else {
            n = ::read(fd, buffer, sizeof buffer);
            if (n > 0) out.append(buffer, static_cast<std::size_t>(n));
        }
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            out.clear();
            return ReadStatus::ReadError;
        }
    }
    ::close(fd);
    return ReadStatus::Ok;
}

WriteOutcome replaceFile(const QString& path, std::string_view bytes) {
    WriteOutcome outcome;
    const QByteArray target = nativePath(path);
    struct stat existing {};
    const bool existed = ::stat(target.constData(), &existing) == 0;
    outcome.created = !existed;

    QByteArray temp = target + ".XXXXXX";
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        outcome.error = QStringLiteral("cannot create a temporary file beside %1: %2")
                            .arg(path, errnoText(errno));
        return outcome;
    }
    auto fail = [&](const QString& what, int err) {
        ::close(fd);
        ::unlink(temp.constData());
        outcome.error = QStringLiteral("%1 %2: %3").arg(what, path, errnoText(err));
        return outcome;
    };
    if (const int err = writeAll(fd, bytes)) return fail(QStringLiteral("cannot write"), err);
    const mode_t mode = existed ? (existing.st_mode & 07777) : 0644;
    if (::fchmod(fd, mode) != 0)
        return fail(QStringLiteral("cannot set the permissions of"), errno);
    if (::fsync(fd) != 0) return fail(QStringLiteral("cannot flush"), errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        outcome.error = QStringLiteral("cannot close %1: %2").arg(path, errnoText(err));
        return outcome;
    }
    if (::rename(temp.constData(), target.constData()) != 0) {
        const int err = errno;
        ::unlink(temp.constData());
        outcome.error = QStringLiteral("cannot replace %1: %2").arg(path, errnoText(err));
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

WriteOutcome appendToFile(const QString& path, std::string_view bytes,
                          std::string_view prefixWhenNew, char terminator) {
    WriteOutcome outcome;
    const QByteArray target = nativePath(path);
    struct stat before {};
    outcome.created = ::stat(target.constData(), &before) != 0;
    const int fd = ::open(target.constData(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) {
        outcome.error =
            QStringLiteral("cannot open %1 for writing: %2").arg(path, errnoText(errno));
        return outcome;
    }
    auto fail = [&](const QString& what, int err) {
        ::close(fd);
        outcome.error = QStringLiteral("%1 %2: %3").arg(what, path, errnoText(err));
        return outcome;
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0) return fail(QStringLiteral("cannot examine"), errno);
    if (st.st_size == 0) {
        if (const int err = writeAll(fd, prefixWhenNew))
            return fail(QStringLiteral("cannot write"), err);
    } else {
        char last = terminator;
        if (::pread(fd, &last, 1, st.st_size - 1) != 1)
            return fail(QStringLiteral("cannot read"), errno);
        if (last != terminator) {
            if (const int err = writeAll(fd, std::string_view(&terminator, 1))) {
                return fail(QStringLiteral("cannot write"), err);
            }
        }
    }
    if (const int err = writeAll(fd, bytes)) return fail(QStringLiteral("cannot write"), err);
    if (::close(fd) != 0) {
        outcome.error = QStringLiteral("cannot close %1: %2").arg(path, errnoText(errno));
        return outcome;
    }
    outcome.ok = true;
    return outcome;
}

}  // namespace storeio
