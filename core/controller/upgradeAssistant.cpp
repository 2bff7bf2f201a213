#include "core/controller/upgradeAssistant.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("upgradeAssistant", text);
}

bool isFolder(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.isDir();
}

/// A name that would reach outside the data folder: never even looked at on disk.
bool leavesDataFolder(const QString& name) {
    return name.contains(QLatin1Char('/')) || name.contains(QLatin1String(".."));
}

/// A name that is one of the fixed folders: its data are there already, or another
/// location's are.
bool isFixedFolderName(const QString& name) {
    for (int n = 1; n <= 3; ++n)
        if (name == QStringLiteral("Location%1").arg(n)) return true;
    return false;
}

/// Logs the outcome of one location's move; a move tried counts 1 either way.
int reportMove(bool moved, int location, const std::function<void(const QString&)>& log) {
    log(moved ? tr("Updated Location %1 to 1.20 spec").arg(location + 1)
              : tr("Error: Couldn't update  Location %1 to 1.20 spec").arg(location + 1));
    return 1;
}

}  // namespace

upgradeAssistant::upgradeAssistant(qnd::Defaults& settings, QString dataFolder,
                                   std::function<void(const QString&)> log)
    : settings_(settings), dataFolder_(std::move(dataFolder)), log_(std::move(log)) {}

std::optional<QString> upgradeAssistant::getOldDataPath(int location) const {
    if (location < 0 || location > 2) return std::nullopt;
    return dataFolder_ + QLatin1Char('/') + settings_.get(qnd::setting::Location(location + 1));
}

std::optional<QString> upgradeAssistant::getNewDataPath(int location) const {
    if (location < 0 || location > 2) return std::nullopt;
    return dataFolder_ + QStringLiteral("/Location%1").arg(location + 1);
}

int upgradeAssistant::upgradePath(int location) {
    const std::optional<QString> oldPath = getOldDataPath(location);
    const std::optional<QString> newPath = getNewDataPath(location);
    if (!oldPath || !newPath) return 0;
    const QString name = settings_.get(qnd::setting::Location(location + 1));
    if (leavesDataFolder(name)) return reportMove(false, location, log_);
    if (!isFolder(*oldPath)) return 0;
    // An empty name is the data folder itself, a fixed name a folder of the new
    // layout: neither is a location's old folder to move.
    if (name.isEmpty() || isFixedFolderName(name)) return reportMove(false, location, log_);
    const bool moved = !QFileInfo::exists(*newPath) && QDir().rename(*oldPath, *newPath);
    return reportMove(moved, location, log_);
}

void upgradeAssistant::run() {
    const std::optional<QString> oldPath = getOldDataPath(0);
    const std::optional<QString> newPath = getNewDataPath(0);
    if (!oldPath || !newPath || !isFolder(*oldPath) || QFileInfo::exists(*newPath)) return;
    log_(tr("Updating the data folder to the layout of version 1.20. Please wait..."));
    int attempted = 0;
    for (int location = 0; location < 3; ++location) attempted += upgradePath(location);
    if (attempted != 0) {
        for (int n = 1; n <= 3; ++n)
            settings_.set(qnd::setting::Locationsearch(n),
                          settings_.get(qnd::setting::Location(n)));
    }
    log_(tr("Update complete"));
}
