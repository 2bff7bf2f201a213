#pragma once
// Where things live: the system's folders under the user's home folder, and the
// install tree found relative to the running executable (never the working folder).
// Thread-safe: every function reads the environment and the executable's path only.

#include <QString>

namespace qnd::paths {

QString home();                            ///< $HOME, else the account's home folder
QString expandTilde(const QString& path);  ///< "~" or "~/x" → home-relative path
QString library();                         ///< ~/Library
QString dataFolder();                      ///< ~/Library/QNDData
QString applicationSupport();              ///< ~/Library/Application Support
/// The settings file of one program: ~/.config/Quillmoor/<program>.conf
QString settingsFile(const QString& program);

/// The install tree: <prefix>/bin holds the executables.
QString installPrefix();
QString binDir();
QString libDir();
QString stationPluginDir();  ///< <prefix>/lib/qnd2/StationPlugins
QString appPluginDir();      ///< <prefix>/lib/qnd2/QNDPlugIns
QString shareDir();          ///< <prefix>/share/qnd2

/// Tests and tools whose executable does not sit in the tree's bin/ point the
/// install tree at a prefix of their choosing. An empty prefix restores the default.
void setInstallPrefixOverride(const QString& prefix);

/// Creates a folder and its parents; true when it exists afterwards.
bool makeFolder(const QString& path);

}  // namespace qnd::paths
