// The graph windows' sets: the first start's factory and user sets, a stored factory
// set made again when it piles the windows up or hides a title bar, saving a user
// set from the recorded open states, restoring it, and the factory restore that
// leaves the solar radiation window alone.

#include "core/controller/GraphWindowSets.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <array>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/TestSupport.h"

namespace {

/// Fifteen windows that record what was done to them; opening and closing write the
/// open key, as the controller's actions do.
class FakeWindows final : public GraphWindowFrames {
public:
    explicit FakeWindows(qnd::Defaults& settings) : settings_(settings) {
        // Where the windows are, and the layout made with the window manager's frame
        // now known, which differs from it as a first start's does.
        for (int row = 0; row < kGraphWindowCount; ++row) {
            frames[size_t(row)] = QStringLiteral("%1 10 300 200 0 0 1600 1000").arg(row * 20);
            factory[size_t(row)] = QStringLiteral("%1 5 310 210 0 0 1600 1000").arg(row * 20);
        }
    }
    QString savedFrame(int row) override { return frames[size_t(row)]; }
    void setFrame(int row, const QString& frame) override { frames[size_t(row)] = frame; }
    QString factoryFrame(int row) override { return factory[size_t(row)]; }
    bool leaveTitleBarsVisible(const QStringList& frames) override {
        return !coveringTitleBars.contains(frames);
    }
    void open(int row) override {
        opened.append(graphWindowRows()[size_t(row)].code);
        settings_.set(graphWindowRows()[size_t(row)].openKey, true);
    }
    void close(int row) override {
        closed.append(graphWindowRows()[size_t(row)].code);
        settings_.set(graphWindowRows()[size_t(row)].openKey, false);
    }

    std::array<QString, kGraphWindowCount> frames;
    std::array<QString, kGraphWindowCount> factory;
    /// Sets of frames (in row order) that hide a title bar.
    QList<QStringList> coveringTitleBars;
    QList<int> opened;
    QList<int> closed;

private:
    qnd::Defaults& settings_;
};

class GraphWindowSetsTest : public ::testing::Test {
protected:
    QString file_ =
        qnd::test::makeScratchFolder(QStringLiteral("window-sets")) + QStringLiteral("/QND2.conf");
    qnd::Defaults settings_{file_};
    FakeWindows windows_{settings_};
    GraphWindowSets sets_{windows_, settings_};
};

}  // namespace

// One record in all six sets: the places the first start gave the windows, unless
// those hide a title bar under the window manager's frame, when the windows move to
// the layout made with that frame first.
TEST_F(GraphWindowSetsTest, TheFirstStartStoresWhereItPutTheWindowsAsTheFactoryAndEveryUserSet) {
    const struct {
        const char* name;
        bool titleBarsHidden;
    } cases[] = {
        {"title bars in sight: the windows stay", false},
        {"a title bar hidden: the windows move to the factory layout", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = qnd::test::makeScratchFolder(QStringLiteral("window-sets-first")) +
                             QStringLiteral("/QND2.conf");
        qnd::Defaults settings(file);
        FakeWindows windows(settings);
        GraphWindowSets sets(windows, settings);
        const std::array<QString, kGraphWindowCount> firstPlaces =
            c.titleBarsHidden ? windows.factory : windows.frames;
        if (c.titleBarsHidden)
            windows.coveringTitleBars = {QStringList(windows.frames.begin(), windows.frames.end())};

        sets.checkIfNeedSaveDefaultWindowSet();
        EXPECT_EQ(windows.frames, firstPlaces);
        const QMap<QString, QString> factory =
            settings.group(qnd::setting::factoryWindowPositions1);
        ASSERT_EQ(factory.size(), kGraphWindowCount);
        for (int row = 0; row < kGraphWindowCount; ++row)
            EXPECT_EQ(factory.value(QLatin1String(graphWindowRows()[size_t(row)].frameKey)),
                      firstPlaces[size_t(row)])
                << row;
        for (int tag = 1; tag <= 5; ++tag)
            EXPECT_EQ(settings.group(qnd::setting::windowPositions(tag)), factory) << tag;

        // The factory restore puts a window moved since back where the first start had it.
        windows.frames[4] = QStringLiteral("moved");
        sets.restoreDefaultWindowPositions();
        EXPECT_EQ(windows.frames, firstPlaces);

        // Later starts leave the sets alone, moved windows or not.
        windows.frames[0] = QStringLiteral("moved");
        sets.checkIfNeedSaveDefaultWindowSet();
        EXPECT_EQ(settings.group(qnd::setting::factoryWindowPositions1), factory);

        // The sets are in the file for the next start.
        ASSERT_TRUE(settings.synchronize());
        qnd::Defaults reopened(file);
        EXPECT_EQ(reopened.group(qnd::setting::windowPositions(3)), factory);
    }
}

TEST_F(GraphWindowSetsTest, AFactorySetPilingEveryWindowOnOneSpotIsMadeAgain) {
    QMap<QString, QString> piled;
    for (const GraphWindowRow& r : graphWindowRows())
        piled.insert(QLatin1String(r.frameKey), QStringLiteral("1 40 600 240 0 0 1600 1000"));
    settings_.setGroup(qnd::setting::factoryWindowPositions1, piled);
    settings_.setGroup(qnd::setting::windowPositions(2), piled);
    windows_.frames.fill(QStringLiteral("where the user put them"));

    sets_.checkIfNeedSaveDefaultWindowSet();
    const QMap<QString, QString> factory = settings_.group(qnd::setting::factoryWindowPositions1);
    EXPECT_EQ(factory.value(QStringLiteral("tempWinPos")), windows_.factory[0]);
    EXPECT_EQ(factory.value(QStringLiteral("UVWinPos")), windows_.factory[14]);
    // The user's sets are theirs.
    EXPECT_EQ(settings_.group(qnd::setting::windowPositions(2)), piled);
    sets_.restoreDefaultWindowPositions();
    EXPECT_EQ(windows_.frames, windows_.factory);
}

TEST_F(GraphWindowSetsTest, AFactorySetHidingATitleBarIsMadeAgainOnlyThen) {
    QMap<QString, QString> stored;
    QStringList inRowOrder;
    for (int row = 0; row < kGraphWindowCount; ++row) {
        const QString frame = QStringLiteral("%1 0 300 200 0 0 1600 1000").arg(row * 20);
        stored.insert(QLatin1String(graphWindowRows()[size_t(row)].frameKey), frame);
        inRowOrder.append(frame);
    }
    // Frames that show every title bar are the factory set, whatever made them.
    settings_.setGroup(qnd::setting::factoryWindowPositions1, stored);
    sets_.checkIfNeedSaveDefaultWindowSet();
    EXPECT_EQ(settings_.group(qnd::setting::factoryWindowPositions1), stored);

    // The same frames where the window manager's title bars do not fit between them.
    windows_.coveringTitleBars = {inRowOrder};
    sets_.checkIfNeedSaveDefaultWindowSet();
    const QMap<QString, QString> factory = settings_.group(qnd::setting::factoryWindowPositions1);
    for (int row = 0; row < kGraphWindowCount; ++row)
        EXPECT_EQ(factory.value(QLatin1String(graphWindowRows()[size_t(row)].frameKey)),
                  windows_.factory[size_t(row)])
            << row;
}

TEST_F(GraphWindowSetsTest, AUserSetNeverSavedMovesEveryWindowToTheFactoryFramesAndClosesIt) {
    const std::array<QString, kGraphWindowCount> factory = windows_.frames;
    sets_.checkIfNeedSaveDefaultWindowSet();
    windows_.frames.fill(QStringLiteral("elsewhere"));
    sets_.restoreWindowPositions(3);
    EXPECT_EQ(windows_.frames, factory);
    EXPECT_TRUE(windows_.opened.isEmpty());
    EXPECT_EQ(windows_.closed.size(), kGraphWindowCount);
}

TEST_F(GraphWindowSetsTest, ASavedSetKeepsTheRecordedOpenStatesAndComesBack) {
    sets_.checkIfNeedSaveDefaultWindowSet();
    settings_.set(qnd::setting::TempGraphWinOpen, true);
    settings_.set(qnd::setting::RHGraphWinOpen, false);  // the user closed it
    windows_.frames[10] = QStringLiteral("humidity frame");
    sets_.saveWindowPositions(2);
    const QMap<QString, QString> saved = settings_.group(qnd::setting::windowPositions(2));
    EXPECT_EQ(saved.value(QStringLiteral("RHGraphWinOpen")), QStringLiteral("NO"));
    EXPECT_EQ(saved.value(QStringLiteral("TempGraphWinOpen")), QStringLiteral("YES"));
    EXPECT_EQ(saved.value(QStringLiteral("RHWinPos")), QStringLiteral("humidity frame"));

    windows_.frames[10] = QStringLiteral("moved since");
    sets_.restoreWindowPositions(2);
    EXPECT_EQ(windows_.frames[10], QStringLiteral("humidity frame"));
    EXPECT_EQ(windows_.opened, QList<int>{1});
    EXPECT_EQ(windows_.closed.size(), kGraphWindowCount - 1);
    // A window closed by a restore is recorded closed: the next start leaves it.
    EXPECT_FALSE(settings_.get(qnd::setting::DewGraphWinOpen));
}

TEST_F(GraphWindowSetsTest, TagsOutsideOneToFiveAndMissingSetsDoNothing) {
    for (const int tag : {0, 6, -1}) {
        sets_.saveWindowPositions(tag);
        sets_.restoreWindowPositions(tag);
    }
    sets_.restoreWindowPositions(1);  // no sets made yet
    sets_.restoreDefaultWindowPositions();
    EXPECT_TRUE(windows_.opened.isEmpty());
    EXPECT_TRUE(windows_.closed.isEmpty());
    EXPECT_TRUE(settings_.group(qnd::setting::windowPositions(1)).isEmpty());
}

TEST_F(GraphWindowSetsTest, TheFactoryRestoreOpensFourteenAndLeavesTheSolarWindowAlone) {
    const std::array<QString, kGraphWindowCount> factory = windows_.frames;
    sets_.checkIfNeedSaveDefaultWindowSet();
    windows_.frames.fill(QStringLiteral("elsewhere"));
    sets_.restoreDefaultWindowPositions();
    EXPECT_EQ(windows_.frames, factory);  // the solar window's frame too
    EXPECT_EQ(windows_.opened, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 11, 10, 15, 16, 18}));
    EXPECT_TRUE(windows_.closed.isEmpty());
}
