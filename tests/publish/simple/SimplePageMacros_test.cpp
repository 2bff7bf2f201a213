// The simple pages' macros: each macro's value, the order that lets later macros
// expand what earlier ones brought (and keeps the title as typed), missing values,
// the web cam and journal fragments, the date whatever the locale, and the entity
// pass with the ASCII that follows it.

#include "publish/simple/SimplePageMacros.h"

#include <gtest/gtest.h>

#include <QLocale>

#include "support/CaseNames.h"
#include "support/ScopedTimeZone.h"

namespace simpletest {
namespace {

using qnd::publish::replaceSimpleMacros;
using qnd::publish::SimpleMacroValues;
using qnd::test::PrintTo;

/// Saturday 13 December 2008, 14:05:09 in Chicago.
constexpr double kDecember = 1229198709.0;

// Fills the values for a page whose zero-based location is given, with three named locations in
// use. The web cam and journal flags are left at their defaults, and the WebCamDisabled and
// JournalOutsideTheSet cases rely on those being off.
SimpleMacroValues sample(int location = 0) {
    SimpleMacroValues v;
    v.location = location;
    v.note = QStringLiteral("the note");
    v.journalHTML = QStringLiteral("<p>entries</p>");
    v.stats = QStringLiteral("the stats");
    // Each key text carries its own index, so a wrong lookup shows in the result: CWC$ must give
    // "k8", not "k2".
    for (int k = 0; k < 9; ++k) v.keyTexts[static_cast<size_t>(k)] = QStringLiteral("k%1").arg(k);
    v.locationNames = {QStringLiteral("Home"), QStringLiteral("Away"), QStringLiteral("Far")};
    v.inUse = {true, true, true};
    // This instant is 20:05:09 UTC, so D$ reads 14:05:09 only while the Chicago zone is in force.
    v.programNow_s = kDecember;
    v.title = QStringLiteral("My Weather");
    return v;
}

// The zone is a member, so it holds through the whole test body and D$ does not depend on the
// machine's own zone.
class SimpleMacros : public ::testing::Test {
protected:
    qnd::test::ScopedTimeZone zone_{"America/Chicago"};
};

// The location is the zero-based page location handed to sample(), while the digits in macros such
// as VL3$ count from one.
struct ValueCase {
    const char* name;
    const char* macro;
    int location;
    const char* expected;
};

class SimpleMacroValue : public SimpleMacros, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(SimpleMacroValue, IsReplacedByItsValue) {
    const ValueCase& c = GetParam();
    // The brackets make an empty expansion visible as "[]" and show that the text around a macro
    // is left alone.
    const QString page = QStringLiteral("[") + QLatin1String(c.macro) + QStringLiteral("]");
    EXPECT_EQ(replaceSimpleMacros(page, sample(c.location)),
              QStringLiteral("[") + QLatin1String(c.expected) + QStringLiteral("]"));
}

// Several rows set the page location apart from the one the macro names: VL1$ on page 2 must still
// give "View Home", while L$ and GN$ follow the page, so location 2 gives "3.jpg".
INSTANTIATE_TEST_SUITE_P(
    Table, SimpleMacroValue,
    ::testing::Values(
        ValueCase{"Note", "NOTE$", 0, "the note"}, ValueCase{"Stats", "ST$", 0, "the stats"},
        // The key texts by their numbers: wind chill is the ninth, after the time.
        ValueCase{"Temperature", "CT$", 0, "k0"}, ValueCase{"DewPoint", "CD$", 0, "k1"},
        ValueCase{"WindChill", "CWC$", 0, "k8"}, ValueCase{"WindSpeed", "CW$", 0, "k2"},
        ValueCase{"WindDirection", "CX$", 0, "k3"}, ValueCase{"Pressure", "CP$", 0, "k4"},
        ValueCase{"RainRate", "CR$", 0, "k5"}, ValueCase{"Conditions", "CC$", 0, "k6"},
        ValueCase{"LastSample", "CU$", 0, "k7"},
        ValueCase{"Build", "BD$", 0, "Version 2.10, Build 1813 "},
        ValueCase{"ViewFirst", "VL1$", 2, "View Home"},
        ValueCase{"ViewThird", "VL3$", 2, "View Far"}, ValueCase{"PageLocation", "L$", 1, "Away"},
        ValueCase{"FirstName", "L1$", 2, "Home"}, ValueCase{"SecondName", "L2$", 0, "Away"},
        ValueCase{"ThirdName", "L3$", 0, "Far"}, ValueCase{"GraphSuffix", "GN$", 2, "3.jpg"},
        ValueCase{"Date", "D$", 0, "14:05:09 13-Dec-08"},
        ValueCase{"Title", "TITLE$", 0, "My Weather"},
        // Case matters: a lower-case name is text.
        ValueCase{"LowerCase", "ct$", 0, "ct$"},
        ValueCase{"JournalOutsideTheSet", "JOURN$JOURNT$", 0, ""},
        ValueCase{"WebCamDisabled", "WCAM$", 0, ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Some names end in another name: BD$ ends in D$, and VL1$ in L1$. The longer one must come first,
// or replacing D$ would turn BD$ into "B" and a date. The loop compares each name with those after
// it, so a duplicate fails too. A new macro has to be placed by this rule and the count raised.
TEST_F(SimpleMacros, TheTableHasTwentyFiveNamesAndNoneLosesItsEndToAnEarlierOne) {
    const QStringList& names = qnd::publish::simpleMacroNames();
    ASSERT_EQ(names.size(), 25);
    for (qsizetype i = 0; i < names.size(); ++i)
        for (qsizetype j = i + 1; j < names.size(); ++j)
            EXPECT_FALSE(names[j].endsWith(names[i]))
                << qPrintable(names[j]) << " comes after " << qPrintable(names[i]);
    // Nothing is replaced after the last name, so a macro typed inside the title stays as text.
    EXPECT_EQ(names.last(), "TITLE$") << "the title is shown as typed";
}

// The note's CT$, L$ and VL2$ come later in the table than NOTE$, so they become "k0", "Home" and
// "View Away". The same CT$ and L$ in the title survive because TITLE$ is last. CD$CT$ shows that
// macros need no separator between them.
TEST_F(SimpleMacros, EveryOccurrenceIsReplacedAndLaterMacrosExpandEarlierValues) {
    SimpleMacroValues v = sample();
    v.note = QStringLiteral("Now CT$ at L$ (VL2$)");
    v.title = QStringLiteral("Weather CT$ at L$");
    EXPECT_EQ(replaceSimpleMacros(QStringLiteral("NOTE$|NOTE$|TITLE$|CD$CT$"), v),
              "Now k0 at Home (View Away)|Now k0 at Home (View Away)|Weather CT$ at L$|k1k0");
}

// inUse counts from zero, so its middle entry governs VL2$. Only the "View " prefix depends on the
// flag; the name is shown either way.
TEST_F(SimpleMacros, ALocationNotInUseIsNamedWithoutView) {
    SimpleMacroValues v = sample();
    v.inUse = {true, false, true};
    EXPECT_EQ(replaceSimpleMacros(QStringLiteral("VL1$|VL2$|VL3$"), v), "View Home|Away|View Far");
}

// An unset optional means the macro stays in the page as typed. Indexes 0 and 8 are the first and
// last key texts, and CW$ still giving "k2" shows that a gap does not shift the others.
TEST_F(SimpleMacros, AMissingStatisticsOrKeyTextLeavesItsMacro) {
    SimpleMacroValues v = sample();
    v.stats.reset();
    v.keyTexts[0].reset();
    v.keyTexts[8].reset();
    EXPECT_EQ(replaceSimpleMacros(QStringLiteral("ST$ CT$ CWC$ CW$"), v), "ST$ CT$ CWC$ k2");
    // An empty text is a value.
    v.keyTexts[0] = QString();
    // The optional now holds a null QString, which still counts as set, so the macro is replaced
    // by nothing.
    EXPECT_EQ(replaceSimpleMacros(QStringLiteral("[CT$]"), v), "[]");
}

// Both locations count from zero. The fragment needs the camera enabled and the two locations
// equal; the remote flag only chooses the picture's address.
struct FragmentCase {
    const char* name;
    bool enabled;
    int camLocation;
    bool remote;
    int pageLocation;
    const char* expected;
};

class WebCamFragment : public SimpleMacros, public ::testing::WithParamInterface<FragmentCase> {};

TEST_P(WebCamFragment, ShowsOnItsLocationsPageOnly) {
    const FragmentCase& c = GetParam();
    SimpleMacroValues v = sample(c.pageLocation);
    v.webCamEnabled = c.enabled;
    v.webCamLocation = c.camLocation;
    v.remoteWebCam = c.remote;
    // The address is set in every case, so the Local row also shows that it is ignored while the
    // remote flag is off.
    v.remoteWebCamURL = QStringLiteral("http://cam.example.invalid/now.jpg");
    EXPECT_EQ(replaceSimpleMacros(QStringLiteral("WCAM$"), v), QLatin1String(c.expected));
}

// In the Disabled row the locations match, so the flag alone must empty the fragment; in
// AnotherLocationsPage the camera is on and only the location differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebCamFragment,
    ::testing::Values(
        FragmentCase{"Local", true, 1, false, 1,
                     "<H4><CENTER>Current View of Away</CENTER></H4><P><CENTER><IMG "
                     "SRC=\"webcam.jpg\" ALIGN=\"BOTTOM\" BORDER=\"0\"></CENTER></P>"},
        FragmentCase{"Remote", true, 0, true, 0,
                     "<H4><CENTER>Current View of Home</CENTER></H4><P><CENTER><IMG "
                     "SRC=\"http://cam.example.invalid/now.jpg\" ALIGN=\"BOTTOM\" "
                     "BORDER=\"0\"></CENTER></P>"},
        FragmentCase{"AnotherLocationsPage", true, 1, false, 0, ""},
        FragmentCase{"Disabled", false, 0, true, 0, ""}),
    [](const auto& tc) { return std::string(tc.param.name); });

// Zero-based location 2 links to journal3.html. The entries bring an L$ of their own that must
// become "Far", so L$ has to be replaced after JOURNT$.
TEST_F(SimpleMacros, AJournalLocationGetsItsLinkAndEntries) {
    SimpleMacroValues v = sample(2);
    v.inJournalSet = true;
    v.journalHTML = QStringLiteral("<p>entries of L$</p>");
    EXPECT_EQ(replaceSimpleMacros(QStringLiteral("JOURN$|JOURNT$"), v),
              "<P><A HREF=\"journal3.html\" TARGET=\"frame489642\"><B><FONT SIZE=\"+1\">View "
              "Journal for Far</FONT></B></A></P>|<p>entries of Far</p>");
}

struct DateCase {
    const char* name;
    const char* zone;
    double at;
    const char* expected;
};

// Each row names its own zone, so this suite does not share the Chicago fixture.
class PageDate : public ::testing::TestWithParam<DateCase> {};

TEST_P(PageDate, IsLocalTimeWithEnglishMonthsWhateverTheLocale) {
    const DateCase& c = GetParam();
    qnd::test::ScopedTimeZone zone(c.zone);
    // A default-constructed QLocale takes the current default, which is put back before the check
    // so that later tests do not run in French.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QString text = qnd::publish::simplePageDate(c.at);
    QLocale::setDefault(saved);
    EXPECT_EQ(text, QLatin1String(c.expected));
}

// The same instant gives the 13th in Chicago and the 14th in Sydney, eleven hours ahead of UTC, so
// the day must come from the local time. 946688645 is 3845 seconds into 2000, hence 01:04:05.
INSTANTIATE_TEST_SUITE_P(
    Cases, PageDate,
    ::testing::Values(DateCase{"Chicago", "America/Chicago", kDecember, "14:05:09 13-Dec-08"},
                      DateCase{"Sydney", "Australia/Sydney", kDecember, "07:05:09 14-Dec-08"},
                      // Early in the morning of the first: two-digit day and year.
                      DateCase{"Padding", "UTC", 946688645.0, "01:04:05 01-Jan-00"},
                      DateCase{"September", "UTC", 1220227200.0, "00:00:00 01-Sep-08"}),
    [](const auto& tc) { return std::string(tc.param.name); });

// The entities are made after the values are filled in, since these letters come from the values.
// A degree sign becomes its Latin-1 number, 176, while the en dash becomes 150, its Windows-1252
// place, and not 8211. The snowman has no such number and ends as "?".
TEST_F(SimpleMacros, TheFinishedPageIsAsciiWithEntitiesForTheLatinLetters) {
    SimpleMacroValues v = sample();
    v.keyTexts[0] = QStringLiteral("21.3\u00B0C");
    v.locationNames[0] = QStringLiteral("Z\u00FCrich \u2013 S\u00FCd");
    v.title = QStringLiteral("Caf\u00E9 \u2603");
    EXPECT_EQ(qnd::publish::expandSimplePage(QStringLiteral("CT$ L$ TITLE$"), v),
              QByteArray("21.3&#176;C Z&#252;rich &#150; S&#252;d Caf&#233; ?"));
}

}  // namespace
}  // namespace simpletest
