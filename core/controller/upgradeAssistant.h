#pragma once
// The one-time move of the data folder's older layout, where each location's data lay
// in a folder named after the location, to the fixed folders Location1 to Location3.
// The folders themselves decide: once location 1's data carry their new name, later
// runs do nothing, and nothing else records that the move was made.
//
// A location name is text the user typed, so it is never trusted as a path: a name
// that holds "/" or ".." is not moved (a failed move, with the error line) and is not
// even looked at on disk; an empty name (the data folder itself) or one of the fixed
// folder names is not moved either. So no folder outside the data folder is ever
// moved, and one location can never carry its data into another's folder.
//
// Thread-safety: main thread only, once during start-up, before the data managers.

#include <QString>
#include <functional>
#include <optional>

namespace qnd {
class Defaults;
}

class upgradeAssistant {
public:
    /// `dataFolder` is the data folder without a closing "/"; `log` takes the lines.
    upgradeAssistant(qnd::Defaults& settings, QString dataFolder,
                     std::function<void(const QString&)> log);

    /// The release 1.20 upgrade (doVersion120).
    void run();
    /// The location's folder of the older layout; none for an index outside 0 to 2.
    std::optional<QString> getOldDataPath(int location) const;
    /// The location's fixed folder; none for an index outside 0 to 2.
    std::optional<QString> getNewDataPath(int location) const;
    /// 1 when a move of the location's old folder was tried, 0 when it has none.
    int upgradePath(int location);

private:
    qnd::Defaults& settings_;
    QString dataFolder_;
    std::function<void(const QString&)> log_;
};
