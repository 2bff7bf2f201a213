// The one-time move of the data folder's older layout (a folder per location name)
// to the fixed Location1 to Location3 folders, in a scratch data folder: the folder
// tree after, the log lines in order and the search settings, as a table; and a
// second run that finds nothing more to do.

#include "core/controller/upgradeAssistant.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

namespace {

namespace setting = qnd::setting;

struct Case {
    const char* label;
    QStringList names;    ///< the three location names
    QStringList folders;  ///< folders below the data folder before the run ("" no data folder)
    QStringList after;    ///< folders after the run (sorted; each with a marker file kept)
    QStringList lines;    ///< the log lines in order
    bool searchesSet;
};

const QString kStart = QStringLiteral(
    "Updating the data folder to the layout of version 1.20. "
    "Please wait...");
QString moved(int n) {
    return QStringLiteral("Updated Location %1 to 1.20 spec").arg(n);
}
QString failed(int n) {
    return QStringLiteral("Error: Couldn't update  Location %1 to 1.20 spec").arg(n);
}
const QString kDone = QStringLiteral("Update complete");

QStringList foldersBelow(const QString& root) {
    QStringList found;
    QDir dir(root);
    for (const QString& entry : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        found << entry;
    return found;
}

TEST(upgradeAssistantTest, MovesTheOlderLayoutOnceAndNeverOutsideTheDataFolder) {
    const Case cases[] = {
        {"first installation", {"Local", "Cupertino", "Sydney"}, {""}, {}, {}, false},
        {"locations 1 and 3 only",
         {"Home", "Cupertino", "Sydney"},
         {"Home", "Sydney"},
         {"Location1", "Location3"},
         {kStart, moved(1), moved(3), kDone},
         true},
        {"Location1 already new",
         {"Home", "Cupertino", "Sydney"},
         {"Location1", "Cupertino"},
         {"Cupertino", "Location1"},
         {},
         false},
        {"location 2 named Location2",
         {"Home", "Location2", "Sydney"},
         {"Home", "Location2"},
         {"Location1", "Location2"},
         {kStart, moved(1), failed(2), kDone},
         true},
        {"an empty name",
         {"Home", "", "Sydney"},
         {"Home"},
         {"Location1"},
         {kStart, moved(1), failed(2), kDone},
         true},
        // Names no folder of the data folder can have.
        {"a name leaving the data folder",
         {"Home", "../x", "Sydney"},
         {"Home", "../x"},
         {"Location1"},
         {kStart, moved(1), failed(2), kDone},
         true},
        {"a name with a slash",
         {"Home", "a/b", "Sydney"},
         {"Home", "a/b"},
         {"Location1", "a"},
         {kStart, moved(1), failed(2), kDone},
         true},
        {"location 2 named after location 1's new folder",
         {"Home", "Location1", "Sydney"},
         {"Home"},
         {"Location1"},
         {kStart, moved(1), failed(2), kDone},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const QString home = qnd::test::makeScratchFolder(QStringLiteral("upgrade-home"));
        const QString data = home + QStringLiteral("/Library/QNDData");
        for (const QString& folder : c.folders) {
            if (folder.isEmpty()) continue;
            ASSERT_TRUE(QDir().mkpath(data + QLatin1Char('/') + folder));
            ASSERT_TRUE(qnd::test::writeFile(
                data + QLatin1Char('/') + folder + QStringLiteral("/marker"), folder.toUtf8()));
        }
        qnd::Defaults settings(home + QStringLiteral("/QND2.conf"));
        for (int n = 1; n <= 3; ++n) {
            settings.set(setting::Location(n), c.names[n - 1]);
            settings.set(setting::Locationsearch(n), QStringLiteral("before"));
        }
        QStringList log;
        upgradeAssistant assistant(settings, data, [&](const QString& line) { log << line; });
        assistant.run();

        EXPECT_EQ(foldersBelow(data), c.after);
        EXPECT_EQ(log, c.lines);
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(settings.get(setting::Locationsearch(n)),
                      c.searchesSet ? c.names[n - 1] : QStringLiteral("before"))
                << n;
        }
        // A moved folder kept its data; a folder outside was never touched.
        if (c.after.contains(QStringLiteral("Location1")) && c.folders.contains("Home")) {
            EXPECT_EQ(qnd::test::readFile(data + QStringLiteral("/Location1/marker")), "Home");
        }
        if (c.folders.contains(QStringLiteral("../x"))) {
            EXPECT_TRUE(QFile::exists(home + QStringLiteral("/Library/x/marker")));
        }

        log.clear();
        assistant.run();
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    }
}

TEST(upgradeAssistantTest, PathsExistOnlyForTheThreeLocations) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("upgrade-paths"));
    qnd::Defaults settings(home + QStringLiteral("/QND2.conf"));
    settings.set(setting::Location(2), QStringLiteral("Cupertino"));
    upgradeAssistant assistant(settings, QStringLiteral("/data"), [](const QString&) {});
    EXPECT_EQ(assistant.getOldDataPath(1), QStringLiteral("/data/Cupertino"));
    EXPECT_EQ(assistant.getNewDataPath(2), QStringLiteral("/data/Location3"));
    EXPECT_FALSE(assistant.getOldDataPath(3));
    EXPECT_FALSE(assistant.getNewDataPath(-1));
    EXPECT_EQ(assistant.upgradePath(3), 0);
}

}  // namespace
