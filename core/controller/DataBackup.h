#pragma once
// The copy of the data folder made on the first start of a new build: where it
// goes (beside the data folder, named after the time and the build), how many
// entries it holds, and the copy itself, entry by entry, with the caller told
// before each entry and asked what to do after an error.
//
// Thread-safety: runs on the caller's thread; no shared state.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace DataBackup {

/// `dataFolder` + "_Backup_" + the local time as "Mon_01_Mar_2010_0930" (English
/// names whatever the locale) + "V210B1813".
QString backupPath(const QString& dataFolder, double now_s);

/// Every file and folder below `folder`, counted recursively; none when the
/// folder cannot be listed.
std::optional<int> countEntries(const QString& folder);

/// True when a file lies anywhere below `folder` other than those named in
/// `ignoredPaths`: folders alone hold no data worth a copy.
bool holdsData(const QString& folder, const QStringList& ignoredPaths = {});

struct Handler {
    /// Before each entry (file or folder) is copied, with its source path.
    std::function<void(const QString& path)> willProcessPath;
    /// After an entry failed, with the reason and its source path: true goes on
    /// with the next entry, false ends the copy.
    std::function<bool(const QString& error, const QString& path)> shouldProceedAfterError;
};

/// Copies `from` with everything below it to `to`, which must not exist. True when
/// every entry was copied.
bool copyFolder(const QString& from, const QString& to, const Handler& handler);

}  // namespace DataBackup
