/*
 * Checks how paths are built from HOME and how folders are made on disk. Each test starts from its
 * own call to makeScratchFolder(). The two path tests then hold a ScopedHome for the rest of their
 * body, so the expected strings can be built from the scratch path. The folder test leaves HOME
 * alone and works below its scratch folder with absolute paths.
 */
#include "platform/Paths.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "support/TestSupport.h"

namespace {

namespace paths = qnd::paths;

TEST(Paths, ExpandTildeOnlyExpandsALeadingTildeOfTheUser) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("home"));
    qnd::test::ScopedHome guard(home);
    const struct {
        const char* in;
        QString out;
    } cases[] = {
        {"~", home},
        {"~/", home + QStringLiteral("/")},
        {"~/Library/QNDData/", home + QStringLiteral("/Library/QNDData/")},
        {"~/with space/x", home + QStringLiteral("/with space/x")},
        {"~other/x", QStringLiteral("~other/x")},
        {"~~/x", QStringLiteral("~~/x")},
        {"/abs/~/x", QStringLiteral("/abs/~/x")},
        {"relative/~", QStringLiteral("relative/~")},
        {"", QString()},
    };
    // QString() compares equal to any empty string, so the last row accepts a null or an empty
    // result.
    for (const auto& c : cases) {
        EXPECT_EQ(paths::expandTilde(QString::fromUtf8(c.in)), c.out) << c.in;
    }
}

// Every folder of the system follows HOME as it is at the call, so tests (and the
// demo) can run in a scratch home.
TEST(Paths, FoldersLiveUnderTheCurrentHome) {
    const QString home = qnd::test::makeScratchFolder(QStringLiteral("home"));
    qnd::test::ScopedHome guard(home + QStringLiteral("/"));  // a trailing slash is not doubled
    EXPECT_EQ(paths::home(), home);
    EXPECT_EQ(paths::library(), home + QStringLiteral("/Library"));
    EXPECT_EQ(paths::dataFolder(), home + QStringLiteral("/Library/QNDData"));
    EXPECT_EQ(paths::applicationSupport(), home + QStringLiteral("/Library/Application Support"));
    EXPECT_EQ(paths::settingsFile(QStringLiteral("QND2")),
              home + QStringLiteral("/.config/Quillmoor/QND2.conf"));
    EXPECT_EQ(paths::settingsFile(QStringLiteral("QNDClient")),
              home + QStringLiteral("/.config/Quillmoor/QNDClient.conf"));
    // Expanding the tilde and asking for the folder must give the same string, with no trailing
    // slash on either.
    EXPECT_EQ(paths::expandTilde(QStringLiteral("~/Library/QNDData")), paths::dataFolder());
}

TEST(Paths, MakeFolderCreatesParentsAndRefusesAFileInTheWay) {
    const QString root = qnd::test::makeScratchFolder(QStringLiteral("folders"));
    const QString deep = root + QStringLiteral("/Library/Application Support/QNDTemp");
    EXPECT_TRUE(paths::makeFolder(deep));
    EXPECT_TRUE(QFileInfo(deep).isDir());
    EXPECT_TRUE(paths::makeFolder(deep));  // already there

    // Without this file in place, makeFolder() would have nothing to refuse, so a failed write
    // ends the test here.
    ASSERT_TRUE(qnd::test::writeFile(root + QStringLiteral("/file"), "x"));
    EXPECT_FALSE(paths::makeFolder(root + QStringLiteral("/file")));
    EXPECT_FALSE(paths::makeFolder(root + QStringLiteral("/file/below")));
}

}  // namespace
