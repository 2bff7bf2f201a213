// The built-in templates end to end: the page set of one and of three locations,
// with the clock and the time zone pinned, compared byte for byte with the pages
// kept under golden/, and every page parsed by html5lib in strict mode.

#include <gtest/gtest.h>

#include <QDir>
#include <QLocale>

#include "publish/simple/SimplePageMacros.h"
#include "publish/simple/SimplePageSet.h"
#include "simple_fixture.h"
#include "support/CaseNames.h"

namespace simpletest {
namespace {

using qnd::test::PrintTo;

// The result ends with a slash, so page names are appended directly.
QString goldenDir(const QString& name) {
    return qnd::test::sourceDir() + QStringLiteral("/tests/publish/simple/golden/") + name +
           QLatin1Char('/');
}

// The name is both the test's name and the folder below golden/, so renaming a case means renaming
// its folder. The first location is always in use.
struct GoldenCase {
    const char* name;
    bool second, third;
    bool journals;
};

class GoldenPages : public SimpleFixture, public ::testing::WithParamInterface<GoldenCase> {
protected:
    // The kept pages contain these values, so a change to a text here needs the golden files
    // brought into line.
    GoldenPages() {
        // Key texts as a station's data manager writes them.
        const char* const texts[3][9] = {
            {"-2.5\u00B0C (+0.4)", "-6.1\u00B0C (-0.2)", "12.0 km/h (+1.5)", "NNW",
             "1016.2 hPa (+0.3)", "0.00 mm/h (0.00)", "Light snow", "13 Dec 2008 14:04",
             "-7.9\u00B0C (-0.6)"},
            {"14.2\u00B0C (0.0)", "9.0\u00B0C (0.0)", "9.3 km/h (0.0)", "West", "1021.0 hPa (0.0)",
             "0.00 mm/h (0.00)", "Clear", "13 Dec 2008 11:56", "14.2\u00B0C (0.0)"},
            {"27.0\u00B0C (0.0)", "17.1\u00B0C (0.0)", "20.4 km/h (0.0)", "North East",
             "1009.5 hPa (0.0)", "0.00 mm/h (0.00)", "Partly cloudy", "14 Dec 2008 07:00",
             "27.0\u00B0C (0.0)"}};
        // The rows are locations and the columns key indexes, in the order the macros read them:
        // temperature first, wind chill ninth. fromUtf8 is needed for the degree signs.
        for (size_t l = 0; l < 3; ++l)
            for (size_t k = 0; k < 9; ++k) host.keyTexts[l][k] = QString::fromUtf8(texts[l][k]);
        host.stats = QStringLiteral(
            "Home Farm\n  Temperature  high -1.0\u00B0C at 13:10  low -8.4\u00B0C at 06:55\n"
            "  Rain today   0.0 mm\n");
        defaults_.set(qnd::setting::wpLocNotes(1),
                      QStringLiteral("<p>Our station stands in the orchard. Now CT$.</p>"));
        // An empty note covers a page on which NOTE$ is replaced by nothing.
        defaults_.set(qnd::setting::wpLocNotes(2), QString());
        defaults_.set(qnd::setting::wpLocNotes(3),
                      QStringLiteral("<p>Observed at the airport.</p>"));
        defaults_.set(qnd::setting::wpTitleText, QStringLiteral("Home Farm Weather"));
    }
};

TEST_P(GoldenPages, MatchTheKeptPagesAndParseWithoutErrors) {
    const GoldenCase& c = GetParam();
    setInUse(true, c.second, c.third);
    defaults_.set(qnd::setting::wpAddJournal, c.journals);
    // The menu value 6 selects all three locations, but counts only when the case turns journals
    // on.
    defaults_.set(qnd::setting::wpJournalLocationMenu, 6);
    // The pages never follow the user's locale.
    const QLocale saved;
    // A month name taken from this locale would read "Dez" instead of "Dec" and so differ from the
    // kept page.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    qnd::publish::SimplePageSet set(host, defaults_, builtInTemplates());
    // Only the HTML pages are compared, so the pictures are not saved here.
    set.createMainPage(host.stats);
    QLocale::setDefault(saved);
    EXPECT_EQ(host.logLines(), QStringList());

    const QString golden = goldenDir(QLatin1String(c.name));
    const QStringList pages = QDir(web()).entryList({"*.html"}, QDir::Files, QDir::Name);
    // Both listings are sorted by name and compared whole, so a page too many is caught as well as
    // one too few.
    EXPECT_EQ(pages, QDir(golden).entryList({"*.html"}, QDir::Files, QDir::Name));
    QStringList paths;
    for (const QString& page : pages) {
        paths << web() + QLatin1Char('/') + page;
        const QByteArray expected = qnd::test::readFile(golden + page);
        // A difference is recorded without stopping, so one run reports all differing pages, each
        // with its new text in full.
        if (webFile(page) != expected)
            ADD_FAILURE() << qPrintable(page) << " differs from " << qPrintable(golden + page)
                          << "; it is:\n"
                          << webFile(page).constData();
    }

    QByteArray out, err;
    // The script gets all the pages in one call and must exit with 0; its output is shown only on
    // failure.
    const int rc =
        qnd::test::runProgram(QStringLiteral("/usr/bin/python3"),
                              QStringList{qnd::test::sourceDir() +
                                          QStringLiteral("/tests/publish/simple/html5_strict.py")} +
                                  paths,
                              {}, &out, &err);
    EXPECT_EQ(rc, 0) << out.constData() << err.constData();
}

INSTANTIATE_TEST_SUITE_P(Cases, GoldenPages,
                         ::testing::Values(GoldenCase{"one", false, false, false},
                                           GoldenCase{"three", true, true, true}),
                         [](const auto& tc) { return std::string(tc.param.name); });

// The templates are joined into one text, so a macro need appear in only one of them. A name added
// to the macro table must therefore also be used in a built-in template.
TEST_F(SimpleFixture, EveryMacroAppearsInTheBuiltInTemplates) {
    QByteArray all;
    for (const QString& name : QDir(builtInTemplates()).entryList({"*.html"}, QDir::Files))
        all += qnd::test::readFile(builtInTemplates() + name);
    for (const QString& macro : qnd::publish::simpleMacroNames())
        EXPECT_TRUE(all.contains(macro.toLatin1())) << qPrintable(macro);
}

}  // namespace
}  // namespace simpletest
