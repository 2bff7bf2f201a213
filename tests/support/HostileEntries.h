#pragma once
// Entries that must never be read as input where a folder the program walks expects
// files: a named pipe (an open would wait for a writer for good), a link to
// /dev/zero (a read would never end) and a file far larger than its kind (sparse, so
// it costs no disk). Each name is the given stem with its own prefix and the given
// extension, so that a walker that chooses files by extension still meets them.

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QString>
#include <QStringList>

namespace qnd::test {

struct HostileEntries {
    QString pipe, zeroLink, oversize;
    QStringList all() const { return {pipe, zeroLink, oversize}; }

    /// The line a reader logs for each, in the order of all(); `limit` is the size
    /// limit as the line names it ("16 MB").
    QStringList skipLines(const QString& limit) const {
        const auto line = [](const QString& path, const QString& reason) {
            return QStringLiteral("Skipped \"%1\": %2.").arg(path, reason);
        };
        return {line(pipe, QStringLiteral("it is a named pipe, not a regular file")),
                line(zeroLink, QStringLiteral("it is a character device, not a regular file")),
                line(oversize,
                     QStringLiteral("it is larger than the %1 such a file may be").arg(limit))};
    }
};

/// Makes the three entries in `folder` (names "pipe-<stem>", "zero-<stem>" and
/// "huge-<stem>"); the oversize file is `oversize_bytes` long. Empty names on failure.
inline HostileEntries makeHostileEntries(const QString& folder, const QString& stem,
                                         qint64 oversize_bytes) {
    const QString dir = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
    HostileEntries made{dir + QStringLiteral("pipe-") + stem, dir + QStringLiteral("zero-") + stem,
                        dir + QStringLiteral("huge-") + stem};
    QFile huge(made.oversize);
    const bool ok = ::mkfifo(QFile::encodeName(made.pipe).constData(), 0644) == 0 &&
                    ::symlink("/dev/zero", QFile::encodeName(made.zeroLink).constData()) == 0 &&
                    huge.open(QIODevice::WriteOnly) && huge.resize(oversize_bytes);
    if (!ok) return {};
    return made;
}

}  // namespace qnd::test
