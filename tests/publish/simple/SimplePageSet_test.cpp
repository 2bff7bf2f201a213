// The simple page set: which pages and pictures a run writes for the locations in
// use, the journal set, the background, and what a failure leaves behind (a
// missing template, a graph without data, a web folder that cannot be made).

#include "publish/simple/SimplePageSet.h"

#include <gtest/gtest.h>

#include "publish/pages/PageOutput.h"
#include "publish/worker/WebFolder.h"
#include "simple_fixture.h"
#include "support/CaseNames.h"
#include "support/HostileEntries.h"

namespace simpletest {
namespace {

using qnd::publish::SimplePageSet;
using qnd::test::PrintTo;

// Settings and host data have to be in place before generate() is called, since the run builds its
// page set from them.
class PageSet : public SimpleFixture {
protected:
    /// One whole run, the pictures drawn one after the other.
    void generate() {
        // A new set is built for each run, so a test can change a setting and generate again.
        SimplePageSet set(host, defaults_, templates());
        set.createMainPage(host.stats);
        for (const SimplePageSet::Picture& p : set.pictures()) set.savePicture(p);
    }
    // The file name is the one in the web folder, even when the cause is a missing template or
    // source picture. web() has no closing slash.
    QString writeError(const QString& name) const {
        return "***Error*** Couldn't write temporary web file. File was: " + web() + "/" + name;
    }
};

// The number counts locations from one, as in "rh3.jpg". The list is alphabetical, not in drawing
// order.
QStringList graphsOf(int n) {
    QStringList out;
    for (const char* g : {"dewpoint", "precipitation", "precipitationc", "pressure", "rh",
                          "temperature", "winddirection", "windchill", "windspeed"})
        out << QStringLiteral("%1%2.jpg").arg(QLatin1String(g)).arg(n);
    return out;
}

// The list is taken by value because QStringList::sort works in place; the caller's list stays as
// it was.
QStringList sorted(QStringList list) {
    list.sort();
    return list;
}

// ---- Pages and pictures by location ----

struct InUseCase {
    const char* name;
    bool first, second, third;
    QStringList extra;  ///< besides the pages written always
};

// The extra files of each row are joined to the fixed ones and sorted, so the whole folder is
// compared and an unexpected file fails as surely as a missing one.
class PagesByLocation : public PageSet, public ::testing::WithParamInterface<InUseCase> {};

TEST_P(PagesByLocation, AreWrittenForTheLocationsInUseOnly) {
    const InUseCase& c = GetParam();
    setInUse(c.first, c.second, c.third);
    generate();
    // The three journal pages belong here because they are written even for a location not in use;
    // only the conditions pages and graphs depend on that.
    const QStringList always{"background.jpg", "index.html", "journal1.html", "journal2.html",
                             "journal3.html",  "menu.html",  "stats.html"};
    EXPECT_EQ(webFiles(), sorted(always + c.extra));
    // Key data is asked for once per location, in order, and its locations count from zero.
    EXPECT_EQ(host.keyDataBuilds(), (QList<int>{0, 1, 2})) << "every location, in use or not";
}

// FirstOnly makes 18 files: the seven fixed ones, a conditions page, the gauge panel and nine
// graphs. Without the first location there is no panel, whatever else is in use.
INSTANTIATE_TEST_SUITE_P(
    Cases, PagesByLocation,
    ::testing::Values(
        InUseCase{"FirstOnly", true, false, false,
                  QStringList{"conditions1.html", "all_dials.jpg"} + graphsOf(1)},
        InUseCase{"SecondNotInUse", true, false, true,
                  QStringList{"conditions1.html", "all_dials.jpg", "conditions3.html"} +
                      graphsOf(1) + graphsOf(3)},
        // The gauge panel belongs to the station's own place.
        InUseCase{"FirstNotInUse", false, true, true,
                  QStringList{"conditions2.html", "conditions3.html"} + graphsOf(2) + graphsOf(3)},
        InUseCase{"None", false, false, false, {}}),
    [](const auto& tc) { return std::string(tc.param.name); });

TEST_F(PageSet, PicturesAreDrawnLocationByLocationInTheTablesOrderWithThePanelAfterTheFirst) {
    setInUse(true, false, true);
    generate();
    QList<int> asked;
    // Code and location are packed into one number, the location counting from zero: 92 is graph 9
    // of the third location. The lone 0 is the panel, code 0 of the first location.
    for (const auto& d : host.drawn()) asked.append(d.code * 10 + d.location);
    EXPECT_EQ(asked, (QList<int>{10, 20, 30, 90, 40, 70, 80, 50, 60, 0,  //
                                 12, 22, 32, 92, 42, 72, 82, 52, 62}));
    // The fake's picture text counts locations from one, so this is the graph listed above as 92.
    EXPECT_EQ(webFile("rh3.jpg"), "graph 9 of 3");
    EXPECT_EQ(webFile("all_dials.jpg"), "all dials");
}

// The angle brackets tie each check to the whole link text, so ">Cupertino, California<" cannot
// match a link that starts with "View".
TEST_F(PageSet, ALocationNotInUseIsNamedBareInTheMenu) {
    setInUse(true, false, true);
    generate();
    const QByteArray menu = webFile("menu.html");
    EXPECT_TRUE(menu.contains(">View Home Farm<"));
    EXPECT_TRUE(menu.contains(">Cupertino, California<"));
    EXPECT_FALSE(menu.contains("View Cupertino"));
    EXPECT_TRUE(menu.contains(">View Sydney, New South Wales<"));
}

// ---- The journal set ----

struct JournalCase {
    // The menu field is the stored menu value, not a location number or a count: 0 stands for the
    // first location, 2 for the first two and 6 for all three.
    const char* name;
    bool add;
    int menu;
    QList<int> withJournal;  ///< location numbers
};

class JournalSet : public PageSet, public ::testing::WithParamInterface<JournalCase> {};

TEST_P(JournalSet, GivesItsLocationsTheLinkAndTheEntries) {
    const JournalCase& c = GetParam();
    // All three locations are in use so that each has a conditions page to search for the link.
    setInUse(true, true, true);
    defaults_.set(qnd::setting::wpAddJournal, c.add);
    defaults_.set(qnd::setting::wpJournalLocationMenu, c.menu);
    generate();
    for (int n = 1; n <= 3; ++n) {
        const bool in = c.withJournal.contains(n);
        const QByteArray link = QStringLiteral("HREF=\"journal%1.html\"").arg(n).toLatin1();
        const QByteArray entries =
            QStringLiteral("Journal entries of location %1").arg(n).toLatin1();
        EXPECT_EQ(webFile(QStringLiteral("conditions%1.html").arg(n)).contains(link), in)
            << "location " << n;
        // Existence is asserted first, so that a page never written cannot pass for one without
        // entries.
        ASSERT_TRUE(webExists(QStringLiteral("journal%1.html").arg(n))) << "written always";
        EXPECT_EQ(webFile(QStringLiteral("journal%1.html").arg(n)).contains(entries), in)
            << "location " << n;
    }
}

// The Off row keeps the menu at 6, which shows that the checkbox overrides the stored choice.
INSTANTIATE_TEST_SUITE_P(Cases, JournalSet,
                         ::testing::Values(JournalCase{"FirstOnly", true, 0, {1}},
                                           JournalCase{"FirstAndSecond", true, 2, {1, 2}},
                                           JournalCase{"AllThree", true, 6, {1, 2, 3}},
                                           JournalCase{"Off", false, 6, {}}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// ---- Macros as the pages show them ----

TEST_F(PageSet, ANoteExpandsItsMacrosButTheTitleIsKeptAsTyped) {
    // The note and the title hold the same macro, so the two checks differ only in how each text
    // is treated.
    defaults_.set(qnd::setting::wpLocNotes(1), QStringLiteral("Right now: CT$"));
    defaults_.set(qnd::setting::wpTitleText, QStringLiteral("Weather CT$"));
    generate();
    const QByteArray page = webFile("conditions1.html");
    // The fake's key texts count keys from zero and locations from one, so CT$ on the first page
    // is key 0 of 1.
    EXPECT_TRUE(page.contains("Right now: <key 0 of 1>")) << page.constData();
    EXPECT_TRUE(page.contains("<title>Weather CT$ - Home Farm</title>")) << page.constData();
}

TEST_F(PageSet, AMissingKeyTextOrStatisticsTextLeavesItsMacro) {
    // The first index is the location and the second the key, both from zero. This must precede
    // generate(), which hands the host's statistics to the page set.
    host.keyTexts[0][0].reset();
    host.stats.reset();
    generate();
    EXPECT_TRUE(webFile("conditions1.html").contains("<td>CT$</td>"));
    // The next key is still filled in, so one missing text does not hold back the rest of the
    // page.
    EXPECT_TRUE(webFile("conditions1.html").contains("<td><key 1 of 1></td>"));
    EXPECT_TRUE(webFile("stats.html").contains("<pre>ST$</pre>"));
}

// ---- The background ----

struct BackgroundCase {
    const char* name;
    bool custom;
    const char* path;  ///< below the scratch folder; "~" as it is
    bool written;
};

class Background : public PageSet, public ::testing::WithParamInterface<BackgroundCase> {};

// An earlier picture is put in place first, so each case can tell a fresh write from a skipped
// one. When the user's picture cannot be had, the earlier one stays and one error is logged; the
// built-in picture is not used instead.
TEST_P(Background, IsTheBuiltInPictureOrTheUsersOwn) {
    const BackgroundCase& c = GetParam();
    ASSERT_TRUE(qnd::test::writeFile(root() + "/mine.jpg", "my picture"));
    // This copy makes the tilde case meaningful: if "~" were expanded, the picture would be found
    // and written, and the case would fail.
    ASSERT_TRUE(qnd::test::writeFile(qnd::paths::home() + "/mine.jpg", "my picture"));
    ASSERT_TRUE(qnd::test::writeFile(web() + "/background.jpg", "last run's"));
    defaults_.set(qnd::setting::enableBGCheckbox, c.custom);
    // The scratch folder is not known when the case table is built, so the rows carry a mark that
    // is replaced here.
    const QString path = QString::fromLatin1(c.path).replace("$ROOT", root());
    defaults_.set(qnd::setting::bgPathText, path);
    generate();
    // templates() ends with a slash in this fixture, unlike web(). The picture must not be empty,
    // or the comparison below would prove little.
    const QByteArray builtIn = qnd::test::readFile(templates() + "background.jpg");
    ASSERT_FALSE(builtIn.isEmpty());
    if (!c.written) {
        EXPECT_EQ(webFile("background.jpg"), "last run's");
        EXPECT_EQ(host.countLog(writeError("background.jpg")), 1);
    } else {
        EXPECT_EQ(webFile("background.jpg"), c.custom ? QByteArray("my picture") : builtIn);
        EXPECT_EQ(host.countLog(writeError("background.jpg")), 0);
    }
}

// The BuiltIn row also names an existing picture, which must be ignored while the checkbox is off.
INSTANTIATE_TEST_SUITE_P(
    Cases, Background,
    ::testing::Values(BackgroundCase{"BuiltIn", false, "$ROOT/mine.jpg", true},
                      BackgroundCase{"Users", true, "$ROOT/mine.jpg", true},
                      BackgroundCase{"UsersMissing", true, "$ROOT/gone.jpg", false},
                      // The path is used as the preferences stored it.
                      BackgroundCase{"TildeIsNotExpanded", true, "~/mine.jpg", false}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The user's picture is whatever the path names: a pipe, /dev/zero or a huge file is
// skipped at once with the reason, and last run's picture stays.
TEST_F(PageSet, AUsersBackgroundThatIsNoPictureFileIsSkippedWithTheReason) {
    // The size is one byte over the copy limit, the smallest file that must be refused.
    const qnd::test::HostileEntries made = qnd::test::makeHostileEntries(
        root(), QStringLiteral("bg.jpg"), PageOutput::kCopiedFileLimit_bytes + 1);
    ASSERT_FALSE(made.pipe.isEmpty());
    // The expected lines are matched by index with the paths in made.all(), so the two lists must
    // keep the same order.
    const QStringList lines = made.skipLines(QStringLiteral("256 MB"));
    defaults_.set(qnd::setting::enableBGCheckbox, true);
    for (int i = 0; i < 3; ++i) {
        // Last run's picture is written anew in each round, so a round cannot pass or fail on what
        // the one before it left.
        ASSERT_TRUE(qnd::test::writeFile(web() + "/background.jpg", "last run's"));
        defaults_.set(qnd::setting::bgPathText, made.all()[i]);
        generate();
        EXPECT_EQ(webFile("background.jpg"), "last run's") << lines[i].toStdString();
        // The host's log is kept across the rounds, so a count of one also means that no other
        // round logged this entry's line.
        EXPECT_EQ(host.countLog(lines[i]), 1) << lines[i].toStdString();
        EXPECT_EQ(host.countLog(writeError("background.jpg")), 0) << "nothing failed to write";
        EXPECT_TRUE(webExists("conditions1.html")) << "the run went on";
    }
}

// ---- Failures ----

TEST_F(PageSet, AMissingTemplateIsLoggedAndTheOldPageKept) {
    // The failure is reported under the output page's name, and the old page must be neither
    // emptied nor removed.
    ASSERT_TRUE(QFile::remove(templates() + "stats.html"));
    ASSERT_TRUE(qnd::test::writeFile(web() + "/stats.html", "yesterday's statistics"));
    generate();
    EXPECT_EQ(webFile("stats.html"), "yesterday's statistics");
    EXPECT_EQ(host.countLog(writeError("stats.html")), 1);
    EXPECT_TRUE(webExists("conditions1.html")) << "the run went on";
}

TEST_F(PageSet, AGraphOrPanelWithoutDataWritesNothingAndKeepsTheOldPicture) {
    // Entries are the graph's code times ten plus the zero-based location, so this withholds
    // pressure for the first location only.
    host.noGraphs = {DataType::Pressure * 10 + 0};
    host.haveGaugePanel = false;
    ASSERT_TRUE(qnd::test::writeFile(web() + "/pressure1.jpg", "old pressure"));
    generate();
    EXPECT_EQ(webFile("pressure1.jpg"), "old pressure");
    EXPECT_FALSE(webExists("all_dials.jpg"));
    EXPECT_EQ(webFile("rh1.jpg"), "graph 9 of 1");
    // Having no data is a normal state and not an error, so the log must stay empty.
    EXPECT_EQ(host.logLines(), QStringList());
}

TEST_F(PageSet, AWebFolderThatCannotBeMadeIsLoggedForEveryFile) {
    // A plain file stands where the parent folder should be, so QNDWeb cannot be made below it.
    ASSERT_TRUE(qnd::test::writeFile(root() + "/blocked", "a file, not a folder"));
    defaults_.set(qnd::setting::webPath, root() + "/blocked");
    generate();
    const QString line =
        "***Error*** Couldn't make directory for temporary web files. Path was: " + root() +
        "/blocked/QNDWeb/";
    // Seven pages, the background, nine graphs and the panel.
    EXPECT_EQ(host.countLog(line), 18);
    // The total equals the count above, so no file adds a second complaint of its own. Both
    // numbers rest on the fixture having one location in use.
    EXPECT_EQ(host.logLines().size(), 18);
}

TEST_F(PageSet, AFileThatCannotBeWrittenIsLoggedAndTheRunGoesOn) {
    // A folder in the way of a page.
    ASSERT_TRUE(QDir().mkpath(web() + "/menu.html/inside"));
    generate();
    EXPECT_EQ(host.countLog(writeError("menu.html")), 1);
    EXPECT_TRUE(webExists("stats.html"));
}

// The web folder setting does expand "~", unlike the background path. Only the path is worked out
// here; nothing is written below the home folder.
TEST_F(PageSet, TheWebFolderIsBelowTheHomeWhenTheSettingStartsWithATilde) {
    defaults_.set(qnd::setting::webPath, QStringLiteral("~/Sites"));
    EXPECT_EQ(qnd::publish::webFolder(defaults_), qnd::paths::home() + "/Sites/QNDWeb");
}

}  // namespace
}  // namespace simpletest
