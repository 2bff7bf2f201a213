// The application plug-in host: which plug-ins it loads from which folder and what it
// logs, the update tick, the menu and quit calls, the channel search and the
// conditions text of the program's own Nowcaster.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cmath>
#include <thread>

#include "platform/Defaults.h"
#include "platform/InputFile.h"
#include "platform/SettingsCatalogue.h"
#include "plugins/host/plughost_fixture.h"
#include "support/HostileEntries.h"
#include "support/TestSupport.h"

namespace qnd::test {
namespace {

// Checks the plug-in host by what its fake surroundings record. The loading tests put plug-in
// libraries into the fixture's folders, build the host with makeHost() and call loadAllBundles(),
// then read the plug-in names, the menu and the log. Libraries have to be installed before that
// call, because a second one loads nothing more. The tick tests go round the loader: they register
// plug-in objects with requestUpdates() and fire the timer by hand. The service tests fill in fake
// channels and ask the host what a plug-in would ask.
const QString kWarning = QStringLiteral(
    "***WARNING: QND was not able to find a valid QNDPlugIns folder. Additional plug-ins and "
    "stations drivers will not be available. Please put the QNDPlugIns folder in the same "
    "directory as QND and relaunch.");

using AppPlugInLoading = PlugInHostFixture;

// Two versions and two folders meet here: version 2 is accepted from the program's own folder,
// while a plug-in that is too new is refused from the outside one.
TEST_F(AppPlugInLoading, OwnPlugInsOfAnyVersionAndOutsideOnesOfVersionOne) {
    install(QStringLiteral("TestAppPlugInOne.so"), folders.internal);
    install(QStringLiteral("TestAppPlugInTwo.so"), folders.internal);  // version 2, our own
    install(QStringLiteral("NotAnAppPlugIn.so"), folders.internal);
    install(QStringLiteral("TestAppPlugInTooNew.so"), folders.outside);
    install(QStringLiteral("TestAppPlugInOutside.so"), folders.outside);
    AppPlugInManager& h = makeHost();
    h.loadAllBundles();

    // The program's own folder comes first, then the outside one: "Outside" is last although its
    // file name sorts before that of "Two".
    EXPECT_EQ(h.plugInNames(), (QStringList{"One", "Two", "Outside"}));
    EXPECT_EQ(services.menu, (QStringList{"One", "Two", "Outside"}));
    EXPECT_EQ(
        logged(QStringLiteral("QNDPlugInManager: Not loading")),
        QStringList{QStringLiteral(
            "QNDPlugInManager: Not loading TooNew - it is too new for this version of QND.")});
    // The version has to be checked before the plug-in is given the host, so a refused one never
    // gets to run its init.
    EXPECT_TRUE(logged(QStringLiteral("TooNew: init")).isEmpty()) << "refused before its init";
    EXPECT_EQ(logged(QStringLiteral("QNDPlugInManager: Loaded")),
              (QStringList{"QNDPlugInManager: Loaded One.", "QNDPlugInManager: Loaded Two.",
                           "QNDPlugInManager: Loaded Outside."}));
    // The file without a root object is passed over without a word.
    for (const QString& line : services.logCopy()) {
        EXPECT_FALSE(line.contains(QStringLiteral("NotAnAppPlugIn"))) << line.toStdString();
    }
    EXPECT_TRUE(services.logCopy().contains(
        QStringLiteral("QNDPlugInManager: Examining %1/TestAppPlugInOne.so.")
            .arg(folders.internal)));
    EXPECT_FALSE(services.logCopy().contains(kWarning));
    // Each was given the host before the host read its name.
    EXPECT_EQ(logged(QStringLiteral("One: ")), QStringList{"One: init"});

    h.loadAllBundles();  // once only
    EXPECT_EQ(h.plugInNames().size(), 3);
}

// The loader opens whatever carries a library's name: a pipe would stop the start
// for good. Such entries are passed over with the reason; the real plug-in loads.
TEST_F(AppPlugInLoading, APipeADeviceLinkOrAnOversizeFileIsPassedOverWithTheReason) {
    install(QStringLiteral("TestAppPlugInOutside.so"), folders.outside);
    // The oversize file is one byte over the limit, so the test also pins where the limit lies.
    const qnd::test::HostileEntries made = qnd::test::makeHostileEntries(
        folders.outside, QStringLiteral("PlugIn.so"), qnd::inputfile::kPlugInLimit_bytes + 1);
    // An empty path means that the pipe was not made, and the test would then pass without having
    // tried the entry that can block.
    ASSERT_FALSE(made.pipe.isEmpty());
    AppPlugInManager& h = makeHost();
    h.loadAllBundles();
    EXPECT_EQ(h.plugInNames(), QStringList{"Outside"});
    // skipLines() lists the entries in its own order, while the host logs them by name. The move
    // below takes the third line to the front: a, b, c becomes c, a, b.
    QStringList expected;
    for (const QString& line : made.skipLines(QStringLiteral("256 MB")))
        expected.append(QStringLiteral("QNDPlugInManager: ") + line);
    // In the folder's order of names.
    expected.move(2, 0);
    EXPECT_EQ(logged(QStringLiteral("QNDPlugInManager: Skipped")), expected);
}

TEST_F(AppPlugInLoading, MissingFolderIsWarnedAboutAndOwnPlugInsStillLoad) {
    install(QStringLiteral("TestAppPlugInOne.so"), root + QStringLiteral("/Own"));
    // The paths are changed before makeHost(). Even the parent of the outside folder is missing
    // here, which is what the warning is about.
    folders.internal = root + QStringLiteral("/Own");
    folders.outsideParent = root + QStringLiteral("/Missing");
    folders.outside = folders.outsideParent + QStringLiteral("/AppPlugIns");
    AppPlugInManager& h = makeHost();
    h.loadAllBundles();
    EXPECT_EQ(h.plugInNames(), QStringList{"One"});
    // Counted, so that a warning given twice would fail as well.
    EXPECT_EQ(services.logCopy().count(kWarning), 1);
}

TEST_F(AppPlugInLoading, MenuChoiceAndQuitReachThePlugIns) {
    install(QStringLiteral("TestAppPlugInOne.so"), folders.internal);
    install(QStringLiteral("TestAppPlugInTwo.so"), folders.internal);
    AppPlugInManager& h = makeHost();
    h.loadAllBundles();
    h.runPlugIn(QStringLiteral("Two"));
    // The choice goes by name and reaches that plug-in alone, after its init.
    EXPECT_EQ(logged(QStringLiteral("Two: ")), (QStringList{"Two: init", "Two: selected"}));

    // A name that no loaded plug-in has is logged and otherwise ignored.
    h.runPlugIn(QStringLiteral("Three"));
    EXPECT_EQ(services.logCopy().last(), QStringLiteral("QNDPlugInManager: err1"));

    h.quitPlugIns();
    const QStringList quits =
        logged(QStringLiteral("One: quit")) + logged(QStringLiteral("Two: quit"));
    EXPECT_EQ(quits.size(), 2);
    // The two lists joined above would look the same whichever plug-in quit first, so the order is
    // taken from the whole log.
    const QStringList all = services.logCopy();
    EXPECT_LT(all.indexOf(QStringLiteral("One: quit")), all.indexOf(QStringLiteral("Two: quit")))
        << "in load order";
    EXPECT_EQ(h.getCurrentConditionsString(), std::nullopt) << "no Nowcaster loaded";
}

TEST_F(AppPlugInLoading, ProgramsNowcasterAnswersTheConditionsText) {
    install(QStringLiteral("Nowcaster.so"), folders.internal, true);
    // Rain rate, then the two calculated channels.
    services.channels = {{9, 12.0f}, {500, 0.0f}, {501, 20.0f}};
    AppPlugInManager& h = makeHost();
    h.loadAllBundles();
    ASSERT_EQ(h.plugInNames(), QStringList{"Nowcaster"});
    EXPECT_TRUE(services.logCopy().contains(QStringLiteral("QND Nowcaster initialising.")));
    EXPECT_EQ(h.getCurrentConditionsString(), QStringLiteral("Heavy Rain"));
    // A text set from outside does not replace the one worked out from the channels: with the same
    // readings the answer is still heavy rain, not fog.
    h.setCurrentConditionsString(QStringLiteral("Fog"));
    EXPECT_EQ(h.getCurrentConditionsString(), QStringLiteral("Heavy Rain"));
    // Lets anything the calls above have queued run while the host still exists.
    QCoreApplication::processEvents();
}

TEST_F(AppPlugInLoading, ProgramsLiveDataTableLoadsIntoTheToolsMenu) {
    install(QStringLiteral("LiveDataTable.so"), folders.internal, true);
    AppPlugInManager& h = makeHost();
    h.loadAllBundles();
    // The name is the one the plug-in gives itself, "Live Data", and not that of its file; the
    // menu uses it too.
    ASSERT_EQ(h.plugInNames(), QStringList{"Live Data"});
    EXPECT_EQ(services.menu, QStringList{"Live Data"});
    EXPECT_TRUE(services.logCopy().contains(QStringLiteral("Live Data plug-in initialising.")));
}

// ---- The update tick ----

/// A plug-in held by the test, counting its updates by tick.
class TickingPlugIn final : public QNDAppPlugInProtocol {
public:
    std::uint32_t interfaceVersion() const override { return 1; }
    std::uint32_t pluginVersion() const override { return 100; }
    QString name() const override { return QStringLiteral("Ticker"); }
    std::int32_t category() const override { return 0; }
    void initWithQND(AppPlugInManagerAPI*) override {}
    void selectedFromMenu() override {}
    void weatherUpdate() override {}
    void update() override {
        // Recorded before the hook runs, so that a hook asking for the number of updates finds the
        // current one already counted.
        updates.append(tick);
        if (onUpdate) onUpdate();
    }
    void quit() override {}

    // Set by the test before each firing of the timer; the plug-in itself has no notion of time.
    int tick = 0;
    QList<int> updates;
    // Run from inside update(), for tests that call the host while it is walking its list. Empty
    // means nothing more happens.
    std::function<void()> onUpdate;
};

// One row of the table: the rates one plug-in asks for, one registration each, and the number of
// ticks to fire.
struct TickCase {
    const char* name;
    QList<float> rates;
    int ticks;
    QList<int> expected;  // the tick of every update, in order
};

// The host fixture is a googletest fixture already, so only the parameter is added. Plain TEST_F
// tests can use this class too, but must not call GetParam().
class AppPlugInTick : public PlugInHostFixture, public ::testing::WithParamInterface<TickCase> {};

TEST_P(AppPlugInTick, SendsUpdatesWhenTheirCountReachesZero) {
    const TickCase& c = GetParam();
    AppPlugInManager& h = makeHost();
    TickingPlugIn p;
    // Asking again adds a registration with a count of its own and does not replace the earlier
    // one.
    for (float rate : c.rates) h.requestUpdates(&p, rate);
    // The plug-in's own tick is the loop variable, so every update is recorded under the tick that
    // caused it.
    for (p.tick = 1; p.tick <= c.ticks; ++p.tick) h.updateTimerFired();
    EXPECT_EQ(p.updates, c.expected);
    EXPECT_EQ(logged(QStringLiteral("QNDPlugInManager: Starting updates for Ticker.")).size(),
              c.rates.size());
}

INSTANTIATE_TEST_SUITE_P(
    Rates, AppPlugInTick,
    ::testing::Values(TickCase{"FiveAskedTwice", {5.0f, 5.0f}, 11, {5, 5, 10, 10}},
                      TickCase{"TwoAndAHalf", {2.5f}, 10, {3, 6, 9}},
                      TickCase{"OneIsEveryTick", {1.0f}, 3, {1, 2, 3}},
                      TickCase{"BelowOneIsEveryTick", {0.25f}, 3, {1, 2, 3}},
                      TickCase{"ThreeAndTen", {3.0f, 10.0f}, 10, {3, 6, 9, 10}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(AppPlugInTick, RequestMadeDuringATickWaitsForTheNext) {
    AppPlugInManager& h = makeHost();
    TickingPlugIn asking;
    TickingPlugIn late;
    asking.onUpdate = [&] {
        // Only on the first update, or every tick would add one more registration for the late
        // plug-in.
        if (asking.updates.size() == 1) h.requestUpdates(&late, 1.0f);
    };
    // Enough registrations that the list grows while it is walked.
    for (int i = 0; i < 8; ++i) h.requestUpdates(&asking, 1000.0f);
    // The eight registrations before this one are not due within three ticks, so the updates
    // recorded for this plug-in come from this one alone.
    h.requestUpdates(&asking, 1.0f);
    for (int tick = 1; tick <= 3; ++tick) {
        asking.tick = late.tick = tick;
        h.updateTimerFired();
    }
    EXPECT_EQ(asking.updates, (QList<int>{1, 2, 3}));
    // Registered during tick 1 with a rate of 1, it would be due at once if the running walk
    // counted it; its first update is at tick 2.
    EXPECT_EQ(late.updates, (QList<int>{2, 3}));
}

// ---- Channels and services ----

using AppPlugInServicesTest = PlugInHostFixture;

TEST_F(AppPlugInServicesTest, FirstChannelOfTypeIncludesTheCalculatedOnes) {
    // Each entry is a channel's type and its value. Type 1 stands at index 0 and again at 2, so
    // the search has to stop at the first.
    services.channels = {{1, 0.0f}, {9, 0.0f}, {1, 0.0f}, {500, 0.0f}, {501, 0.0f}};
    AppPlugInManager& h = makeHost();
    EXPECT_EQ(h.getFirstChannelOfType(ChannelType::OutsideTemperature), 0);
    // The result is a position in the list and not a type: 500 stands at index 3 and 501 at index
    // 4, while a type that is not there gives -1.
    EXPECT_EQ(h.getFirstChannelOfType(ChannelType::CalculatedCloudBase), 3);
    EXPECT_EQ(h.getFirstChannelOfType(ChannelType::CalculatedHeatIndex), 4);
    EXPECT_EQ(h.getFirstChannelOfType(ChannelType::Pressure), -1);
}

TEST_F(AppPlugInServicesTest, DeltaIsTheChangeOverTheHourInUserUnits) {
    // Temperature 5 → user units 1005 (class 1); an hour ago the fake says 1 (its type).
    services.channels = {{1, 5.0f}, {10, 3.0f}, {7, 350.0f}};
    AppPlugInManager& h = makeHost();
    EXPECT_FLOAT_EQ(h.getChannelDelta(0), 1005.0f - 1.0f);
    EXPECT_FLOAT_EQ(h.getChannelDelta(1), 0.0f) << "daily rain keeps no hour-ago value";
    // The difference is not brought into the range of a circle: 6350 less 7 stays 6343.
    EXPECT_FLOAT_EQ(h.getChannelDelta(2), 6350.0f - 7.0f) << "directions plainly subtracted";
    // No reading an hour ago: the change is not known, not the value itself.
    services.noHourAgo = true;
    // NaN and not 0, so that an unknown change cannot be taken for no change.
    EXPECT_TRUE(std::isnan(h.getChannelDelta(0)));
}

// A station like the table-page one: a solar channel whose value is not valid, and no
// inside temperature channel at all. A plug-in shows no number for either (a banner
// showed the missing channel's -10000 mark, converted), and no change.
TEST_F(AppPlugInServicesTest, AChannelWithoutAValidValueShowsNotAvailable) {
    // The third field marks the value as not valid; its 0.0 must not be shown as a reading.
    services.channels = {{1, 5.0f}, {23, 0.0f, false}};
    AppPlugInManager& h = makeHost();
    const int inside = h.getFirstChannelOfType(ChannelType::InsideTemperature);
    ASSERT_EQ(inside, -1);
    EXPECT_EQ(h.getChannelConvertedValueAsLocalisedString(0, true), QStringLiteral("1005.0u1"));
    EXPECT_EQ(h.getChannelConvertedValueAsLocalisedString(1, true), QStringLiteral("N/A"));
    // The -1 of the failed search is passed straight on as a channel, as a plug-in that does not
    // check would do. It must give the text, not an access outside the list.
    EXPECT_EQ(h.getChannelConvertedValueAsLocalisedString(inside, true), QStringLiteral("N/A"));
    EXPECT_FALSE(std::isnan(h.getChannelDelta(0)));
    EXPECT_TRUE(std::isnan(h.getChannelDelta(1)));
}

TEST_F(AppPlugInServicesTest, CustomWebOutputPathIsMadeAndUploadsGoToTheMainThread) {
    const QString web = root + QStringLiteral("/web/out");
    Defaults::standard().set(setting::CustomWebPageSavePath1, web);
    AppPlugInManager& h = makeHost();
    // The folder is made by the question itself, and the answer ends in a slash that the setting
    // does not have.
    EXPECT_EQ(h.customWebOutputPath(), web + QStringLiteral("/"));
    EXPECT_TRUE(QFileInfo(web).isDir());

    // A plain file stands where a folder would be needed, so nothing can be made below it and the
    // host has no path to give.
    ASSERT_TRUE(writeFile(root + QStringLiteral("/blocker"), "x"));
    Defaults::standard().set(setting::CustomWebPageSavePath1,
                             root + QStringLiteral("/blocker/sub"));
    EXPECT_EQ(h.customWebOutputPath(), std::nullopt);
    EXPECT_TRUE(services.logCopy().contains(
        QStringLiteral("***Error*** Couldn't make directory for temporary custom web files. Path "
                       "was: %1/blocker/sub/")
            .arg(root)));

    // The asking thread has ended before the check, and the main thread has not run its event loop
    // since. The empty list therefore shows that the call only queued the upload; its true means
    // accepted, not done.
    std::thread([&h] {
        EXPECT_TRUE(h.FTPUsingCustomWebSettings(QStringLiteral("/x/b.jpg")));
    }).join();
    EXPECT_TRUE(services.uploads.isEmpty()) << "not run on the asking thread";
    // Waiting runs the main thread's event loop, where the queued upload is carried out.
    EXPECT_TRUE(waitUntil([&] { return !services.uploads.isEmpty(); }));
    EXPECT_EQ(services.uploads, QStringList{"/x/b.jpg 1"});
}

}  // namespace
}  // namespace qnd::test
