// The preferences' locations pane over the program's own place lookup: the decoder
// tools are scripted tools in a scratch install, the browser sheet a stand-in that
// chooses as the test says, and what the pane then stores is read back from the
// settings. The pane's other calls into the program are recorded.

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <memory>

#include "core/controller/ControllerPrefsHosts.h"
#include "core/decoder_fixture.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/locationLookup.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/locations/LocationsPane.h"
#include "ui/prefs/locations/LocationsPaneHost.h"

namespace {

using namespace decoder_test;
namespace setting = qnd::setting;

// Follows a place typed into the pane until it is stored in the settings. The pane asks its host,
// the host asks the program's lookup, the lookup runs the scripted tool and shows this browser,
// and the browser answers the lookup before showLocations returns, so no test has to wait for a
// user. The record then travels back through the host to the pane, which may ask a question
// through the recorded dialogs before it writes. The host and the pane's forgetLocation count
// locations from 0, while the settings count from 1.
class ChoosingBrowser final : public LocationBrowser {
public:
    LocationBrowserClient* client = nullptr;
    /// Empty: the user cancels.
    std::function<void(LocationBrowserClient&)> choose;
    int shown = 0;
    void showLocations(const QList<DecoderPlace>&, int) override {
        ++shown;
        if (choose) {
            choose(*client);
        } else {
            client->set_location_from_browser({}, {}, {}, {}, {}, {}, {}, false);
        }
    }
};

/// The pane's host: the lookup is the program's, every other call is recorded.
class LookupHost final : public qnd::prefs::LocationsPaneHost {
public:
    LookupHost(QNDToolManager& tools, locationLookup& lookup) : tools_(tools), lookup_(lookup) {}
    // Holds one text per recorded call, such as "erase 1", with the location counted from 0. The
    // overrides with empty bodies leave no entry.
    QStringList calls;
    int getNumberOfDecoders() override { return tools_.getNumberOfDecoders(); }
    void startLocationLookupTimer() override {}
    void stopLocationLookupTimer() override {}
    std::optional<qnd::prefs::LocationLookupRecord> get_location(const QString& place,
                                                                 int which) override {
        // A null pointer means that no place was chosen or found, and becomes an empty optional. A
        // record is converted to the pane's own type here, so the pane never holds the lookup's
        // pointer.
        const LocationLookupRecord* found = lookup_.get_location(place, which);
        if (!found) return std::nullopt;
        return prefsLookupRecord(*found);
    }
    void eraseLocation(int l) override { calls << QStringLiteral("erase %1").arg(l); }
    void createLocation(int l) override { calls << QStringLiteral("create %1").arg(l); }
    void initLocation(int l) override { calls << QStringLiteral("init %1").arg(l); }
    void initStatsManager(int) override {}
    void changeJournalLocation() override {}
    void forceKeyRedraw() override {}
    void force_redraw(bool) override {}
    void updateStats() override {}
    void setImmediateDecoderUpdate() override {}
    void update_weather() override { calls << QStringLiteral("sample"); }
    void calcSunSetRiseTimes() override {}

private:
    QNDToolManager& tools_;
    locationLookup& lookup_;
};

class PrefsLocationLookupTest : public ::testing::Test {
protected:
    // The order matters: the tool must be in the folder before registerDecoders looks there, and
    // the browser must know its client before a lookup shows it, since it uses that pointer
    // unchecked.
    PrefsLocationLookupTest()
        : settings(qnd::test::makeScratchFolder(QStringLiteral("prefs-lookup")) +
                   QStringLiteral("/QND2.conf")),
          lookup(&tools),
          host(tools, lookup) {
        tools.setLogManager(&log.log);
        // The script goes past its version reply only for -L, and gives its one record only for
        // Sydney. The place arrives with double quotes as part of the argument, so the script
        // compares it with them.
        writeShellTool(install.decodersFolder(), QStringLiteral("t"),
                       versionReply(QStringLiteral("Places")) +
                           QStringLiteral("[ \"$1\" = -L ] || exit 0\n"
                                          "[ \"$2\" = '\"Sydney\"' ] || exit 0\n"
                                          "printf '\\nservice: \"S\" location: \"Sydney\" url: "
                                          "\"YSSY\" \\n'\n"));
        tools.registerDecoders();
        browser.client = &lookup;
        lookup.setBrowser(&browser);
        // Each location gets its own old values, so a test can tell an untouched setting from a
        // changed one. They are stored before the pane loads them.
        for (int n = 1; n <= 3; ++n) {
            settings.set(setting::LocationInUse(n), true);
            settings.set(setting::Location(n), QStringLiteral("Old %1").arg(n));
            settings.set(setting::Location_URL(n), QStringLiteral("old-%1").arg(n));
            settings.set(setting::LocationdecoderName(n), QStringLiteral("Old decoder"));
        }
        pane = std::make_unique<qnd::prefs::LocationsPane>(recorder.context(settings), host);
        pane->load(qnd::prefs::LoadGroup::LocationNames);
    }

    // Takes the location counted from 0 and works for 1 and 2 only: 1 fills location2Text and
    // calls the handler with 2. The handler is called directly because setText does not make a
    // QLineEdit emit editingFinished.
    void lookUp(int location, const QString& text) {
        pane->findChild<QLineEdit*>(location == 1 ? QStringLiteral("location2Text")
                                                  : QStringLiteral("location3Text"))
            ->setText(text);
        pane->handleLocationChange(location + 1);
    }

    ScratchInstall install;
    MemoryLog log;
    qnd::Defaults settings;
    QNDToolManager tools;
    locationLookup lookup;
    ChoosingBrowser browser;
    LookupHost host;
    qnd::test::PaneContextRecorder recorder;
    std::unique_ptr<qnd::prefs::LocationsPane> pane;
};

TEST_F(PrefsLocationLookupTest, AOneCharacterTextAsksNoToolAndStoresOnlyTheSearchText) {
    lookUp(1, QStringLiteral("S"));
    EXPECT_EQ(browser.shown, 0);
    EXPECT_EQ(settings.get(setting::Locationsearch(2)), QStringLiteral("S"));
    EXPECT_EQ(settings.get(setting::Location_URL(2)), QStringLiteral("old-2"));
    ASSERT_EQ(recorder.dialogs.shown.size(), 1);
    EXPECT_EQ(recorder.dialogs.shown[0].title, QStringLiteral("Location Error."));
}

// With choose left empty the browser cancels. The tool does find Sydney, so the sheet is shown
// once, and the old name and address of location 3 must survive it.
TEST_F(PrefsLocationLookupTest, ACancelledBrowserStoresNothingButTheSearchText) {
    lookUp(2, QStringLiteral("Sydney"));
    EXPECT_EQ(browser.shown, 1);
    EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
    EXPECT_EQ(settings.get(setting::Location(3)), QStringLiteral("Old 3"));
    EXPECT_EQ(settings.get(setting::Location_URL(3)), QStringLiteral("old-3"));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("sample")));
}

TEST_F(PrefsLocationLookupTest, NewSourcesAskAndKeepOrDeleteTheOldData) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "keep" : "delete");
        host.calls.clear();
        recorder.dialogs.shown.clear();
        // The first round stored YSSY here. Putting the old address back makes the chosen source a
        // new one again, so the second round is asked the question too.
        settings.set(setting::Location_URL(2), QStringLiteral("old-2"));
        browser.choose = [](LocationBrowserClient& c) {
            c.set_location_from_browser("Sydney", "YSSY", "Places", "", "", "", "", true);
        };
        // The answer true keeps the old data and false deletes it.
        recorder.dialogs.answers = {keep};
        lookUp(1, QStringLiteral("Sydney"));
        ASSERT_EQ(recorder.dialogs.shown.size(), 1);
        EXPECT_EQ(recorder.dialogs.shown[0].title, QStringLiteral("Location Change Check"));
        EXPECT_EQ(settings.get(setting::Location(2)), QStringLiteral("Sydney"));
        EXPECT_EQ(settings.get(setting::Location_URL(2)), QStringLiteral("YSSY"));
        EXPECT_EQ(settings.get(setting::LocationdecoderName(2)), QStringLiteral("Places"));
        // Erasing and creating go together and happen only on delete. The location is set up and
        // the weather fetched again whichever answer was given.
        EXPECT_EQ(host.calls.contains(QStringLiteral("erase 1")), !keep);
        EXPECT_EQ(host.calls.contains(QStringLiteral("create 1")), !keep);
        EXPECT_TRUE(host.calls.contains(QStringLiteral("init 1")));
        EXPECT_TRUE(host.calls.contains(QStringLiteral("sample")));
    }
}

TEST_F(PrefsLocationLookupTest, ForgettingLocationTwoKeepsItsDecoderAndItsData) {
    recorder.dialogs.answers = {false};  // the default button is Cancel
    // Index 2 is the third location in the settings. Its use flag, name and address are cleared,
    // but the decoder's name stays and no data is erased.
    pane->forgetLocation(2);
    EXPECT_FALSE(settings.get(setting::LocationInUse(3)));
    EXPECT_TRUE(settings.get(setting::Location(3)).isEmpty());
    EXPECT_TRUE(settings.get(setting::Location_URL(3)).isEmpty());
    EXPECT_EQ(settings.get(setting::LocationdecoderName(3)), QStringLiteral("Old decoder"));
    EXPECT_FALSE(host.calls.contains(QStringLiteral("erase 2")));

    recorder.dialogs.answers = {false};
    // For index 0 the same answer works the other way round: the data is erased and the settings
    // keep the name.
    pane->forgetLocation(0);
    EXPECT_TRUE(host.calls.contains(QStringLiteral("erase 0")));
    EXPECT_EQ(settings.get(setting::Location(1)), QStringLiteral("Old 1"));
}

}  // namespace
