// The location browser and the lookup around it: presetting the ticks from a
// location's stored sources, moving a tick, what OK and Cancel hand back, the sheet
// driven headless, and the lookup's answer when no tool knows the place or the
// sheet closes without a choice.

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <optional>

#include "core/decoder_fixture.h"
#include "core/tools/LocationBrowserModel.h"
#include "core/tools/QNDToolManager.h"
#include "core/tools/locationLookup.h"
#include "core/windows/MyLocationBrowserController.h"
#include "platform/Defaults.h"
#include "support/TestSupport.h"

using namespace decoder_test;

namespace {

// Checks the browser's model by itself, then the sheet that shows it, then the lookup that asks
// the tools for places and opens a browser on them. The model keeps a row for each of three
// sources; stored settings preset them, clicks move them, and OK turns them into a choice. The
// sheet hands its answer to a client, which the sheet tests replace by a recorder. The lookup is
// such a client itself: the browser calls it back while it is being shown, and the record it
// returns carries that answer.
DecoderPlace place(const char* city, const char* code, const char* decoder) {
    return DecoderPlace{QStringLiteral("Svc"), 0, QString::fromUtf8(city), QString::fromUtf8(code),
                        QString::fromUtf8(decoder)};
}

// The tests name these places by row, so the order matters. The code YSSY stands in rows 0, 2 and
// 4, with the same tool in 0 and 4 and another in 2, so a code alone does not tell the rows apart.
const QList<DecoderPlace> kPlaces = {
    place("Sydney", "YSSY", "METAR decoder"), place("Sydney Bankstown", "YSBK", "METAR decoder"),
    place("Sydney (web)", "YSSY", "Web decoder"), place("Richmond", "YSRI", "METAR decoder"),
    place("Sydney again", "YSSY", "METAR decoder")};

/// Settings of their own, in a scratch file.
struct ScratchDefaults {
    ScratchDefaults()
        : defaults(qnd::test::makeScratchFolder(QStringLiteral("defaults")) +
                   QStringLiteral("/QND2.conf")) {}
    // Takes code and tool name in turn for the first, second and third source. The number counts
    // from 1, one more than the index given to the model, and the first source's keys carry no
    // number at the end: 2 writes Location2_URL, Location2decoderName, then Location2_URL2 and so
    // on.
    void sources(int n, std::array<const char*, 6> v) {
        const QString i = QString::number(n);
        defaults.setString(QStringLiteral("Location%1_URL").arg(i), QString::fromUtf8(v[0]));
        defaults.setString(QStringLiteral("Location%1decoderName").arg(i), QString::fromUtf8(v[1]));
        defaults.setString(QStringLiteral("Location%1_URL2").arg(i), QString::fromUtf8(v[2]));
        defaults.setString(QStringLiteral("Location%1decoderName2").arg(i),
                           QString::fromUtf8(v[3]));
        defaults.setString(QStringLiteral("Location%1_URL3").arg(i), QString::fromUtf8(v[4]));
        defaults.setString(QStringLiteral("Location%1decoderName3").arg(i),
                           QString::fromUtf8(v[5]));
    }
    qnd::Defaults defaults;
};

struct PresetCase {
    std::string name;
    // Counts from 0, so 1 reads the keys of Location2.
    int whichLocation;
    // The row expected for each source in turn, or -1 where none is ticked.
    std::array<int, 3> slots;
};

class PresetTest : public ::testing::TestWithParam<PresetCase> {};

TEST_P(PresetTest, TicksTheRowsThatMatchTheStoredSources) {
    ScratchDefaults s;
    // Location 2 (index 1): first source YSSY by METAR (rows 0 and 4; the later wins),
    // second YSRI, third one no row has (YSBK with another tool).
    s.sources(2, {"YSSY", "METAR decoder", "YSRI", "METAR decoder", "YSBK", "Web decoder"});
    // Location 3 (index 2): the web row is the first source.
    s.sources(3, {"YSSY", "Web decoder", "", "", "", ""});
    LocationBrowserModel model;
    model.setLocations(kPlaces);
    model.locationBrowserAction(2, 1);  // a tick left from before is reset

    model.setupCheckboxes(GetParam().whichLocation, s.defaults);
    // Sources count from 1 and the array from 0, hence the shift by one.
    for (int source = 1; source <= 3; ++source) {
        EXPECT_EQ(model.slotRow(source), GetParam().slots[static_cast<std::size_t>(source - 1)])
            << "source " << source;
    }
}

// In the last two cases nothing is stored for the location. The only tick that could show is the
// one set on row 1 before the preset, and it must be gone.
INSTANTIATE_TEST_SUITE_P(Cases, PresetTest,
                         ::testing::Values(PresetCase{"LaterRowReplacesEarlier", 1, {4, 3, -1}},
                                           PresetCase{"ToolNameMustMatchToo", 2, {2, -1, -1}},
                                           PresetCase{"NoStoredSources", 0, {-1, -1, -1}},
                                           PresetCase{"NotALocation", 3, {-1, -1, -1}}),
                         clocklog_test::CaseName());

TEST(LocationBrowserModelTest, ARowIsTheSourceAtMostOnce) {
    LocationBrowserModel model;
    model.setLocations(kPlaces);
    // The column comes first, then the row. Columns 2, 3 and 4 hold the ticks of sources 1, 2 and
    // 3, so the source is the column less one.
    model.locationBrowserAction(2, 4);
    EXPECT_EQ(model.slotRow(1), 4);
    model.locationBrowserAction(3, 4);  // the tick moves to the second source
    EXPECT_EQ(model.slotRow(1), -1);
    EXPECT_EQ(model.slotRow(2), 4);
    model.locationBrowserAction(0, 1);  // the text columns hold no tick
    model.locationBrowserAction(1, 1);
    model.locationBrowserAction(4, 99);  // nor do rows past the places
    EXPECT_EQ(model.slotRow(3), -1);
    // The tick columns answer with a bool and the text columns with the place's name or its tool.
    // Row 5 is one past the five places and gives an invalid value, not an empty text.
    EXPECT_EQ(model.objectValue(3, 4), QVariant(true));
    EXPECT_EQ(model.objectValue(2, 4), QVariant(false));
    EXPECT_EQ(model.objectValue(0, 4), QVariant(QStringLiteral("Sydney again")));
    EXPECT_EQ(model.objectValue(1, 2), QVariant(QStringLiteral("Web decoder")));
    EXPECT_FALSE(model.objectValue(0, 5).isValid());
}

struct ChoiceCase {
    std::string name;
    std::vector<std::pair<int, int>> clicks;  ///< column, row
    // Empty when no row is ticked, which is different from a choice with empty texts.
    std::optional<LocationBrowserChoice> choice;
};

class ChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(ChoiceTest, OkTakesTheTickedRows) {
    LocationBrowserModel model;
    model.setLocations(kPlaces);
    // The clicks go in the order listed, which is not always the order of the sources.
    for (auto [column, row] : GetParam().clicks) model.locationBrowserAction(column, row);
    const std::optional<LocationBrowserChoice> got = model.chosenSources();
    // Stops on a mismatch, so after the next line both sides hold a value and may be dereferenced.
    ASSERT_EQ(got.has_value(), GetParam().choice.has_value());
    if (!got) return;
    const LocationBrowserChoice& want = *GetParam().choice;
    EXPECT_EQ(got->name, want.name);
    EXPECT_EQ(got->url1, want.url1);
    EXPECT_EQ(got->decoderName1, want.decoderName1);
    EXPECT_EQ(got->url2, want.url2);
    EXPECT_EQ(got->decoderName2, want.decoderName2);
    EXPECT_EQ(got->url3, want.url3);
    EXPECT_EQ(got->decoderName3, want.decoderName3);
}

// The name comes from the lowest source that is ticked, not from the first click. With row 3
// ticked as the third source and then row 0 as the second, the name is Sydney and not Richmond.
// Sources without a tick give empty texts for both code and tool.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoiceTest,
    ::testing::Values(
        ChoiceCase{"NothingTicked", {}, std::nullopt},
        ChoiceCase{"OnlyTheThird",
                   {{4, 3}},
                   LocationBrowserChoice{"Richmond", "", "", "", "", "YSRI", "METAR decoder"}},
        ChoiceCase{"AllThree",
                   {{4, 3}, {3, 2}, {2, 1}},
                   LocationBrowserChoice{"Sydney Bankstown", "YSBK", "METAR decoder", "YSSY",
                                         "Web decoder", "YSRI", "METAR decoder"}},
        ChoiceCase{"SecondGivesTheNameWithoutAFirst",
                   {{4, 3}, {3, 0}},
                   LocationBrowserChoice{"Sydney", "", "", "YSSY", "METAR decoder", "YSRI",
                                         "METAR decoder"}}),
    clocklog_test::CaseName());

// ---- The sheet ----

class RecordingClient : public LocationBrowserClient {
public:
    // One call from the sheet: the name, then code and tool for each source, in the order of the
    // parameters, and whether the user accepted.
    struct Call {
        QStringList texts;
        bool yes;
    };
    std::vector<Call> calls;
    void set_location_from_browser(const QString& name, const QString& url1,
                                   const QString& decoderName1, const QString& url2,
                                   const QString& decoderName2, const QString& url3,
                                   const QString& decoderName3, bool yes) override {
        calls.push_back({{name, url1, decoderName1, url2, decoderName2, url3, decoderName3}, yes});
    }
};

/// Shows the sheet and, once it is up, runs `act` on it.
void showAndAct(MyLocationBrowserController& sheet, int whichLocation,
                const std::function<void()>& act) {
    // Showing the sheet does not return until it closes, so the action is queued first and runs
    // from the sheet's own event loop, when the places are already in the table. The action has to
    // close the sheet, or the call never comes back. Capturing by reference is enough, because the
    // function is still running then.
    QTimer::singleShot(0, &sheet, [&] { act(); });
    sheet.showLocations(kPlaces, whichLocation);
}

void clickCell(MyLocationBrowserController& sheet, int row, int column) {
    QTableView* table = sheet.myLocationBrowserOutlet();
    // Sends the table's signal directly, so no mouse event or laid-out cell is needed. Row comes
    // before column here, the reverse of the model's own methods.
    Q_EMIT table->clicked(table->model()->index(row, column));
}

TEST(LocationBrowserSheetTest, OkHandsTheTicksToTheClient) {
    ScratchDefaults s;
    s.sources(1, {"YSRI", "METAR decoder", "", "", "", ""});
    RecordingClient client;
    MyLocationBrowserController sheet(&client, nullptr, &s.defaults);
    bool presetShown = false;
    showAndAct(sheet, 0, [&] {
        // Row 3 in column 2 is Richmond as the first source, the one stored above. It has to be
        // read while the sheet is up, since the table is empty afterwards.
        presetShown = sheet.myLocationBrowserOutlet()->model()->index(3, 2).data(
                          Qt::CheckStateRole) == Qt::Checked;
        // Adds Sydney as the second source beside the preset tick, so the answer carries both and
        // keeps Richmond as its name.
        clickCell(sheet, 0, 3);
        sheet.okButton()->click();
    });
    EXPECT_TRUE(presetShown);
    // Stops here if the call did not come, before the recorded calls are indexed.
    ASSERT_EQ(client.calls.size(), 1u);
    EXPECT_EQ(client.calls[0].texts,
              QStringList({"Richmond", "YSRI", "METAR decoder", "YSSY", "METAR decoder", "", ""}));
    EXPECT_TRUE(client.calls[0].yes);
    EXPECT_FALSE(sheet.isVisible());
    // Closing the sheet stores its frame in the settings it was given.
    EXPECT_FALSE(s.defaults.stringForKey(QStringLiteral("Location Browser Frame")).isEmpty());
    // The places were only lent while the sheet was up.
    EXPECT_EQ(sheet.model().numberOfRowsInTableView(), 0);
}

// The client gets no call at all here, where Cancel makes one with a refusal. A client therefore
// cannot count on being called each time the sheet closes.
TEST(LocationBrowserSheetTest, OkWithNothingTickedStoresNothing) {
    ScratchDefaults s;
    RecordingClient client;
    MyLocationBrowserController sheet(&client, nullptr, &s.defaults);
    showAndAct(sheet, 0, [&] { sheet.okButton()->click(); });
    EXPECT_TRUE(client.calls.empty());
}

// OK without a tick chooses nothing: the line under the table says so before OK is
// pressed, for the location being looked up, and says what OK does once a tick is set.
TEST(LocationBrowserSheetTest, TheHintSaysWhatOkDoesWithTheTicksAsTheyStand) {
    ScratchDefaults s;
    RecordingClient client;
    MyLocationBrowserController sheet(&client, nullptr, &s.defaults);
    QStringList hints;
    // Index 2 is shown to the user as Location 3. The hint is copied before and after the click
    // because its text changes with the ticks.
    showAndAct(sheet, 2, [&] {
        hints << sheet.hint()->text();
        clickCell(sheet, 1, 2);
        hints << sheet.hint()->text();
        sheet.cancelButton()->click();
    });
    ASSERT_EQ(hints.size(), 2);
    EXPECT_TRUE(hints[0].contains(QStringLiteral("Tick the place in the \"1st source\" column")))
        << hints[0].toStdString();
    EXPECT_TRUE(hints[0].contains(QStringLiteral("OK without a tick leaves Location 3 as it is.")))
        << hints[0].toStdString();
    EXPECT_EQ(hints[1], QStringLiteral("OK makes the ticked places the sources of Location 3."));
    EXPECT_EQ(sheet.myLocationBrowserOutlet()->model()->headerData(2, Qt::Horizontal).toString(),
              QStringLiteral("1st source"));
}

// Both ways out must give the same answer, and the tick set first must not leak into it. The codes
// come back empty and the tool names as "None", unlike an accepted choice, where a source without
// a tick has an empty tool name.
TEST(LocationBrowserSheetTest, CancelAndEscapeHandBackAnEmptyChoice) {
    for (bool escape : {false, true}) {
        ScratchDefaults s;
        RecordingClient client;
        MyLocationBrowserController sheet(&client, nullptr, &s.defaults);
        showAndAct(sheet, 0, [&] {
            clickCell(sheet, 0, 2);
            if (escape) {
                // QDialog calls reject() when Escape is pressed, so this stands for the key.
                sheet.reject();
            } else {
                sheet.cancelButton()->click();
            }
        });
        ASSERT_EQ(client.calls.size(), 1u) << "escape " << escape;
        EXPECT_EQ(client.calls[0].texts, QStringList({"", "", "None", "", "None", "", "None"}));
        EXPECT_FALSE(client.calls[0].yes);
    }
}

// ---- The lookup around it ----

class FakeBrowser : public LocationBrowser {
public:
    LocationBrowserClient* client = nullptr;
    // What the user does in the sheet. Left empty, the sheet closes without calling the client.
    std::function<void(LocationBrowserClient&)> choose;
    int shown = 0;
    QList<DecoderPlace> lastLocations;
    int lastWhich = -1;
    void showLocations(const QList<DecoderPlace>& locations, int whichLocation) override {
        ++shown;
        lastLocations = locations;
        lastWhich = whichLocation;
        // The answer comes before this function returns, as it does with the real sheet, so the
        // lookup can read it right after showing the browser.
        if (choose) choose(*client);
    }
};

class LocationLookupTest : public ::testing::Test {
protected:
    LocationLookupTest() : lookup(&tools) {
        tools.setLogManager(&log.log);
        // The tool answers its version call, and lists one place only when asked with -L for
        // Sydney. The name is expected with double quotes as part of the argument. For another
        // place it prints nothing, which is how the lookup finds no match.
        writeShellTool(install.decodersFolder(), QStringLiteral("t"),
                       versionReply(QStringLiteral("Places")) +
                           QStringLiteral("[ \"$1\" = -L ] || exit 0\n"
                                          "[ \"$2\" = '\"Sydney\"' ] || exit 0\n"
                                          "printf '\\nservice: \"S\" location: \"Sydney\" url: "
                                          "\"YSSY\" \\n'\n"));
        // The tool has to be in the folder by now, or the lookup has none to ask.
        tools.registerDecoders();
        browser.client = &lookup;
        lookup.setBrowser(&browser);
    }
    // The lookup keeps a pointer to the tools, which work on the install and write to the log.
    // This order builds each before what depends on it and destroys it after.
    ScratchInstall install;
    MemoryLog log;
    QNDToolManager tools;
    locationLookup lookup;
    FakeBrowser browser;
};

TEST_F(LocationLookupTest, APlaceNoToolKnowsShowsNothing) {
    // An unknown place gives a null record and no sheet. A sheet closed without a choice gives a
    // record that is not accepted, so callers have to tell the two apart.
    EXPECT_EQ(lookup.get_location(QStringLiteral("Atlantis"), 1), nullptr);
    EXPECT_EQ(browser.shown, 0);
}

TEST_F(LocationLookupTest, TheBrowsersChoiceIsTheAnswer) {
    browser.choose = [](LocationBrowserClient& c) {
        c.set_location_from_browser("Sydney", "YSSY", "Places", "", "", "", "", true);
    };
    const LocationLookupRecord* record = lookup.get_location(QStringLiteral("Sydney"), 2);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(browser.lastWhich, 2);
    ASSERT_EQ(browser.lastLocations.size(), 1);
    // This is the name from the tool's version reply, not the service name "S" in the line it
    // prints.
    EXPECT_EQ(browser.lastLocations[0].decoderName, QStringLiteral("Places"));
    EXPECT_TRUE(record->accepted);
    EXPECT_EQ(record->loc_name, QStringLiteral("Sydney"));
    EXPECT_EQ(record->loc_url1, QStringLiteral("YSSY"));
    EXPECT_EQ(record->decoderName1, QStringLiteral("Places"));
}

TEST_F(LocationLookupTest, ASheetClosedWithoutAChoiceDoesNotRepeatAnEarlierAcceptance) {
    browser.choose = [](LocationBrowserClient& c) {
        c.set_location_from_browser("Sydney", "YSSY", "Places", "", "", "", "", true);
    };
    ASSERT_TRUE(lookup.get_location(QStringLiteral("Sydney"), 1)->accepted);
    // Now for another location the user presses OK with nothing ticked.
    browser.choose = nullptr;
    const LocationLookupRecord* record = lookup.get_location(QStringLiteral("Sydney"), 2);
    ASSERT_NE(record, nullptr);
    EXPECT_FALSE(record->accepted);
}

}  // namespace
