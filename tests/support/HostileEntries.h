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
