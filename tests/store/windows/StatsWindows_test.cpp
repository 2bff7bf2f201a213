// The statistics window and the query dialog, driven headless: the busy indicator
// and the text, the Query button, the dialog's periods, dates and answers.

#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QComboBox>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTextEdit>

#include "store/StatsManager_fixture.h"
#include "store/windows/QueryDialog.h"
#include "store/windows/StatsWindow.h"
#include "support/TestSupport.h"

namespace {

using statstest::rec;

// Checks the statistics window and the query dialog against stores with known readings. The window
// only requests its text through a callback and is busy until displayStatsString hands the text
// in, so a test plays both sides. The dialog turns its tab, menus and date fields into a
// StatsQuery, and its find button shows the answer as a sentence. Tests that query call station()
// or another loader first, since the dialog takes its dates and indexes from the loaded data.
// Expected dates all follow from now(), 12:30 on 3 May 2024.
class StatsWindowsTest : public statstest::StatsManagerTest {
protected:
    static double now() { return at(2024, 5, 3, 12, 30); }

    /// The station on 3 May: 10 degrees every ten minutes, 20 degrees at 08:00.
    void station() {
        // Step k lies k times ten minutes after midnight, so k == 48 is 480 minutes, 08:00. The 76
        // steps, 0 to 75, end at 750 minutes, 12:30, the minute now() gives.
        writeMinutes(0, 2024, 5,
                     every(10, 3, 0, 0, 76, [](int k) { return rec(k == 48 ? 20.0f : 10.0f); }));
        load(0, now());
    }
};

TEST_F(StatsWindowsTest, TheWindowShowsTheTextItIsHanded) {
    int requests = 0;
    // The callback only counts and builds no text, so the window has to stay busy until the test
    // hands one over.
    StatsWindow window([&] { ++requests; }, *defaults_);
    window.show();
    EXPECT_FALSE(window.isBusy());
    window.doStats();
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(window.isBusy());

    StatsText text;
    text.append(QStringLiteral("Statistics as of 12:30 PM 03-May-2024"), StatsText::Font::User, 14);
    text.append(QStringLiteral("\n\tMaximum: 28 days: 18.0   "), StatsText::Font::FixedPitch, 9);
    window.displayStatsString(text.toHtml());
    EXPECT_FALSE(window.isBusy());
    // The text goes in as HTML, so this also checks that tabs, line breaks and trailing spaces
    // survive, on which the fixed-pitch columns depend.
    EXPECT_EQ(window.textView()->toPlainText(), text.toPlainText());
    // At the end of the document the cursor carries the format of the last run appended, the 9
    // point fixed-pitch one.
    QTextCursor c(window.textView()->document());
    c.movePosition(QTextCursor::End);
    EXPECT_TRUE(c.charFormat().font().fixedPitch() ||
                c.charFormat().fontFamilies().toStringList().contains(QStringLiteral("monospace")));
    EXPECT_EQ(c.charFormat().font().pointSize(), 9);

    // Starts as YES so that the NO read afterwards comes from closing the window.
    defaults_->setString(QStringLiteral("StatsWinOpen"), QStringLiteral("YES"));
    window.close();
    EXPECT_EQ(defaults_->stringForKey(QStringLiteral("StatsWinOpen")), QStringLiteral("NO"));
}

/// The style's animations running on a widget (a style parents them to it).
int runningAnimations(const QWidget* w) {
    int running = 0;
    for (const QAbstractAnimation* a : w->findChildren<QAbstractAnimation*>()) {
        // The comparison adds 1 for a running animation and 0 for a paused or stopped one.
        running += a->state() == QAbstractAnimation::Running;
    }
    return running;
}

TEST_F(StatsWindowsTest, TheBusyIndicatorIsStoppedOnceTheTextIsIn) {
    StatsWindow window([] {}, *defaults_);
    window.show();
    EXPECT_FALSE(window.spinner()->isVisible()) << "nothing is being built";
    window.doStats();
    EXPECT_TRUE(window.spinner()->isVisible());
    // Waited for, not checked at once, because the animation need not have started when doStats()
    // returns.
    EXPECT_TRUE(qnd::test::waitUntil([&] { return runningAnimations(window.spinner()) > 0; }))
        << "a busy bar moves";

    window.displayStatsString(QStringLiteral("<p>Statistics</p>"));
    EXPECT_FALSE(window.isBusy());
    EXPECT_FALSE(window.spinner()->isVisible());
    // At rest nothing keeps animating it, or waking the program to draw it.
    EXPECT_TRUE(qnd::test::waitUntil([&] { return runningAnimations(window.spinner()) == 0; }));
}

TEST_F(StatsWindowsTest, TheDialogStartsOnTheLastDayWithFixedDates) {
    station();
    StatsManager m(stats, *defaults_);
    QueryDialog dialog(m, stats, *defaults_);
    EXPECT_EQ(dialog.toDate()->text(), QStringLiteral("12:30 05/03/24"));
    // The first period is the 24 hours up to the newest minute, which has index 0. The start falls
    // on 2 May, before the first reading, and still gets an index.
    EXPECT_EQ(dialog.fromDate()->text(), QStringLiteral("12:30 05/02/24"));
    EXPECT_EQ(dialog.toIndex(), 0);
    EXPECT_EQ(dialog.fromIndex(), dms_[0]->getIndexFromDate(at(2024, 5, 2, 12, 30)));
    EXPECT_FALSE(dialog.fromDate()->isEnabled());
    EXPECT_FALSE(dialog.toDate()->isEnabled());
    EXPECT_EQ(dialog.dateMenu()->currentIndex(), 0);
    EXPECT_EQ(dialog.locationMenu()->itemText(1), QStringLiteral("Town"));
}

TEST_F(StatsWindowsTest, ThePeriodMenu) {
    station();
    StatsManager m(stats, *defaults_);
    QueryDialog dialog(m, stats, *defaults_);
    struct Case {
        int item;
        const char* from;
        bool datesEnabled;
    };
    // Item 1 goes back 7 days, item 2 30 days and item 3 365 days; 29 February 2024 lies in
    // between, so the last gives 4 May 2023 and not 3 May. Item 4 must directly follow item 0, as
    // it keeps the dates already shown.
    const std::vector<Case> cases =
        {
            {1, "12:30 04/26/24", false}, {2, "12:30 04/03/24", false},
            {3, "12:30 05/04/23", false}, {0, "12:30 05/02/24", false},
            {4, "12:30 05/02/24", true},  // free entry: the dates stay as they are
        };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        dialog.dateMenuAction(c.item);
        EXPECT_EQ(dialog.fromDate()->text(), QString::fromLatin1(c.from));
        // The period's index is that of the minute the date shows.
        EXPECT_EQ(dialog.fromIndex(),
                  dms_[0]->getIndexFromDate(dms_[0]->getDateFromIndex(dialog.fromIndex())));
        EXPECT_EQ(dialog.toDate()->text(), QStringLiteral("12:30 05/03/24"));
        EXPECT_EQ(dialog.fromDate()->isEnabled(), c.datesEnabled);
        EXPECT_EQ(dialog.toDate()->isEnabled(), c.datesEnabled);
    }
    // Item 4 has just enabled the fields, so finding them disabled shows that an unknown item
    // locks them as well as logging the error.
    dialog.dateMenuAction(-1);
    EXPECT_FALSE(dialog.fromDate()->isEnabled());
    EXPECT_TRUE(stats.console.contains(
        QStringLiteral("Error in QueryDialog:dateMenuAction - hit default")));
}

TEST_F(StatsWindowsTest, TheQueryTheDialogDescribes) {
    station();
    StatsManager m(stats, *defaults_);
    QueryDialog dialog(m, stats, *defaults_);
    struct Case {
        int tab;
        int item;
        int dataType;
    };
    // The tab gives the kind of query, as tab + 1, and the item the quantity within that tab's
    // menu. The menus differ: rain rate is item 4 under averages but item 0 under totals.
    const std::vector<Case> cases = {
        {0, 0, DataType::Temperature}, {0, 3, DataType::WindSpeed}, {1, 1, DataType::Dewpoint},
        {2, 2, DataType::Pressure},    {2, 4, DataType::RainRate},  {3, 0, DataType::RainRate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab * 10 + c.item);
        dialog.tabs()->setCurrentIndex(c.tab);
        // Indexed by tab number, so the order has to be that of the tabs: maximum, minimum,
        // average, total.
        QComboBox* menus[] = {dialog.maximumMenu(), dialog.minimumMenu(), dialog.averageMenu(),
                              dialog.totalMenu()};
        menus[c.tab]->setCurrentIndex(c.item);
        dialog.locationMenu()->setCurrentIndex(2);
        StatsQuery q;
        dialog.convertDialogToQuery(&q);
        EXPECT_EQ(q.query_type, c.tab + 1);
        EXPECT_EQ(q.data_type, c.dataType);
        EXPECT_EQ(q.location, 2);
        EXPECT_EQ(static_cast<std::uint32_t>(q.marker), StatsQuery::kDialogMarker);
    }
    // Menu positions are not data type codes: item 7 stands for code 8.
    EXPECT_EQ(QueryDialog::dataTypeForMenuItem(7), 8);

    // Dates typed in: the dialog's own form, a plain description, or anything else
    // (taken as now).
    dialog.dateMenuAction(4);
    dialog.fromDate()->setText(QStringLiteral("2024-05-03 06:30:00 +0200"));
    dialog.toDate()->setText(QStringLiteral("not a date"));
    StatsQuery q;
    // The conversion also rewrites the two fields in the dialog's own form. The unreadable end
    // date becomes 12:30 on 3 May, the newest minute, hence index 0.
    dialog.convertDialogToQuery(&q);
    EXPECT_EQ(dialog.fromDate()->text(), QStringLiteral("06:30 05/03/24"));
    EXPECT_EQ(dialog.toDate()->text(), QStringLiteral("12:30 05/03/24"));
    EXPECT_EQ(q.from_index, dms_[0]->getIndexFromDate(at(2024, 5, 3, 6, 30)));
    EXPECT_EQ(q.to_index, 0);
}

TEST_F(StatsWindowsTest, FindAnswersInTheResultsView) {
    station();
    StatsManager m(stats, *defaults_);
    // Called for its side effect, with the result dropped: it has to run before the search, whose
    // sentence contains the unit °C.
    m.getStatsString();  // the unit texts
    QueryDialog dialog(m, stats, *defaults_);
    dialog.tabs()->setCurrentIndex(0);
    dialog.maximumMenu()->setCurrentIndex(0);
    dialog.locationMenu()->setCurrentIndex(0);
    // The button is looked up by object name; renaming it in the dialog makes findChild return
    // null here.
    dialog.findChild<QPushButton*>(QStringLiteral("find"))->click();
    // The reading of 08:00, at its own minute.
    EXPECT_EQ(dialog.resultsTextField()->toPlainText(),
              QStringLiteral("The highest temperature recorded for Home over the above date range "
                             "is 20.0 °C on 03-May-2024 at 08:00 AM."));
    QTextCursor c(dialog.resultsTextField()->document());
    c.movePosition(QTextCursor::End);
    EXPECT_EQ(c.charFormat().font().pointSize(), 12);
}

TEST_F(StatsWindowsTest, QuantitiesNoReadingHeldShowNotAvailable) {
    temperatureAndPressureAlone();
    // The other two locations are switched off both in the fixture and in stats.inUse, so that the
    // two agree on location 0 alone.
    setInUse(1, false);
    setInUse(2, false);
    stats.inUse = {true, false, false};
    StatsManager m(stats, *defaults_);
    StatsText text;
    m.getStatsString(text);
    StatsWindow window([] {}, *defaults_);
    window.displayStatsString(text.toHtml());
    const QString shown = window.textView()->toPlainText();
    EXPECT_TRUE(shown.contains(QStringLiteral("\nHighest recorded wind speed: N/A\n")));
    EXPECT_TRUE(shown.contains(QStringLiteral(
        "\nWind Chill (°C)\n"
        "\tMaximum: 28 days: N/A      7 days: N/A      24hrs: N/A      Today: N/A\n"
        "\tMinimum: 28 days: N/A      7 days: N/A      24hrs: N/A      Today: N/A\n"
        "\tAverage: 28 days: N/A      7 days: N/A      24hrs: N/A      Today: N/A    \n")));
    EXPECT_TRUE(shown.contains(QStringLiteral(
        "\tMaximum: 28 days: 20.0     7 days: 20.0     24hrs: 20.0     Today: 12.0\n")));
    // A quantity without readings has to appear as N/A and never as a huge number.
    EXPECT_FALSE(shown.contains(QStringLiteral("10000")));

    // The query dialog over the last 24 hours: the measured quantity at its minute,
    // the others without a figure.
    QueryDialog dialog(m, stats, *defaults_);
    dialog.locationMenu()->setCurrentIndex(0);
    struct Case {
        int tab;
        int item;
        const char* sentence;
    };
    // Only temperature has a figure with its date and time. The other sentences end in N/A with no
    // moment after it, one or more for each kind of query.
    const std::vector<Case> cases = {
        {0, 0,
         "The highest temperature recorded for Home over the above date range is 20.0 °C on "
         "02-May-2024 at 02:00 PM."},
        {0, 3, "The highest wind speed recorded for Home over the above date range is N/A."},
        {1, 1, "The lowest dew point recorded for Home over the above date range is N/A."},
        {2, 3, "The average wind speed for Home over the above date range is N/A."},
        {3, 0, "The total precipitation recorded for Home over the above date range is N/A."},
    };
    QComboBox* menus[] = {dialog.maximumMenu(), dialog.minimumMenu(), dialog.averageMenu(),
                          dialog.totalMenu()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sentence);
        dialog.tabs()->setCurrentIndex(c.tab);
        menus[c.tab]->setCurrentIndex(c.item);
        // The one dialog is used for all cases, so the exact comparison below also shows that a
        // new answer replaces the old one.
        dialog.findChild<QPushButton*>(QStringLiteral("find"))->click();
        EXPECT_EQ(dialog.resultsTextField()->toPlainText(), QString::fromUtf8(c.sentence));
    }
}

TEST_F(StatsWindowsTest, TheQueryButtonOpensTheDialogAsASheetUntilCancel) {
    station();
    StatsManager m(stats, *defaults_);
    StatsWindow window([] {}, *defaults_);
    // The window is the dialog's Qt parent and deletes it, so the test must not. As the window is
    // declared after m, both are gone before the manager the dialog refers to.
    auto* dialog = new QueryDialog(m, stats, *defaults_, &window);
    window.setQueryDialog(dialog);
    window.show();
    window.findChild<QPushButton*>(QStringLiteral("query"))->click();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), &window);
    dialog->findChild<QPushButton*>(QStringLiteral("cancel"))->click();
    EXPECT_FALSE(dialog->isVisible());
    // It keeps its frame for the next time.
    EXPECT_FALSE(defaults_->stringForKey(QStringLiteral("QueryDialog Frame")).isEmpty());
}

}  // namespace
