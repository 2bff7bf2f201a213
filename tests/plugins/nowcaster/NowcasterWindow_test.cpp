// The settings window offscreen: reordering by drag (on the list and through the
// table's drop), the rule sheet in the user's units, the override's expiry line, and
// what OK, Cancel, close, delete and the factory defaults keep.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMimeData>
#include <QSpinBox>
#include <QTableView>
#include <memory>

#include "platform/PropertyList.h"
#include "plugins/nowcaster/NowcasterRule.h"
#include "plugins/nowcaster/NowcasterSheetLogic.h"
#include "plugins/nowcaster/nowcaster_fixture.h"
#include "plugins/nowcaster/window/CCSetupWindow.h"
#include "plugins/nowcaster/window/RuleDetailsSheet.h"
#include "plugins/nowcaster/window/RulesTableModel.h"
#include "support/CaseNames.h"

namespace qnd::test {
namespace {

using qnd::test::PrintTo;

// Builds rules that differ in name alone, with the other fields at their initial values. That is
// enough for tests that follow order or saving.
NowcasterRules named(const QStringList& names) {
    NowcasterRules rules;
    for (const QString& n : names) {
        NowcasterRule r;
        r.rule_name = n;
        rules.append(r);
    }
    return rules;
}

// Reduces a list to its names in order, so that two lists can be compared in one step and a
// failure prints readably.
QStringList namesOf(const NowcasterRules& rules) {
    QStringList names;
    for (const NowcasterRule& r : rules) names.append(r.rule_name);
    return names;
}

// ---- Reordering ----

struct DragCase {
    const char* name;
    // Row of the dragged rule in the list as it was before the move.
    int dragged;
    int dropRow;  // the gap before this row
    QStringList expected;
};

class NowcasterDrag : public ::testing::TestWithParam<DragCase> {};

// The gap is counted in the list before the dragged rule is taken out. For A dropped at 3,
// removing A moves the gap down to index 2, which gives B, C, A, D. Both the list function and the
// table model must make this correction.
TEST_P(NowcasterDrag, MovesTheRuleIntoTheGap) {
    const DragCase& c = GetParam();
    const NowcasterRules abcd = named({"A", "B", "C", "D"});
    EXPECT_EQ(namesOf(NowcasterRuleLogic::moveRule(abcd, c.dragged, c.dropRow)), c.expected);

    // The same through the table: what a drag writes is what its drop reads.
    NowcasterRules stored;
    // The model passes the reordered list to this callback, so the test can check both what the
    // table shows and what would be stored.
    RulesTableModel model([&stored](const NowcasterRules& moved) { stored = moved; });
    model.setRules(abcd);
    // mimeData hands ownership of the new object to its caller, hence the unique_ptr.
    std::unique_ptr<QMimeData> mime(model.mimeData({model.index(c.dragged, 0)}));
    ASSERT_TRUE(mime->hasFormat(RulesTableModel::kMimeType));
    model.dropMimeData(mime.get(), Qt::MoveAction, c.dropRow, 0, {});
    EXPECT_EQ(namesOf(model.rules()), c.expected);
    EXPECT_EQ(namesOf(stored), c.expected);
}

// Drop rows run from 0 to the list's size, so 4 means below D. For B in row 1 both gap 1 and gap 2
// touch its own place and must leave the order alone.
INSTANTIATE_TEST_SUITE_P(
    RulesABCD, NowcasterDrag,
    ::testing::Values(DragCase{"AIntoGapBetweenCAndD", 0, 3, {"B", "C", "A", "D"}},
                      DragCase{"ABelowD", 0, 4, {"B", "C", "D", "A"}},
                      DragCase{"DAboveA", 3, 0, {"D", "A", "B", "C"}},
                      DragCase{"BJustAboveItself", 1, 1, {"A", "B", "C", "D"}},
                      DragCase{"BJustBelowItself", 1, 2, {"A", "B", "C", "D"}}),
    [](const auto& p) { return std::string(p.param.name); });

// The dropped text "0" could pass for a row number, but it lacks the model's own mime type. Both
// the query and the drop must refuse it, and the callback fails the test if it is ever called.
TEST(NowcasterDragFromOutside, IsRefused) {
    RulesTableModel model([](const NowcasterRules&) { ADD_FAILURE() << "nothing may move"; });
    model.setRules(named({"A", "B"}));
    QMimeData text;
    text.setText(QStringLiteral("0"));
    EXPECT_FALSE(model.canDropMimeData(&text, Qt::MoveAction, 0, 0, {}));
    EXPECT_FALSE(model.dropMimeData(&text, Qt::MoveAction, 0, 0, {}));
    EXPECT_EQ(namesOf(model.rules()), (QStringList{"A", "B"}));
}

// ---- The rule sheet and the expiry line ----

using NowcasterSheet = NowcasterFixture;

// Thresholds are stored in Celsius and converted just for display. 0 is shown as 32, and a typed
// 41 is stored as (41 - 32) * 5 / 9 = 5.
TEST_F(NowcasterSheet, ShowsAndStoresThresholdsInTheUsersUnits) {
    host.setFahrenheit(true);
    start();
    NowcasterRule rule = NowcasterRuleLogic::newRule(host);
    rule.value_1 = 0.0;
    EXPECT_FLOAT_EQ(NowcasterSheetLogic::shownThreshold(rule, host), 32.0);

    RuleDetailsSheet sheet(host);
    // The menu has one entry per channel and its index is the channel number, which is why
    // kCloudBase can be used as an index below.
    ASSERT_EQ(sheet.channelMenu()->count(), 3);
    EXPECT_EQ(sheet.channelMenu()->itemText(kCloudBase), QStringLiteral("Cloud Base"));
    NowcasterRule stored;
    bool confirmed = false;
    sheet.showDetails(rule, [&](const NowcasterRule& r, bool ok) {
        stored = r;
        // Once a call reports ok, confirmed stays true, even if a later call were to report false.
        confirmed = confirmed || ok;
    });
    EXPECT_EQ(sheet.valueField()->text(), QStringLiteral("32"));
    EXPECT_EQ(sheet.unitsLabel()->text(), QStringLiteral("°F"));
    sheet.valueField()->setText(QStringLiteral("41"));
    sheet.resultField()->setText(QStringLiteral("Mild"));
    // OK takes the typed texts into the rule, hands it to the callback and hides the sheet.
    sheet.RuleDetailsOK();
    EXPECT_TRUE(confirmed);
    EXPECT_DOUBLE_EQ(stored.value_1, 5.0);
    EXPECT_EQ(stored.result_string, QStringLiteral("Mild"));
    EXPECT_FALSE(sheet.isVisible());
}

TEST_F(NowcasterSheet, ChangingTheChannelShowsItsUnits) {
    start();
    RuleDetailsSheet sheet(host);
    // No callback is supplied here, so the sheet must cope without one when it is cancelled below.
    sheet.showDetails(NowcasterRuleLogic::newRule(host), {});
    EXPECT_EQ(sheet.unitsLabel()->text(), QStringLiteral("°C"));
    sheet.channelMenu()->setCurrentIndex(kRain);
    // UpdateDetails copies the menu's choice into the sheet's rule and refreshes the units label.
    // The test calls it itself after changing the index.
    sheet.UpdateDetails();
    EXPECT_EQ(sheet.unitsLabel()->text(), QStringLiteral(" mm/h"));
    EXPECT_EQ(sheet.rule().station_channel_number_1, kRain);
    sheet.RuleDetailsCancel();
    // What UpdateDetails wrote stays.
    EXPECT_EQ(sheet.rule().station_channel_number_1, kRain);
}

struct ExpiryCase {
    const char* name;
    int hours;
    const char* suffix;
};

class NowcasterExpiryLine : public ::testing::TestWithParam<ExpiryCase> {};

// The expected date is built with the same default locale, so the test does not depend on the
// machine's language. The text between the date and the hours is left unchecked.
TEST_P(NowcasterExpiryLine, EndsWithTheHours) {
    const ExpiryCase& c = GetParam();
    const QDateTime when(QDate(2026, 3, 4), QTime(15, 30));
    const QString line = NowcasterSheetLogic::expiryLine(when, c.hours);
    const QString date = QLocale().toString(when.date(), QLocale::LongFormat);
    EXPECT_TRUE(line.startsWith(date)) << line.toStdString();
    EXPECT_TRUE(line.endsWith(QString::fromUtf8(c.suffix))) << line.toStdString();
}

// One hour takes the singular, and the other values take the plural.
INSTANTIATE_TEST_SUITE_P(Hours, NowcasterExpiryLine,
                         ::testing::Values(ExpiryCase{"One", 1, " (1 Hour)"},
                                           ExpiryCase{"Two", 2, " (2 Hours)"},
                                           ExpiryCase{"Five", 5, " (5 Hours)"}),
                         [](const auto& p) { return std::string(p.param.name); });

// ---- The window ----

class NowcasterSettingsWindow : public NowcasterFixture {
protected:
    // Starts the plug-in with a factory that builds the real window, then opens it from the menu.
    // The factory must have run by the time selectedFromMenu returns, because the pointer is
    // dereferenced straight after.
    CCSetupWindow& open() {
        Nowcaster& n = start([this](Nowcaster& plugIn) -> std::unique_ptr<NowcasterWindow> {
            auto w = std::make_unique<CCSetupWindow>(plugIn);
            // Stands in for the confirmation dialog, which would wait for a user. It records each
            // question and reads answer at the moment of asking, so a test can change its reply
            // between two calls.
            w->setConfirm([this](const QString& title, const QString& message) {
                questions.append(title + QStringLiteral(": ") + message);
                return answer;
            });
            // A plain pointer is kept for the tests, while ownership leaves with the returned
            // unique_ptr.
            window = w.get();
            return w;
        });
        n.selectedFromMenu();
        return *window;
    }
    // Reads the names from disk and not from the shared state, which shows whether a change was
    // really saved. An unreadable file gives an empty list, just as a file without rules does.
    QStringList fileNames() const {
        const PropertyListResult file = readPropertyListFile(rulesPath);
        return file.ok() ? namesOf(NowcasterRuleFile::fromPropertyList(file.value).value)
                         : QStringList{};
    }

    CCSetupWindow* window = nullptr;
    QStringList questions;
    bool answer = true;
};

TEST_F(NowcasterSettingsWindow, DeleteAsksFirstAndSaves) {
    CCSetupWindow& w = open();
    ASSERT_EQ(w.rulesModel()->rowCount(), 10);
    w.deleteRule();  // nothing selected: nothing asked, nothing gone
    EXPECT_TRUE(questions.isEmpty());

    // Row 1 is "Heavy Rain", the second default. Refusing the first question leaves the row
    // selected, so the second deleteRule asks about the same rule.
    w.ruleBrowser()->selectRow(1);
    answer = false;
    w.deleteRule();
    EXPECT_EQ(w.rulesModel()->rowCount(), 10);
    answer = true;
    w.deleteRule();
    // The refused question counts too, but the call without a selection added none.
    ASSERT_EQ(questions.size(), 2);
    EXPECT_EQ(questions.last(),
              QStringLiteral("Delete Current Conditions Rule Check: Sure you want to delete the "
                             "rule 'Heavy Rain'?"));
    EXPECT_EQ(w.rulesModel()->rowCount(), 9);
    // Deleting writes the file at once, without waiting for OK.
    EXPECT_FALSE(fileNames().contains(QStringLiteral("Heavy Rain")));
}

TEST_F(NowcasterSettingsWindow, CancelAfterFactoryDefaultsBringsBackTheFile) {
    CCSetupWindow& w = open();
    // "Mine" is saved first so that Cancel has a file to return to that differs from the defaults.
    // The state was changed behind the window's back, so kickBrowser makes the table catch up.
    state().setRules(named({"Mine"}));
    ASSERT_TRUE(state().saveRulesArray());
    w.kickBrowser();

    w.factoryDefaults();
    // value(0) yields an empty string when nothing was asked, so a missing question fails the
    // comparison and does not index out of range.
    EXPECT_EQ(questions.value(0),
              QStringLiteral("Revert To Factory Defaults: Sure you want to restore the factory "
                             "default rules?"));
    EXPECT_EQ(w.rulesModel()->rowCount(), 10);
    EXPECT_EQ(fileNames(), QStringList{"Mine"}) << "written only on OK or close";
    // Cancel reads the file again, which discards the ten defaults held in memory, and hides the
    // window.
    w.handle_Cancel();
    EXPECT_EQ(namesOf(state().getCurrentRules()), QStringList{"Mine"});
    EXPECT_EQ(fileNames(), QStringList{"Mine"});
    EXPECT_FALSE(w.isVisible());
}

// OK and closing the window are separate ways out, and both must save. Each is given its own list,
// so the second check cannot pass on what the first one wrote.
TEST_F(NowcasterSettingsWindow, OkAndCloseSaveTheList) {
    CCSetupWindow& w = open();
    w.factoryDefaults();
    state().setRules(named({"X", "Y"}));
    w.handle_OK();
    EXPECT_EQ(fileNames(), (QStringList{"X", "Y"}));
    w.show();
    state().setRules(named({"Z"}));
    w.close();
    EXPECT_EQ(fileNames(), QStringList{"Z"});
}

TEST_F(NowcasterSettingsWindow, NewRuleHasNoResultAndOpensTheSheet) {
    CCSetupWindow& w = open();
    // 30 > 0 makes the new rule's condition hold, yet its result is empty, so the window must go
    // on showing "N/A" and not a blank line.
    host.setValue(kTemperature, 30.0f);
    w.newRule();
    ASSERT_EQ(w.rulesModel()->rowCount(), 11);
    const NowcasterRule added = state().getCurrentRules().last();
    EXPECT_EQ(added.rule_name, QStringLiteral("New Rule"));
    EXPECT_TRUE(added.result_string.isEmpty());
    // A new rule is in the file straight away, before its sheet is confirmed.
    EXPECT_EQ(fileNames().size(), 11);
    ASSERT_NE(w.ruleSheet(), nullptr);
    EXPECT_TRUE(w.ruleSheet()->isVisible());
    EXPECT_EQ(w.resultString()->text(), QStringLiteral("N/A"));
}

TEST_F(NowcasterSettingsWindow, OverrideCheckboxStepperAndExpiry) {
    CCSetupWindow& w = open();
    // Gives the rules an answer, "Clear", to return to when the override ends.
    host.setValue(kCloudBase, 4600.0f);
    EXPECT_FALSE(w.manualOverrideTextBox()->isEnabled());
    w.manualOverrideTextBox()->setText(QStringLiteral("Snow"));
    // Ticking the box takes the text already typed and starts the override with two hours, 7200
    // seconds from now.
    w.manualOverrideCheckbox()->click();
    EXPECT_TRUE(state().getManualOverride());
    EXPECT_DOUBLE_EQ(state().getExpiry(), clock.now() + 7200.0);
    EXPECT_EQ(w.hoursClicker()->value(), 2);
    EXPECT_TRUE(w.dateString()->text().endsWith(QStringLiteral(" (2 Hours)")));
    EXPECT_EQ(w.resultString()->text(), QStringLiteral("Snow"));
    EXPECT_EQ(state().getCC(), QStringLiteral("Snow"));

    // Changing the hours sets a new expiry at once, and the line follows with the singular form.
    w.hoursClicker()->setValue(1);
    EXPECT_DOUBLE_EQ(state().getExpiry(), clock.now() + 3600.0);
    EXPECT_TRUE(w.dateString()->text().endsWith(QStringLiteral(" (1 Hour)")));

    // One second past the 3600, because the override still holds at the exact expiry moment. The
    // refresh by kickBrowser is what notices it, clears the checkbox and brings the rules' answer
    // back.
    clock.advance(3601.0);
    w.kickBrowser();
    EXPECT_FALSE(w.manualOverrideCheckbox()->isChecked());
    EXPECT_FALSE(w.manualOverrideTextBox()->isEnabled());
    EXPECT_EQ(w.resultString()->text(), QStringLiteral("Clear"));
    EXPECT_TRUE(host.logged(QStringLiteral("Manual current conditions override switched off.")));
}

}  // namespace
}  // namespace qnd::test
