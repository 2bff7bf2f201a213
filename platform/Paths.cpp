/*
 * Builds the suite's folder paths as text from two roots, the user's home and the install prefix.
 * Both are worked out afresh on each call, so a changed HOME or prefix override shows in the next
 * path asked for. The only shared state is the override, which a mutex guards. Only makeFolder()
 * creates anything; the other functions don't check that their paths exist.
 */
#include "platform/Paths.h"

#include <pwd.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QStandardPaths>

namespace qnd::paths {

namespace {
QMutex prefixMutex;
QString prefixOverride;

QString executableDir() {
    // /proc/self/exe names the running program even before QCoreApplication exists.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    // Empty when the link can't be resolved, in which case the current folder stands in.
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}
}  // namespace

QString home() {
    const QByteArray env = qgetenv("HOME");
    // Cleaning drops a trailing slash, so "/home/u/" becomes "/home/u" and the parts appended
    // later don't double it.
    if (!env.isEmpty()) return QDir::cleanPath(QString::fromLocal8Bit(env));
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) {
        return QDir::cleanPath(QString::fromLocal8Bit(pw->pw_dir));
    }
    return QDir::homePath();
}

QString expandTilde(const QString& path) {
    if (path == QLatin1String("~")) return home();
    // mid(1) keeps the slash, so "~/x" gives home() + "/x". Forms such as "~name/x" are returned
    // unchanged.
    if (path.startsWith(QLatin1String("~/"))) return home() + path.mid(1);
    return path;
}

QString library() {
    return home() + QStringLiteral("/Library");
}
QString dataFolder() {
    return library() + QStringLiteral("/QNDData");
}
QString applicationSupport() {
    return library() + QStringLiteral("/Application Support");
}

QString settingsFile(const QString& program) {
    return home() + QStringLiteral("/.config/Quillmoor/") + program + QStringLiteral(".conf");
}

void setInstallPrefixOverride(const QString& prefix) {
    QMutexLocker lock(&prefixMutex);
    prefixOverride = prefix;
}

QString installPrefix() {
    {
        // The lock covers only the look at the override and is released before the executable's
        // path is resolved.
        QMutexLocker lock(&prefixMutex);
        if (!prefixOverride.isEmpty()) return prefixOverride;
    }
    // An executable in "/opt/q/bin" gives "/opt/q/bin/..", cleaned to "/opt/q".
    return QDir::cleanPath(executableDir() + QStringLiteral("/.."));
}

QString binDir() {
    return installPrefix() + QStringLiteral("/bin");
}
// The suite's private libraries: unversioned, so kept out of the system's lib/.
QString libDir() {
    return installPrefix() + QStringLiteral("/lib/qnd2");
}
QString stationPluginDir() {
    return installPrefix() + QStringLiteral("/lib/qnd2/StationPlugins");
}
QString appPluginDir() {
    return installPrefix() + QStringLiteral("/lib/qnd2/QNDPlugIns");
}
QString shareDir() {
    return installPrefix() + QStringLiteral("/share/qnd2");
}

bool makeFolder(const QString& path) {
    QDir dir;
    // exists() is also true for a plain file of that name, hence the isDir() check.
    if (dir.exists(path)) return QFileInfo(path).isDir();
    return dir.mkpath(path);
}

}  // namespace qnd::paths
