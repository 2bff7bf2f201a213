// The locations pane offscreen over a scratch settings file and a recording host:
// the locations listed by name beside their search texts, the lookup with its
// not-found, cancelled, same-sources and changed-sources paths and what it says it
// stored, forgetting, the source pages, the position and the progress bars.

#include "ui/prefs/locations/LocationsPane.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QUrlQuery>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "support/FakePrefsDialogs.h"
#include "support/TestSupport.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/locations/FakeLocationsHost.h"

namespace {

namespace key = qnd::setting;
using qnd::prefs::LoadGroup;
using qnd::prefs::LocationLookupRecord;
using qnd::prefs::LocationsPane;

// Gives only a path inside the scratch folder for this name; the settings object opened on it does
// the reading and writing.
QString scratchFile(const char* name) {
    return qnd::test::makeScratchFolder(QString::fromLatin1(name)) + QStringLiteral("/QND2.conf");
}

/// Every location key of the three locations, with its stored text (or "-" when the
/// file holds none), to see which of them an action changed.
QMap<QString, QString> locationKeys(const qnd::Defaults& s) {
    QMap<QString, QString> out;
    for (int n = 1; n <= 3; ++n) {
        for (const auto& k :
             {key::Location(n), key::Locationsearch(n), key::Location_URL(n),
              key::LocationdecoderName(n), key::Location_URL2(n), key::LocationdecoderName2(n),
              key::Location_URL3(n), key::LocationdecoderName3(n)})
            out[k.name()] = s.hasStoredValue(k.name()) ? s.get(k) : QStringLiteral("-");
        // The flag is read as text rather than as a bool, so that the stored spelling, such as
        // "NO", can be compared. A missing key gives "-", which keeps it apart from a key stored
        // with an empty text.
        out[key::LocationInUse(n).name()] = s.hasStoredValue(key::LocationInUse(n).name())
                                                ? s.getAs<QString>(key::LocationInUse(n))
                                                : QStringLiteral("-");
    }
    return out;
}

// Starts each test with three locations in use, each with two filled sources and an empty third
// one, and with the pane already showing them. Tests number the locations 1 to 3 in the setting
// keys, but the pane and the host count them from 0.
class LocationsPaneTest : public ::testing::Test {
protected:
    LocationsPaneTest() : settings(scratchFile("locations")) {
        for (int n = 1; n <= 3; ++n) {
            settings.set(key::Location(n), QStringLiteral("Place %1").arg(n));
            settings.set(key::Locationsearch(n), QStringLiteral("Search %1").arg(n));
            settings.set(key::LocationInUse(n), true);
            settings.set(key::Location_URL(n), QStringLiteral("http://a.example/%1").arg(n));
            settings.set(key::LocationdecoderName(n), QStringLiteral("Decoder A"));
            settings.set(key::Location_URL2(n), QStringLiteral("http://b.example/%1").arg(n));
            settings.set(key::LocationdecoderName2(n), QStringLiteral("Decoder B"));
            // The third source is stored as an empty text instead of being left out, so every
            // location key starts out present and a snapshot shows "-" only if one is removed.
            settings.set(key::Location_URL3(n), QString());
            settings.set(key::LocationdecoderName3(n), QString());
        }
        // The pane member was built before this body ran, when these values were not yet in the
        // settings, so they have to be loaded into its controls now.
        pane.load(LoadGroup::LocationNames);
        pane.load(LoadGroup::LatLong);
        // This save step also sets which source buttons are enabled, from the in-use flags written
        // above.
        pane.save(qnd::prefs::SaveStep::SpeechAndSources);
    }

    template <typename W>
    W* control(const char* name) {
        // Controls are found by object name and type, so renaming a widget in the pane, or
        // changing its class, means changing the names used in these tests too.
        W* w = pane.findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    /// The record the browser answers for location index `i` with its stored sources.
    LocationLookupRecord storedSources(int i) const {
        const int n = i + 1;
        LocationLookupRecord r;
        // The name differs from the stored "Place n" on purpose: it shows that the record was
        // stored, yet a new name alone does not count as a change of sources.
        r.loc_name = QStringLiteral("Chosen place");
        r.loc_url1 = settings.get(key::Location_URL(n));
        r.decoderName1 = settings.get(key::LocationdecoderName(n));
        r.loc_url2 = settings.get(key::Location_URL2(n));
        r.decoderName2 = settings.get(key::LocationdecoderName2(n));
        r.loc_url3 = settings.get(key::Location_URL3(n));
        r.decoderName3 = settings.get(key::LocationdecoderName3(n));
        r.accepted = 1;
        return r;
    }

    // Types the text and clicks, as a user would. The tag runs from 1 to 3 and picks the array
    // entry at tag - 1, so tag 2 uses "location2Text" and reaches the host as index 1. The click
    // runs the whole lookup before it returns, so results can be checked straight away.
    void lookUp(int tag, const QString& text) {
        const char* fields[] = {"locationText", "location2Text", "location3Text"};
        const char* buttons[] = {"lookUp1Button", "lookUp2Button", "lookUp3Button"};
        control<QLineEdit>(fields[tag - 1])->setText(text);
        control<QPushButton>(buttons[tag - 1])->click();
    }

    // The order of these members matters: the pane's initialiser uses the settings, the recorder
    // and the host, so they must be declared before it. Members are destroyed in reverse order, so
    // the pane also goes first.
    qnd::Defaults settings;
    qnd::test::PaneContextRecorder recorder;
    qnd::test::FakeLocationsHost host;
    LocationsPane pane{recorder.context(settings), host};
};

TEST_F(LocationsPaneTest, TooShortOrUnknownTextStoresOnlyTheSearchText) {
    struct Case {
        const char* text;
        bool toolsFindIt;  // the lookup answers a record (not asked for short texts)
        bool asked;
    };
    // One letter or none is turned down before the host is asked, while "Atlantis" is long enough
    // to be looked up but gets no record. All three end in the same message.
    const Case cases[] = {{"Q", true, false}, {"", true, false}, {"Atlantis", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        recorder.logged.clear();
        recorder.dialogs.shown.clear();
        host.calls.clear();
        host.answer.reset();
        // The host is given a good record even for the short texts, so a failure there can only
        // come from the length check and not from an empty answer.
        if (c.toolsFindIt) host.answer = storedSources(1);
        QMap<QString, QString> before = locationKeys(settings);

        lookUp(2, QString::fromLatin1(c.text));

        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(recorder.logged,
                  QStringList{QStringLiteral("Couldn't find Location Code for %1.").arg(text)});
        ASSERT_EQ(recorder.dialogs.shown.size(), 1);
        EXPECT_EQ(recorder.dialogs.shown[0].title, QStringLiteral("Location Error."));
        EXPECT_EQ(recorder.dialogs.shown[0].text,
                  QStringLiteral("Couldn't find location code for '%1'. Being a little less "
                                 "specific sometimes helps.")
                      .arg(text));
        EXPECT_EQ(host.called("get_location"), c.asked);
        // Only the search text of location 2 may differ. The snapshot taken before is changed in
        // that one entry and then compared whole, which also shows that the other two locations
        // were left alone.
        before[key::Locationsearch(2).name()] = text;
        EXPECT_EQ(locationKeys(settings), before);
        // The timer has to be stopped on the failing paths as well, including the one where the
        // host was never asked.
        EXPECT_TRUE(host.called("stopLocationLookupTimer"));
        EXPECT_FALSE(host.called("update_weather"));
        EXPECT_EQ(control<QLineEdit>("location2Text")->text(), text);
    }
}

TEST_F(LocationsPaneTest, CancelledBrowserRestoresTheFieldsWithoutAMessage) {
    host.answer = storedSources(2);
    // A changed address would bring up the question about old data if the record were taken, so
    // the empty dialog list below shows that `accepted` is looked at first.
    host.answer->loc_url1 = QStringLiteral("http://elsewhere.example/");
    host.answer->accepted = 0;
    // This text sits in another location's field and was never looked up. After the cancel the
    // fields are filled from the settings again, so it gives way to the stored "Search 2".
    control<QLineEdit>("location2Text")->setText(QStringLiteral("typed, not looked up"));
    QMap<QString, QString> before = locationKeys(settings);

    lookUp(3, QStringLiteral("Perth"));

    EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
    EXPECT_TRUE(recorder.logged.isEmpty());
    // The search text is stored before the browser answers, so it stays even when the user
    // cancels; the name, the sources and the in-use flag do not change.
    before[key::Locationsearch(3).name()] = QStringLiteral("Perth");
    EXPECT_EQ(locationKeys(settings), before);
    EXPECT_EQ(control<QLineEdit>("location2Text")->text(), QStringLiteral("Search 2"));
    EXPECT_EQ(control<QLineEdit>("location3Text")->text(), QStringLiteral("Perth"));
    EXPECT_EQ(host.places, QStringList{QStringLiteral("Perth")});
    EXPECT_EQ(host.calls.filter(QStringLiteral("get_location")), QStringList{"get_location 2"});
    EXPECT_FALSE(host.called("initLocation"));
    EXPECT_FALSE(host.called("update_weather"));
}

TEST_F(LocationsPaneTest, SameSourcesAreStoredAgainWithoutAsking) {
    // The record carries the very sources stored for location 2, so the pane has nothing to ask
    // and the host is not told to erase or create anything.
    host.answer = storedSources(1);
    lookUp(2, QStringLiteral("Cupertino"));

    EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
    EXPECT_EQ(settings.get(key::Location(2)), QStringLiteral("Chosen place"));
    EXPECT_EQ(settings.get(key::Locationsearch(2)), QStringLiteral("Cupertino"));
    // The index counts from 0 and still names the location after the lookup has ended.
    EXPECT_EQ(pane.lookingUpLocation(), 1);
    // The full sequence is compared, so order counts: the location and its statistics are set up
    // again before the journal and the key are refreshed, and the weather update comes last, once
    // the timer has stopped.
    const QStringList expected{"startLocationLookupTimer",
                               "get_location 1",
                               "initLocation 1",
                               "initStatsManager 1",
                               "changeJournalLocation",
                               "forceKeyRedraw",
                               "stopLocationLookupTimer",
                               "setImmediateDecoderUpdate",
                               "update_weather"};
    EXPECT_EQ(host.calls, expected);
}

TEST_F(LocationsPaneTest, ChangedSourcesAskAndDeleteOrKeepTheOldData) {
    using Field = QString LocationLookupRecord::*;
    // Each of the six source fields is changed on its own, to show that a difference in any one of
    // them is enough to bring up the question. Pointers to members let a single loop cover them.
    const Field fields[] = {&LocationLookupRecord::loc_url1, &LocationLookupRecord::decoderName1,
                            &LocationLookupRecord::loc_url2, &LocationLookupRecord::decoderName2,
                            &LocationLookupRecord::loc_url3, &LocationLookupRecord::decoderName3};
    for (bool keep : {true, false}) {
        for (std::size_t f = 0; f < std::size(fields); ++f) {
            SCOPED_TRACE(
                QStringLiteral("field %1, %2").arg(f).arg(keep ? "keep" : "delete").toStdString());
            recorder.dialogs.shown.clear();
            host.calls.clear();
            LocationLookupRecord record = storedSources(1);
            // Every round stores its record, so the next one needs a text not used before.
            // Building it from the field number and the keep flag makes it differ from what the
            // keep pass left behind; otherwise the delete pass would find the same source and not
            // ask.
            record.*fields[f] = QStringLiteral("changed %1 %2").arg(f).arg(keep);
            host.answer = record;
            // An answer of true stands for the first button, "Keep Old Data", and false for the
            // second, "Delete Old Data".
            recorder.dialogs.answers = {keep};
            EXPECT_TRUE(pane.checkLocationChanged(1, record));

            lookUp(2, QStringLiteral("Somewhere"));

            ASSERT_EQ(recorder.dialogs.shown.size(), 1);
            const auto& q = recorder.dialogs.shown[0];
            EXPECT_EQ(q.title, QStringLiteral("Location Change Check"));
            EXPECT_EQ(q.buttons, (QStringList{"Keep Old Data", "Delete Old Data"}));
            EXPECT_FALSE(q.text.isEmpty());
            EXPECT_EQ(settings.get(key::Location(2)), QStringLiteral("Chosen place"));
            // The same record counted as changed before the lookup; once stored it no longer does,
            // whichever button was chosen.
            EXPECT_EQ(pane.checkLocationChanged(1, record), false) << "the record is stored";

            QStringList expected{"startLocationLookupTimer", "get_location 1"};
            // Deleting adds an erase and then a create before the location is initialised. With
            // the old data kept, the sequence is the same as for unchanged sources.
            if (!keep) expected << "eraseLocation 1";
            if (!keep) expected << "createLocation 1";
            expected << "initLocation 1"
                     << "initStatsManager 1"
                     << "changeJournalLocation"
                     << "forceKeyRedraw"
                     << "stopLocationLookupTimer"
                     << "setImmediateDecoderUpdate"
                     << "update_weather";
            EXPECT_EQ(host.calls, expected);
        }
    }
}

TEST_F(LocationsPaneTest, EachLocationIsListedByItsNameBesideItsSearchText) {
    // As a new install has them: the places read from the internet are searched for
    // by their airports' codes, and named as every other window names them.
    settings.set(key::Location(2), QStringLiteral("Cupertino, California"));
    settings.set(key::Locationsearch(2), QStringLiteral("KSJC"));
    settings.set(key::Location(3), QStringLiteral("Sydney, New South Wales"));
    settings.set(key::Locationsearch(3), QStringLiteral("YSSY"));
    // The settings were changed behind the pane's back, so the labels and fields show the new
    // texts only after this load.
    pane.load(LoadGroup::LocationNames);
    const struct {
        const char* label;
        const char* field;
        const char* name;
        const char* search;
    } rows[] = {
        {"location1Name", "locationText", "Place 1", "Search 1"},
        {"location2Name", "location2Text", "Cupertino, California", "KSJC"},
        {"location3Name", "location3Text", "Sydney, New South Wales", "YSSY"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.label);
        EXPECT_EQ(control<QLabel>(row.label)->text(), QString::fromUtf8(row.name));
        EXPECT_EQ(control<QLineEdit>(row.field)->text(), QString::fromUtf8(row.search));
    }

    // Forgotten, a location has no name left to list.
    recorder.dialogs.answers = {false};
    // The index counts from 0, so 2 is the third location, and the answer of false above presses
    // the second button, OK.
    pane.forgetLocation(2);
    EXPECT_TRUE(control<QLabel>("location3Name")->text().isEmpty());
}

TEST_F(LocationsPaneTest, LookupStoresEveryKeyOfTheRecord) {
    // Location 3 starts out of use, so the lookup has to switch it on as well as fill in its keys.
    settings.set(key::LocationInUse(3), false);
    LocationLookupRecord r;
    // All seven texts differ from one another, so two keys swapped while storing would make a
    // comparison below fail.
    r.loc_name = QStringLiteral("Perth, Western Australia");
    r.loc_url1 = QStringLiteral("YPPH");
    r.decoderName1 = QStringLiteral("METAR decoder");
    r.loc_url2 = QStringLiteral("u2");
    r.decoderName2 = QStringLiteral("d2");
    r.loc_url3 = QStringLiteral("u3");
    r.decoderName3 = QStringLiteral("d3");
    r.accepted = 1;
    host.answer = r;
    // Writing the flag does not touch the buttons by itself; the pane has to be asked to read it
    // again. After the lookup below, the button is enabled without such a call from here.
    pane.checkSourcesEnabledState();
    EXPECT_FALSE(control<QPushButton>("source3Button")->isEnabled());

    lookUp(3, QStringLiteral("Perth"));

    EXPECT_TRUE(settings.get(key::LocationInUse(3)));
    EXPECT_EQ(settings.get(key::Location(3)), r.loc_name);
    EXPECT_EQ(settings.get(key::Location_URL(3)), r.loc_url1);
    EXPECT_EQ(settings.get(key::LocationdecoderName(3)), r.decoderName1);
    EXPECT_EQ(settings.get(key::Location_URL2(3)), r.loc_url2);
    EXPECT_EQ(settings.get(key::LocationdecoderName2(3)), r.decoderName2);
    EXPECT_EQ(settings.get(key::Location_URL3(3)), r.loc_url3);
    EXPECT_EQ(settings.get(key::LocationdecoderName3(3)), r.decoderName3);
    EXPECT_TRUE(control<QPushButton>("source3Button")->isEnabled());
    // The pane lists the place found, and says it took it.
    EXPECT_EQ(control<QLabel>("location3Name")->text(), r.loc_name);
    EXPECT_EQ(control<QLabel>("locationStored")->text(),
              QStringLiteral("Location 3 is now 'Perth, Western Australia'."));
}

TEST_F(LocationsPaneTest, TheStationsOwnPlaceIsNamedNotLookedUp) {
    settings.set(key::LocationInUse(1), false);
    // Typing in this box would normally store the position at once. With its signals blocked only
    // the displayed number changes, so a stored latitude further down must come from the lookup
    // button.
    control<QSpinBox>("latDegrees")->blockSignals(true);
    control<QSpinBox>("latDegrees")->setValue(12);
    control<QSpinBox>("latDegrees")->blockSignals(false);

    lookUp(1, QStringLiteral("Hilltop"));

    EXPECT_TRUE(settings.get(key::LocationInUse(1)));
    // For the first location the typed text serves as both name and search text, because no record
    // comes back to supply a name.
    EXPECT_EQ(settings.get(key::Location(1)), QStringLiteral("Hilltop"));
    EXPECT_EQ(settings.get(key::Locationsearch(1)), QStringLiteral("Hilltop"));
    // Positions are kept in hundredths of a minute: 60 minutes times 100 makes 6000 to a degree,
    // so 12 degrees are stored as 72000.
    EXPECT_EQ(settings.get(key::locLatitude), 12 * 6000);
    EXPECT_FALSE(host.called("get_location"));
    // Naming the station's own place recalculates the sun times and redraws the key, but starts no
    // weather update and does not initialise the location again.
    EXPECT_EQ(host.calls,
              (QStringList{"startLocationLookupTimer", "calcSunSetRiseTimes", "forceKeyRedraw",
                           "stopLocationLookupTimer", "updateStats"}));
    EXPECT_TRUE(control<QPushButton>("source1Button")->isEnabled());
    // Set says what it stored.
    EXPECT_EQ(control<QLabel>("location1Name")->text(), QStringLiteral("Hilltop"));
    EXPECT_EQ(control<QLabel>("locationStored")->text(),
              QStringLiteral("Location 1 is now named 'Hilltop'; its position is stored."));
    // Its bar shows the step done, not a lookup still under way.
    const QProgressBar* bar = control<QProgressBar>("lookUp1Indicator");
    // The value is compared with the bar's own maximum, so the check does not depend on the number
    // of decoders.
    EXPECT_EQ(bar->value(), bar->maximum());

    // A text too short to set anything takes the message back.
    lookUp(1, QStringLiteral("H"));
    EXPECT_TRUE(control<QLabel>("locationStored")->text().isEmpty());
}

TEST_F(LocationsPaneTest, ProgressBarsMoveOnAHundredStepsAUnitScale) {
    host.decoders = 4;  // bars run 0..5 units
    host.answer = storedSources(2);
    // A cancelled answer is enough here, as only the bar's movement during the lookup matters.
    host.answer->accepted = 0;
    QList<int> seen;
    QProgressBar* bar = control<QProgressBar>("lookUp3Indicator");
    // The hook runs inside lookUp() on the same call stack, so capturing local variables by
    // reference works and `seen` is complete when lookUp() returns.
    host.duringLookup = [&] {
        // Four decoders plus one unit give a maximum of 5.00, shown as 500, and the bar has
        // already moved to 0.20, shown as 20.
        seen << bar->maximum() << bar->value();
        pane.timedIncrementLocationLookupIndicator();  // +0.02
        seen << bar->value();
        pane.incrementLocationLookupIndicator();  // +1.0
        seen << bar->value();
        for (int i = 0; i < 3; ++i) pane.incrementLocationLookupIndicator();
        seen << bar->value();  // 4.22
        // From 4.22, 34 timed steps of 0.02 add 0.68 and reach 4.90. The next one passes the limit
        // and drops the bar to 3.00, so a slow lookup keeps moving without ever looking finished.
        for (int i = 0; i < 34; ++i) pane.timedIncrementLocationLookupIndicator();
        seen << bar->value();  // 4.90: not past 4.9 yet
        pane.timedIncrementLocationLookupIndicator();
        seen << bar->value();  // past 4.9: back to n - 1
        // Two whole steps from 3.00 make exactly 5.00, the top of the scale.
        pane.incrementLocationLookupIndicator();
        pane.incrementLocationLookupIndicator();
        seen << bar->value();  // 5.0 at most
        pane.finishLocationLookupIndicator();
        seen << bar->value();
        // Only the bar of the location being looked up moves; its neighbour stays at 0.
        seen << control<QProgressBar>("lookUp2Indicator")->value();
    };
    lookUp(3, QStringLiteral("Perth"));
    EXPECT_EQ(seen, (QList<int>{500, 20, 22, 122, 422, 490, 300, 500, 500, 0}));
}

TEST_F(LocationsPaneTest, ForgettingALocation) {
    struct Case {
        int tag;
        bool confirm;
    };
    // The order matters: a confirmed forget empties the name of location 3 for the rest of the
    // loop, so both cases expecting 'Place 3' in the question come first, starting with the
    // cancelled one.
    for (const Case c : {Case{2, false}, Case{2, true}, Case{0, true}, Case{0, false}}) {
        SCOPED_TRACE(QStringLiteral("tag %1 %2").arg(c.tag).arg(c.confirm).toStdString());
        host.calls.clear();
        recorder.dialogs.shown.clear();
        recorder.dialogs.answers = {!c.confirm};  // the default button is Cancel
        // An earlier round may have taken location 3 out of use, and a location out of use is not
        // asked about, so the flag is set again each time.
        settings.set(key::LocationInUse(3), true);
        pane.load(LoadGroup::LocationNames);
        pane.checkSourcesEnabledState();
        const QMap<QString, QString> before = locationKeys(settings);

        pane.forgetLocation(c.tag);

        ASSERT_EQ(recorder.dialogs.shown.size(), 1);
        const auto& q = recorder.dialogs.shown[0];
        EXPECT_EQ(q.buttons, (QStringList{"Cancel", "OK"}));
        // Index 0 is the station itself: it is offered a deletion of its data, while the other
        // locations are forgotten.
        if (c.tag == 0) {
            EXPECT_EQ(q.title, QStringLiteral("Delete Station Data"));
            EXPECT_EQ(
                q.text,
                QStringLiteral("Are you sure you want to delete all station data for 'Place 1'?"));
        } else {
            EXPECT_EQ(q.title, QStringLiteral("Forget Location"));
            EXPECT_EQ(q.text, QStringLiteral("Are you sure you want to forget 'Place 3'?"));
        }
        // Cancelling must leave both the host and the settings untouched.
        if (!c.confirm) {
            EXPECT_TRUE(host.calls.isEmpty());
            EXPECT_EQ(locationKeys(settings), before);
            continue;
        }
        if (c.tag == 0) {
            // Deleting station data keeps all settings, so location 1 retains its name and
            // sources. Only the host's data is erased, created anew and initialised.
            EXPECT_EQ(locationKeys(settings), before);
            EXPECT_EQ(host.calls, (QStringList{"eraseLocation 0", "createLocation 0",
                                               "initLocation 0", "force_redraw 1",
                                               "setImmediateDecoderUpdate", "update_weather"}));
        } else {
            // Forgetting empties the name, the search text and the three addresses, and stores the
            // flag as "NO". The keys stay in the file with empty texts, and the decoder names are
            // kept as they were.
            QMap<QString, QString> after = before;
            for (const auto& k : {key::Location(3), key::Locationsearch(3), key::Location_URL(3),
                                  key::Location_URL2(3), key::Location_URL3(3)})
                after[k.name()] = QString();
            after[key::LocationInUse(3).name()] = QStringLiteral("NO");
            EXPECT_EQ(locationKeys(settings), after);
            // A single redraw is all the host hears: forgetting does not ask it to erase the
            // location's data.
            EXPECT_EQ(host.calls, QStringList{"force_redraw 1"});
            EXPECT_TRUE(control<QLineEdit>("location3Text")->text().isEmpty());
            EXPECT_FALSE(control<QPushButton>("source3Button")->isEnabled());
        }
    }
}

TEST_F(LocationsPaneTest, ALocationNotInUseIsNotForgottenAgain) {
    settings.set(key::LocationInUse(2), false);
    // Index 1 is location 2, switched off just above. The pane returns before it asks anything, so
    // no dialog appears either.
    pane.forgetLocation(1);
    EXPECT_TRUE(recorder.dialogs.shown.isEmpty());
    EXPECT_TRUE(host.calls.isEmpty());
}

TEST_F(LocationsPaneTest, SourceButtonOpensTheFirstAddressThereIs) {
    struct Case {
        int tag;
        const char* url;
        const char* url2;
        const char* url3;
        const char* opened;
    };
    // The addresses are tried in order and the first one that is not empty is opened. With all
    // three empty, an empty address is still handed over, so one entry is expected in every case.
    const Case cases[] = {
        {0, "http://one/", "http://two/", "http://three/", "http://one/"},
        {1, "", "http://two/", "http://three/", "http://two/"},
        {2, "", "", "http://three/", "http://three/"},
        {2, "", "", "", ""},
        {7, "http://one/", "", "", "http://one/"},  // any other tag counts as location 2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        recorder.opened.clear();
        // Mirrors the pane's own mapping from tag to key number: 0 gives 1, 1 gives 2, and
        // anything else gives 3, so tag 7 reads the keys of location 3.
        const int n = (c.tag == 0 || c.tag == 1) ? c.tag + 1 : 3;
        settings.set(key::Location_URL(n), QString::fromLatin1(c.url));
        settings.set(key::Location_URL2(n), QString::fromLatin1(c.url2));
        settings.set(key::Location_URL3(n), QString::fromLatin1(c.url3));
        pane.handleSourceButton(c.tag);
        EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QString::fromLatin1(c.opened))});
    }
    recorder.opened.clear();
    settings.set(key::Location_URL(2), QString());
    control<QPushButton>("source2Button")->click();
    EXPECT_EQ(recorder.opened, QList<QUrl>{QUrl(QStringLiteral("http://two/"))});
}

TEST_F(LocationsPaneTest, SourceButtonsFollowTheLocationsInUseOnTheSavePass) {
    // Each bit stands for one location, so the eight masks cover every combination. Mask 5, for
    // example, is binary 101: locations 1 and 3 are in use and only their buttons are enabled.
    for (int mask = 0; mask < 8; ++mask) {
        for (int n = 1; n <= 3; ++n) settings.set(key::LocationInUse(n), (mask >> (n - 1)) & 1);
        pane.save(qnd::prefs::SaveStep::SpeechAndSources);
        EXPECT_EQ(control<QPushButton>("source1Button")->isEnabled(), bool(mask & 1));
        EXPECT_EQ(control<QPushButton>("source2Button")->isEnabled(), bool(mask & 2));
        EXPECT_EQ(control<QPushButton>("source3Button")->isEnabled(), bool(mask & 4));
    }
}

TEST_F(LocationsPaneTest, PositionTypedIsStoredAndTheMapShowsIt) {
    control<QSpinBox>("latDegrees")->setValue(51);
    control<QSpinBox>("latMinutes")->setValue(30);
    control<QSpinBox>("latMinutesH")->setValue(50);
    QComboBox* ns = control<QComboBox>("latNorthSouth");
    ns->setCurrentIndex(1);
    // Qt emits activated() only when the user picks an entry, not on setCurrentIndex(), so the
    // signal is sent by hand to make the pane store the choice.
    Q_EMIT ns->activated(1);
    control<QSpinBox>("longMinutes")->setValue(7);
    control<QSpinBox>("longMinutesH")->setValue(25);
    QComboBox* ew = control<QComboBox>("longEastWest");
    ew->setCurrentIndex(1);
    Q_EMIT ew->activated(1);
    control<QDoubleSpinBox>("elevation")->setValue(123.5);

    // 51 degrees, 30 minutes and 50 hundredths make 306000 + 3000 + 50 = 309050; index 1, south,
    // turns the sign. The longitude is 7 * 100 + 25 = 725, negative for west.
    EXPECT_EQ(settings.get(key::locLatitude), -(51 * 6000 + 3050));
    EXPECT_EQ(settings.get(key::locLongitude), -725);
    EXPECT_FLOAT_EQ(settings.get(key::locElevation), 123.5f);
    EXPECT_TRUE(settings.get(key::locationSet));
    EXPECT_TRUE(host.called("calcSunSetRiseTimes"));

    // The host is changed after the pane was built, so the button has to read the setting when it
    // is clicked.
    settings.set(key::mapHost, QStringLiteral("https://maps.example.net"));
    control<QPushButton>("showLocation")->click();
    ASSERT_EQ(recorder.opened.size(), 1);
    EXPECT_EQ(recorder.opened[0].host(), QStringLiteral("maps.example.net"));
    // The map link takes decimal degrees: 309050 / 6000 = 51.5083333 and 725 / 6000 = 0.1208333,
    // with seven decimals, latitude first, and a minus for south and west.
    EXPECT_EQ(QUrlQuery(recorder.opened[0]).queryItemValue(QStringLiteral("ll")),
              QStringLiteral("-51.5083333,-0.1208333"));
}

TEST_F(LocationsPaneTest, StoredPositionIsShownWithoutBeingWrittenBack) {
    // Dropping the fraction gives 309050, shown as 51 degrees, 30 minutes and 50 hundredths.
    // Rounding would give 309051 and show 51 in the last box.
    settings.setAs<QString>(key::locLatitude, QStringLiteral("-309050.7"));  // cut, not rounded
    settings.set(key::locLongitude, 725);
    settings.set(key::locElevation, 42.25f);
    // The fixture has already loaded the pane once, so earlier calls are removed to leave only
    // what the next load causes.
    host.calls.clear();

    pane.load(LoadGroup::LatLong);

    EXPECT_EQ(control<QSpinBox>("latDegrees")->value(), 51);
    EXPECT_EQ(control<QSpinBox>("latMinutes")->value(), 30);
    EXPECT_EQ(control<QSpinBox>("latMinutesH")->value(), 50);
    EXPECT_EQ(control<QComboBox>("latNorthSouth")->currentIndex(), 1);
    EXPECT_EQ(control<QSpinBox>("longDegrees")->value(), 0);
    EXPECT_EQ(control<QSpinBox>("longMinutes")->value(), 7);
    EXPECT_EQ(control<QSpinBox>("longMinutesH")->value(), 25);
    EXPECT_EQ(control<QComboBox>("longEastWest")->currentIndex(), 0);
    EXPECT_DOUBLE_EQ(control<QDoubleSpinBox>("elevation")->value(), 42.25);
    // Filling the controls must not look like typing: the host hears nothing, and the flag that
    // marks a position as set is not written to the file.
    EXPECT_TRUE(host.calls.isEmpty());
    EXPECT_FALSE(settings.hasStoredValue(key::locationSet.name()));
}

TEST(LocationsPaneBindings, RoundTripKeepsEveryKeysText) {
    const QString source = scratchFile("locations-rt-source");
    const QString target = scratchFile("locations-rt-target");
    {
        // The block ends the writer's life once the file has been written, so the objects below
        // read what is on disk.
        qnd::Defaults s(source);
        // The search texts hold a letter outside ASCII, which would show a loss of encoding on the
        // way through the file and the controls.
        for (int n = 1; n <= 3; ++n)
            s.set(key::Locationsearch(n), QStringLiteral("Search ü %1").arg(n));
        s.set(key::locElevation, 321.75f);
        ASSERT_TRUE(s.synchronize());
    }
    qnd::Defaults in(source);
    qnd::Defaults out(target);
    qnd::test::PaneContextRecorder recorder;
    qnd::test::FakeLocationsHost host;
    LocationsPane pane(recorder.context(in), host);
    // Load groups are numbered from 1, and all of them are run so that every bound control is
    // filled before it is saved.
    for (int g = 1; g <= qnd::prefs::kLoadGroups; ++g) pane.load(static_cast<LoadGroup>(g));
    const qnd::prefs::BindingTable table = LocationsPane::bindings();
    // The controls were loaded from one file and are saved to another, so a value can reach the
    // target only by passing through the pane.
    ASSERT_TRUE(qnd::prefs::saveControls(pane, table, out));
    ASSERT_TRUE(out.synchronize());

    const qnd::Defaults a(source);
    const qnd::Defaults b(target);
    for (const auto& row : table) {
        SCOPED_TRACE(row.keyName().toStdString());
        // Without this check, a key missing from both files would compare as two empty texts and
        // pass. A new row in the table therefore needs a value in the source file above.
        ASSERT_TRUE(a.hasStoredValue(row.keyName()));
        EXPECT_EQ(b.objectForKey(row.keyName()).toString(),
                  a.objectForKey(row.keyName()).toString());
    }
}

}  // namespace
