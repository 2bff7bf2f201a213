/*
 * Names a backup folder, looks through a folder tree and copies it. copyFolder makes the top
 * folder, then copyEntries walks down depth first, calling the handler before each entry and after
 * each failure. The handler's answer decides whether the walk goes on; with no error callback the
 * first failure ends it.
 */
#include "core/controller/DataBackup.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <limits>

#include "platform/CFormat.h"
#include "platform/InputFile.h"
#include "platform/ProgramVersion.h"

namespace DataBackup {

namespace {

// Counting and copying share this filter, so the result of countEntries can serve as the total for
// the willProcessPath calls of a complete run.
const QDir::Filters kEntries =
    QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
}  // namespace

QString backupPath(const QString& dataFolder, double now_s) {
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Both the name tables and this date depend on Qt's numbering: dayOfWeek() is 1 for Monday to
    // 7 for Sunday and month() starts at 1, hence the -1 at both lookups.
    const QDateTime t =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(now_s * 1000.0), Qt::LocalTime);
    const QDate d = t.date();
    return dataFolder + QStringLiteral("_Backup_") +
           qnd::cformat("%s_%02d_%s_%04d_%02d%02d", days[d.dayOfWeek() - 1], d.day(),
                        months[d.month() - 1], d.year(), t.time().hour(), t.time().minute()) +
           qnd::cformat("V%iB%i", qnd::program::kVersionDigits, qnd::program::kBuild);
}

std::optional<int> countEntries(const QString& folder) {
    const QFileInfo info(folder);
    // Keeps a folder that cannot be listed apart from an empty one, which gives 0.
    if (!info.isDir() || !info.isReadable()) return std::nullopt;
    int count = 0;
    QDirIterator it(folder, kEntries, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++count;
    }
    return count;
}

bool holdsData(const QString& folder, const QStringList& ignoredPaths) {
    QStringList ignored;
    // Paths are made absolute on both sides, so an ignored path given relative to the working
    // directory still matches.
    for (const QString& path : ignoredPaths) ignored.append(QFileInfo(path).absoluteFilePath());
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        if (!ignored.contains(it.nextFileInfo().absoluteFilePath())) return true;
    }
    return false;
}

namespace {

bool copyEntries(const QString& from, const QString& to, const Handler& handler) {
    const QFileInfoList entries = QDir(from).entryInfoList(kEntries, QDir::Name);
    for (const QFileInfo& entry : entries) {
        const QString source = entry.filePath();
        const QString target = to + QLatin1Char('/') + entry.fileName();
        if (handler.willProcessPath) handler.willProcessPath(source);
        QString error;
        // A link to a folder is not entered, so a link pointing back up the tree cannot make the
        // recursion endless.
        if (entry.isDir() && !entry.isSymLink()) {
            if (!QDir().mkdir(target)) {
                error = QStringLiteral("Couldn't create the folder %1").arg(target);
            } else if (!copyEntries(source, target, handler)) {
                // The nested call has already put its error to the handler, so the refusal is
                // passed up without a second report.
                return false;
            }
        } else if (const qnd::Status usable =
                       qnd::inputfile::check(source, std::numeric_limits<qint64>::max());
                   !usable.ok() && !usable.isNotFound()) {
            // A pipe would hold the copy for good and /dev/zero would fill the disk.
            error = usable.message();
        } else {
            // A source that vanished after the listing also gets here, because not-found passes
            // the check above; copy() then fails and supplies the error text.
            QFile file(source);
            if (!file.copy(target)) error = file.errorString();
        }
        if (!error.isEmpty()) {
            // A missing callback counts as a refusal. An error the handler accepts is not
            // remembered, so it leaves the result true.
            if (!handler.shouldProceedAfterError ||
                !handler.shouldProceedAfterError(error, source)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool copyFolder(const QString& from, const QString& to, const Handler& handler) {
    // An existing target is refused whatever the handler answers: the callback only reports here
    // and its result is dropped.
    if (QFileInfo::exists(to)) {
        if (handler.shouldProceedAfterError) {
            handler.shouldProceedAfterError(QStringLiteral("The backup folder already exists"), to);
        }
        return false;
    }
    // mkpath also creates missing parents, so below this folder a plain mkdir of one level is
    // enough.
    if (!QDir().mkpath(to)) {
        if (handler.shouldProceedAfterError) {
            handler.shouldProceedAfterError(QStringLiteral("Couldn't create the backup folder"),
                                            to);
        }
        return false;
    }
    // When this ends early, the entries copied so far stay in place.
    return copyEntries(from, to, handler);
}

}  // namespace DataBackup
