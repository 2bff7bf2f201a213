// The macro engine: golden pages holding every macro in HTML and picture mode, then
// the rules a page author meets: the order of the table, the web cam's states, the
// counted-journal and custom-graph tags, missing values, the hidden solar gauges
// and what a page queues.

#include "publish/pages/PageMacros.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "pages_fixture.h"
#include "publish/pages/PageOutput.h"
#include "support/CaseNames.h"

namespace pagestest {
namespace {

using qnd::test::PrintTo;

// Runs page text through the macro engine by way of MacroFixture and compares the result with
// fixed expectations. A test first sets the fixture's data, such as source, customGraphs or
// moviePending, then calls expand() or one of the engine's own passes on a page held in a QString.
// It checks the returned text together with what the engine did on the way: queued collects file
// names, logged collects error lines, and outputFile() gives back written bytes. queued and logged
// are compared as whole lists, so order and repeats count, and both keep growing over the calls
// within one test.
QString goldenDir() {
    return qnd::test::sourceDir() + QStringLiteral("/tests/publish/pages/golden/");
}

// The names in the order in which the page of every macro queues them, the same in both modes. The
// list is compared whole, so a picture macro added to that template, or a changed order of
// expansion, has to be followed here. customgraph1.jpg is left out because the test appends it
// last.
const QStringList kPictureFiles{"all_dials.jpg",
                                "all_dialsc.jpg",
                                "winddirection.jpg",
                                "windspeed.jpg",
                                "barometer.jpg",
                                "cloudbase.jpg",
                                "windrun.jpg",
                                "tempout.jpg",
                                "dewpoint.jpg",
                                "windchill.jpg",
                                "heatindex.jpg",
                                "humout.jpg",
                                "tempin.jpg",
                                "humin.jpg",
                                "rain1h.jpg",
                                "rain24h.jpg",
                                "solar.jpg",
                                "uv.jpg",
                                "winddirection1.jpg",
                                "windspeed1.jpg",
                                "pressure1.jpg",
                                "temperature1.jpg",
                                "dewpoint1.jpg",
                                "windchill1.jpg",
                                "heatindex1.jpg",
                                "cloudbase1.jpg",
                                "solarrad1.jpg",
                                "uv1.jpg",
                                "rh1.jpg",
                                "tempin1.jpg",
                                "rhin1.jpg",
                                "precipitation1.jpg",
                                "precipitationc1.jpg"};

// ---- Golden pages ----

struct GoldenCase {
    // Name of a file in the golden folder, not the expected text itself.
    const char* expected;
    // True makes picture macros expand to bare file names such as webcam.jpg; false wraps them in
    // img or link tags.
    bool pictureMode;
};

class GoldenPages : public MacroFixture, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenPages, EveryMacroComesOutByteForByte) {
    // Without a picture under this tag the engine would put its "not able to find" sentence into
    // the page and queue no customgraph1.jpg.
    customGraphs.pictures.insert(QStringLiteral("CUSTOMGRAPH$1$"), QByteArray("jpeg 1"));
    const qnd::Result<QString> text =
        PageOutput::readTemplate(goldenDir() + QStringLiteral("every_macro.htm"));
    ASSERT_TRUE(text.ok()) << qPrintable(text.status.message());

    // The golden files are compared after the conversion to ASCII, so they hold bytes as a saved
    // page would have them, not the engine's Unicode text.
    const QByteArray page = PageOutput::toAscii(expand(text.value, GetParam().pictureMode));

    const QString expectedPath = goldenDir() + QString::fromLatin1(GetParam().expected);
    const QByteArray expected = qnd::test::readFile(expectedPath);
    // Compared by hand so that a failure prints the whole page, which can be held against the
    // golden file. FAIL() returns from the test, so the checks below run just for a page that
    // matches.
    if (page != expected) {
        FAIL() << "the page differs from " << qPrintable(expectedPath) << "; it is:\n"
               << page.constData();
    }
    EXPECT_EQ(queued, kPictureFiles + QStringList{"customgraph1.jpg"});
    EXPECT_EQ(outputFile(QStringLiteral("customgraph1.jpg")), QByteArray("jpeg 1"));
    EXPECT_EQ(logged, QStringList());
    // Many macros draw on the key data, yet one page must build it a single time.
    EXPECT_EQ(source.keyDataBuilds, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, GoldenPages,
                         ::testing::Values(GoldenCase{"every_macro.htm.expected", false},
                                           GoldenCase{"every_macro.php.expected", true}),
                         [](const auto& tc) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, hence words for the mode and not the file names, which hold
                             // dots.
                             return std::string(tc.param.pictureMode ? "PictureMode" : "HtmlMode");
                         });

// ---- Order and reach of the table ----

TEST_F(MacroFixture, TheTableKeepsLongerNamesBeforeTheNamesTheyEndWith) {
    const QStringList& names = PageMacros::macroNames();
    // Adding or removing a macro means changing this count. It also stops the test on an empty
    // table, for which the loops below would pass without comparing anything.
    ASSERT_EQ(names.size(), 88) << "87 macros and the counted-journal tags";
    // A name that comes after one it ends with would already have lost its end.
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Compares each pair once, the earlier name against the later. RSD$ ends with D$, for
        // example: were D$ replaced first, RSD$ would become "RS" and a date, and its own entry
        // would find nothing. Since a name ends with itself, a name listed twice fails here too.
        for (qsizetype j = i + 1; j < names.size(); ++j) {
            EXPECT_FALSE(names[j].endsWith(names[i]))
                << qPrintable(names[j]) << " ends with " << qPrintable(names[i])
                << " but comes after it";
        }
    }
    // The loops can't see this pair, because the table's name for the counted tags ends in $n$. A
    // real tag such as COUNTEDJOURNT$3$ does contain JOURNT$, so the plain journal macro would
    // break it if it ran first.
    EXPECT_LT(names.indexOf("COUNTEDJOURNT$n$"), names.indexOf("JOURNT$"));
}

struct OrderCase {
    const char* name;
    const char* page;
    const char* expected;
};

class MacroOrder : public MacroFixture, public ::testing::WithParamInterface<OrderCase> {};

// Macros are replaced one after another over the whole text, without regard to word limits, so
// what an earlier one inserts is still open to the later ones.
TEST_P(MacroOrder, LaterMacrosExpandWhatEarlierOnesBrought) {
    EXPECT_EQ(expand(QString::fromUtf8(GetParam().page)), QString::fromUtf8(GetParam().expected));
}

// In AUD$ the tail D$ is taken for the date, leaving "AU" before it. The query tag ending in
// 24HRS$ loses its RS$ to a rain amount, leaving "24H". DALL$ ends with L$ but comes first, so it
// becomes a picture, and only the separate L$ gives the farm's name. ct$ and T12$ stay because the
// macros are CT$ and t12$.
INSTANTIATE_TEST_SUITE_P(
    Cases, MacroOrder,
    ::testing::Values(
        OrderCase{"NotesHoldingAMacro", "NOTE$", "Notes: <key 0>"},
        OrderCase{"DateInsideAWord", "AUD$", "AU3 Jul 2008 14:04"},
        OrderCase{"ClockSuffixOfAQueryTag", "STAT$TEMPERATURE:MAX:24HRS$",
                  "STAT$TEMPERATURE:MAX:24H12.30 mm"},
        OrderCase{"PictureNameEndingInL", "DALL$ L$",
                  "<img src=\"all_dials.jpg\" alt=\"All dials "
                  "image\" /> Home Farm"},
        OrderCase{"GraphSuffix", "<img src=\"temperatureGN$\">", "<img src=\"temperature1.jpg\">"},
        OrderCase{"MacrosAreCaseSensitive", "ct$ T12$ D$", "ct$ T12$ 3 Jul 2008 14:04"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// ST3$ must be served without building the statistics string, so the counter stays at 0 until a
// page holds ST$ itself.
TEST_F(MacroFixture, StatisticsTextsAreAskedForOnlyWhenThePageHoldsTheirMacro) {
    EXPECT_EQ(expand("ST3$"), "<stats of 3>");
    EXPECT_EQ(source.statsStringCalls, 0);
    EXPECT_EQ(expand("ST$"), "<stats of all>");
    EXPECT_EQ(source.statsStringCalls, 1);
}

// A value that can't be had leaves the macro's own name in the page, not an empty string. CF$
// still expands, which shows that one missing source doesn't stop the rest.
TEST_F(MacroFixture, AMissingValueLeavesItsMacroAsWritten) {
    source.haveKeyTexts = false;
    EXPECT_EQ(expand("CT$ CU$ CF$"), "CT$ CU$ Fair");
}

// t12$ and t24$ have a fixed form and ignore the setting. WCAMT$ follows it, and so does the clock
// part of D$, which gives 14:04 in the order cases above and 2:04 PM here.
TEST_F(MacroFixture, TheTwelveHourClockChangesOnlyTheClockMacros) {
    defaults_.set(qnd::setting::timeUnitsMenu, 0);
    EXPECT_EQ(expand("WCAMT$|t12$|t24$|D$"), "2:05 PM|02:05 PM|14:05|3 Jul 2008 2:04 PM");
}

TEST_F(MacroFixture, TheRainStormStartIsShownOnlyForAStormWorthTheName) {
    const struct {
        double amount;
        std::optional<double> start;
        const char* expected;
    } cases[] = {{12.3, 1215000000.0, "2 Jul 2008"},
                 {0.005, 1215000000.0, "N/A"},
                 {3.0, std::nullopt, "N/A"}};
    for (const auto& c : cases) {
        source.rainStorm = c.amount;
        source.rainStormStart = c.start;
        EXPECT_EQ(expand("RSD$"), c.expected) << c.amount;
    }
}

// ---- The web cam ----

struct WebCamCase {
    // 2 means a working camera, 0 none found and 1 disabled in the preferences; another value,
    // here 7, is reported as an unknown error.
    int status;
    bool pictureMode;
    const char* expected;
    // Whether the engine should report after the expansion that the page needs camera pictures.
    bool asksForPictures;
};

class WebCamMacros : public MacroFixture, public ::testing::WithParamInterface<WebCamCase> {};

TEST_P(WebCamMacros, ThePageShowsTheCameraOrWhyThereIsNone) {
    source.webCamStatus = GetParam().status;
    // The page holds a plain still, a sized still and the movie. Without a camera the first and
    // the last turn into a sentence giving the reason, while the sized tag stays as written.
    EXPECT_EQ(expand("WCAM$|WCAM640$|MOVIE$", GetParam().pictureMode), GetParam().expected);
    // Read after expand(), since it tells what the expanded page used. Only the 640 size may be
    // set, as the page names no other.
    const WebCamUse use = engine().webCamUse();
    EXPECT_EQ(use.any, GetParam().asksForPictures);
    EXPECT_EQ(use.w640, GetParam().asksForPictures);
    EXPECT_FALSE(use.w320 || use.w800 || use.w1280);
}

INSTANTIATE_TEST_SUITE_P(
    States, WebCamMacros,
    ::testing::Values(
        WebCamCase{2, false,
                   "<img src=\"webcam.jpg\" alt=\"Webcam image\"/>|<img src=\"webcam640.jpg\" "
                   "alt=\"Webcam 640 image\"/>|<A HREF=\"QNDDailyMovie.mov\" "
                   "TARGET=\"_blank\">Time-lapse movie</A>",
                   true},
        WebCamCase{2, true, "webcam.jpg|webcam640.jpg|QNDDailyMovie.mov", true},
        WebCamCase{0, false,
                   "QND was not able to find a web cam. No picture available.|WCAM640$|QND was "
                   "not able to find a web cam. No movie available.",
                   false},
        WebCamCase{1, true,
                   "Webcam is disabled in QND's preferences. No picture available.|WCAM640$|"
                   "Webcam is disabled in QND's preferences. No movie available.",
                   false},
        WebCamCase{7, false,
                   "Webcam - unknown error. No picture available.|WCAM640$|Webcam - unknown "
                   "error. No movie available.",
                   false}),
    [](const auto& tc) {
        // Status 2 is run in both modes, so the mode has to be part of the name: GoogleTest
        // refuses two cases with the same one.
        return "Status" + std::to_string(tc.param.status) +
               (tc.param.pictureMode ? "Picture" : "Html");
    });

// The second page shows the movie again but must not queue it again, whereas all_dials.jpg is
// queued by both pages.
TEST_F(MacroFixture, APendingMovieIsQueuedOnceByTheFirstPageThatShowsIt) {
    moviePending = true;
    expand("MOVIE$ DALL$");
    expand("MOVIE$ DALL$");
    EXPECT_EQ(queued, (QStringList{"QNDDailyMovie.mov", "all_dials.jpg", "all_dials.jpg"}));
}

// The sentence replaces the tag at each place it stands, also for a repeated DSOLAR$, and no
// picture file may be queued for a gauge that isn't shown.
TEST_F(MacroFixture, HiddenSolarGaugesSayWhyAndQueueNothing) {
    source.showSolar = false;
    const QString disabled = "Solar and U.V. gauges are disabled in QND's preferences.";
    EXPECT_EQ(expand("DSOLAR$|DUV$|DSOLAR$", true), disabled + "|" + disabled + "|" + disabled);
    EXPECT_EQ(queued, QStringList());
}

// ---- Counted journal tags ----

struct JournalCase {
    const char* name;
    const char* page;
    bool haveJournal;
    const char* expected;
    // A count that is zero, too long or not a number is logged; an unclosed tag or a missing
    // journal leaves the page alone in silence.
    bool logsError;
};

class CountedJournal : public MacroFixture, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(CountedJournal, TagsAreExpandedUntilTheFirstThatCannotBe) {
    source.haveJournal = GetParam().haveJournal;
    QString page = QString::fromLatin1(GetParam().page);
    // Calls the journal pass by itself, which edits the page in place, so no other macro can touch
    // the tags that are left.
    engine().processJournalTags(page, 0);
    EXPECT_EQ(page, GetParam().expected);
    // One line at most, because the pass ends at the first bad tag.
    const QStringList expectedLog =
        GetParam().logsError
            ? QStringList{"Error in custom web page when parsing COUNTEDJOURNT$nnnn$ - nnnn must be "
                          "in the range 1 to 9999"}
            : QStringList();
    EXPECT_EQ(logged, expectedLog);
}

// In FiveDigitsStopThePass the first tag is expanded, 10000 lies above 9999 and ends the pass, and
// the valid COUNTEDJOURNT$3$ after it stays as written. ThreeNewest shows that a tag standing
// twice is replaced in both places.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountedJournal,
    ::testing::Values(
        JournalCase{"ThreeNewest", "a COUNTEDJOURNT$3$ b COUNTEDJOURNT$3$", true,
                    "a <journal 3 newest of 1> b <journal 3 newest of 1>", false},
        JournalCase{"TwoCounts", "COUNTEDJOURNT$1$ COUNTEDJOURNT$12$", true,
                    "<journal 1 newest of 1> <journal 12 newest of 1>", false},
        JournalCase{"ZeroStopsThePass", "COUNTEDJOURNT$0$ COUNTEDJOURNT$2$", true,
                    "COUNTEDJOURNT$0$ COUNTEDJOURNT$2$", true},
        JournalCase{"FiveDigitsStopThePass",
                    "COUNTEDJOURNT$2$ COUNTEDJOURNT$10000$ "
                    "COUNTEDJOURNT$3$",
                    true, "<journal 2 newest of 1> COUNTEDJOURNT$10000$ COUNTEDJOURNT$3$", true},
        JournalCase{"NotANumber", "COUNTEDJOURNT$x$", true, "COUNTEDJOURNT$x$", true},
        JournalCase{"Unclosed", "COUNTEDJOURNT$3", true, "COUNTEDJOURNT$3", false},
        JournalCase{"NoJournal", "COUNTEDJOURNT$3$", false, "COUNTEDJOURNT$3$", false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The inserted entry brings the same tag back. Expanding it again would insert it again without
// end, so the journal may be asked once and the quoted tag stays in the page.
TEST_F(MacroFixture, AJournalEntryQuotingItsOwnTagEndsThePass) {
    source.journalEntryText = "entry: COUNTEDJOURNT$2$";
    QString page = "COUNTEDJOURNT$2$";
    engine().processJournalTags(page, 0);
    EXPECT_EQ(page, "entry: COUNTEDJOURNT$2$");
    EXPECT_EQ(source.countedJournalCalls, 1);
}

// ---- Custom graph tags ----

TEST_F(MacroFixture, WithoutCustomGraphsATagSaysItFoundNone) {
    // Asked for with false before expand(), so that the page below is expanded without custom
    // graphs.
    engine(false);
    EXPECT_EQ(expand("CUSTOMGRAPH$7$ CUSTOMGRAPH$7$"),
              "QND was not able to find the custom graph with the webTag: customgraph$7$ QND was "
              "not able to find the custom graph with the webTag: customgraph$7$");
    EXPECT_EQ(queued, QStringList());
}

// The digits are kept as text and not turned into a number: 07 and 7 are different tags, and 07
// gives customgraph07.jpg. The graphs are asked again for the second page, and the picture is
// queued again too.
TEST_F(MacroFixture, CustomGraphPicturesAreWrittenByTheirTagAsWritten) {
    customGraphs.pictures.insert("CUSTOMGRAPH$07$", "jpeg 07");
    EXPECT_EQ(expand("CUSTOMGRAPH$07$|CUSTOMGRAPH$7$", true),
              "customgraph07.jpg|QND was not able to find the custom graph with the webTag: "
              "customgraph$7$");
    EXPECT_EQ(expand("CUSTOMGRAPH$07$"),
              "<img src=\"customgraph07.jpg\" alt=\"Custom Graph customgraph07.jpg\"/>");
    EXPECT_EQ(customGraphs.asked,
              (QStringList{"CUSTOMGRAPH$07$", "CUSTOMGRAPH$7$", "CUSTOMGRAPH$07$"}));
    EXPECT_EQ(outputFile("customgraph07.jpg"), "jpeg 07");
    EXPECT_FALSE(outputExists("customgraph7.jpg"));
    EXPECT_EQ(queued, (QStringList{"customgraph07.jpg", "customgraph07.jpg"}));
}

// The digits become part of a file name, so a slash, dots or a space must not get through. Both
// pictures are on offer here, yet the graphs are never asked for them and the page gets the "not
// able to find" sentence.
TEST_F(MacroFixture, OnlyPlainDigitsNameACustomGraphFile) {
    customGraphs.pictures.insert("CUSTOMGRAPH$1/..$", "jpeg");
    customGraphs.pictures.insert("CUSTOMGRAPH$1 2$", "jpeg");
    EXPECT_EQ(expand("CUSTOMGRAPH$1/..$|CUSTOMGRAPH$1 2$", true),
              "QND was not able to find the custom graph with the webTag: customgraph$1/..$|QND "
              "was not able to find the custom graph with the webTag: customgraph$1 2$");
    EXPECT_EQ(customGraphs.asked, QStringList());
    EXPECT_EQ(queued, QStringList());
}

// The zero comes first and ends the pass, so the valid tag 1 after it stays although its picture
// exists. 12345 is out of range as well but is never reached, hence a single log line.
TEST_F(MacroFixture, AMalformedCustomGraphTagEndsThePassWithALogLine) {
    customGraphs.pictures.insert("CUSTOMGRAPH$1$", "jpeg 1");
    QString page = "CUSTOMGRAPH$0$ CUSTOMGRAPH$1$ CUSTOMGRAPH$12345$";
    engine().processCustomGraphs(page, true);
    EXPECT_EQ(page, "CUSTOMGRAPH$0$ CUSTOMGRAPH$1$ CUSTOMGRAPH$12345$");
    EXPECT_EQ(logged, QStringList{"Error in custom web page when parsing CUSTOMGRAPH$nnnn$ - nnnn "
                                  "must be in the range 1 to 9999"});
}

}  // namespace
}  // namespace pagestest
