// The rule editor and the rule tester, driven offscreen: OK's refusals and a save
// that fails shown as window-modal messages, edits kept through a test, the tester's
// result, the pop-ups' switches, the file chooser, and a rule deleted while it is
// open in the editor.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMutexLocker>
#include <QPushButton>
#include <QTextEdit>

#include "alerts/rules/RulesFile.h"
#include "alerts/rules/TovrinRulesController.h"
#include "alerts/windows/RuleEditorWindow.h"
#include "alerts/windows/RuleTestSender.h"
#include "alerts/windows/RuleTesterWindow.h"
#include "support/FakeAlertHost.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::FakeAlertHost;

// These tests press the editor's and tester's own buttons and fields, then check the widgets, the
// rule store and the rules file read back from disk. start() builds the store over a plist in a
// scratch folder, then the tester, then the editor, which is handed both. A rule reaches the store
// only through OK, while the tester works on the editor's unsaved fields. This class stands in for
// the sender and appends to both lists on each call, so an index in rules matches the same index
// in snapshots.
class RecordingTestSender final : public RuleTestSender {
public:
    void sendTest(const RuleDictionary& rule, const CurrentAlertData& data) override {
        rules.append(rule);
        snapshots.append(data);
    }
    QList<RuleDictionary> rules;
    QList<CurrentAlertData> snapshots;
};

/// The visible message boxes among the application's windows.
QList<QMessageBox*> visibleMessages() {
    QList<QMessageBox*> boxes;
    // A message box is a window of its own even when it has a parent, so the editor's boxes are
    // found here too.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // Hidden boxes are passed over because a dismissed box may exist a little longer; a test
        // can expect an empty list right after clicking OK.
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) boxes.append(box);
    }
    return boxes;
}

QStringList buttonTexts(QMessageBox* box) {
    QStringList texts;
    for (QAbstractButton* b : box->buttons()) texts.append(b->text());
    return texts;
}

/// Chooses an item as the user does: the pop-up's action follows.
void choose(QComboBox* combo, int index) {
    combo->setCurrentIndex(index);
    // Qt emits activated only for a choice made by the user, not for setCurrentIndex, so it is
    // sent by hand. The index is set first so that a slot reading the combo sees the new item.
    Q_EMIT combo->activated(index);
}

RuleDictionary temperatureAbove(const QString& name, const char* value, int location = 0) {
    RuleDictionary rule;
    rule.ruleName = name;
    // The order is variable item, condition item, then the value as typed text. Items 1 and 4 mean
    // temperature above: with "20", a reading of 25 triggers and 15 does not. The other two
    // clauses keep their defaults.
    rule.conditions[0] = {1, 4, QString::fromUtf8(value)};
    rule.emailTextView = QStringLiteral("N$ mail");
    rule.emailClearTextView = QStringLiteral("N$ clear");
    rule.alertClearMinutes = QStringLiteral("120");
    rule.locationMenu = location;
    return rule;
}

class RuleWindows : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name picks the folder, so tests of this fixture do not share a rules
        // file. Only the path is made here; the plist appears when start() or a save writes it.
        path_ = qnd::test::makeScratchFolder(QString::fromUtf8(
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) +
                QStringLiteral("/QND rules.plist");
    }
    void TearDown() override {
        // The list is a copy taken before the loop, so closing a box does not disturb the
        // iteration.
        for (QMessageBox* box : visibleMessages()) box->close();
        // Reverse order of construction: the editor was given references to the store and the
        // tester, so it goes before them.
        editor_.reset();
        tester_.reset();
        store_.reset();
        // No event loop runs between tests, so objects handed to deleteLater would otherwise live
        // on into the next one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void start(const QList<RuleDictionary>& rules = {}) {
        // With no rules no file is written, and the store starts on a path where nothing exists.
        // Given rules are on disk before the store is built, since no test tells it to load them
        // later.
        if (!rules.isEmpty()) {
            ASSERT_TRUE(rulesfile::write(path_, rules).ok());
        }
        store_ = std::make_unique<TovrinRulesController>(
            host_, lock_, [](int) {}, path_);
        tester_ = std::make_unique<RuleTesterWindow>(host_, &sender_);
        editor_ = std::make_unique<RuleEditorWindow>(*store_, host_, *tester_);
    }

    QString path_;
    FakeAlertHost host_;
    AlertLock lock_;
    RecordingTestSender sender_;
    // Members are destroyed in reverse order, so these three come after the host, lock and sender
    // that they are given by reference or pointer.
    std::unique_ptr<TovrinRulesController> store_;
    std::unique_ptr<RuleTesterWindow> tester_;
    std::unique_ptr<RuleEditorWindow> editor_;
};

}  // namespace

TEST_F(RuleWindows, MenusListTheirItemsInCodeOrder) {
    start();
    for (int clause = 0; clause < 3; ++clause) {
        // A rule keeps the item's index, not its text, so moving an item would change the meaning
        // of rules already saved.
        EXPECT_EQ(editor_->varMenu(clause)->count(), 12);
        EXPECT_EQ(editor_->varMenu(clause)->itemText(7), QStringLiteral("Rain Rate"));
        EXPECT_EQ(editor_->varMenu(clause)->itemText(11), QStringLiteral("Humidity"));
        EXPECT_EQ(editor_->conditionMenu(clause)->count(), 8);
    }
    EXPECT_EQ(editor_->logical1Menu()->itemText(1), QStringLiteral("AND"));
    EXPECT_EQ(editor_->logical2Menu()->itemText(2), QStringLiteral("OR"));
    EXPECT_EQ(editor_->locationMenu()->count(), 7);
}

TEST_F(RuleWindows, ANewRuleOpensWithItsDefaults) {
    start();
    editor_->newRule();
    EXPECT_TRUE(editor_->isVisible());
    EXPECT_EQ(editor_->windowTitle(), QStringLiteral("New Custom Alert"));
    EXPECT_EQ(editor_->ruleNameField()->text(), QStringLiteral("New Custom Alert"));
    EXPECT_EQ(editor_->alertClearMinutes()->text(), QStringLiteral("120"));
    EXPECT_EQ(editor_->launchPath()->text(), QStringLiteral("Launch Path"));
    EXPECT_TRUE(editor_->emailCheckBox()->isChecked());
    EXPECT_FALSE(editor_->smsCheckBox()->isChecked());
    // N$ becomes the rule's name when the mail is built, so both default texts name their rule.
    EXPECT_TRUE(editor_->emailTextView()->toPlainText().contains(QStringLiteral("N$")));
    EXPECT_TRUE(editor_->emailClearTextView()->toPlainText().contains(QStringLiteral("N$")));
    // Only the first clause is open in a new rule; the later ones wait for an operator to join
    // them.
    EXPECT_FALSE(editor_->varMenu(1)->isEnabled());
    EXPECT_FALSE(editor_->logical2Menu()->isEnabled());
    EXPECT_FALSE(editor_->conditionVariable(2)->isEnabled());
}

TEST_F(RuleWindows, OkWithoutANameShowsARuleErrorAndStoresNothing) {
    start();
    editor_->newRule();
    // A new rule comes with a name already filled in, so it has to be cleared to reach the
    // refusal.
    editor_->ruleNameField()->clear();
    editor_->conditionVariable(0)->setText(QStringLiteral("Rain"));
    editor_->okButton()->click();

    // The click has returned while the box is still up, so the message does not block its caller.
    // That lets the test inspect it and answer it below.
    const QList<QMessageBox*> boxes = visibleMessages();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowTitle(), QStringLiteral("Rule Error"));
    EXPECT_EQ(boxes[0]->text(), QStringLiteral("Please give this rule a name"));
    EXPECT_EQ(buttonTexts(boxes[0]), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(boxes[0]->windowModality(), Qt::WindowModal);
    EXPECT_EQ(boxes[0]->parentWidget(), editor_.get());
    EXPECT_TRUE(editor_->isVisible());  // the user's input stays
    EXPECT_EQ(editor_->conditionVariable(0)->text(), QStringLiteral("Rain"));
    EXPECT_EQ(store_->numberOfRules(), 0);
    // Reading a path where no file was written gives an empty list, so this also holds when the
    // refusal left no file at all.
    EXPECT_TRUE(rulesfile::read(path_).value.isEmpty());

    boxes[0]->buttons().first()->click();
    EXPECT_TRUE(visibleMessages().isEmpty());
}

TEST_F(RuleWindows, AnEditKeptThroughATestIsStoredByOk) {
    start({temperatureAbove(QStringLiteral("Warm"), "20")});
    {
        // The rules array is changed under the store's lock. The block ends before the editor is
        // used, so nothing the editor calls runs with this lock held.
        QMutexLocker locker(&store_->lock().mutex());
        store_->getRulesArray()[0].alertIsTriggered = {true, false, false};
    }
    editor_->editSelectedRule(0);
    EXPECT_EQ(editor_->windowTitle(), QStringLiteral("Edit Custom Alert 'Warm'"));
    editor_->ruleNameField()->setText(QStringLiteral("Hot"));
    editor_->conditionVariable(0)->setText(QStringLiteral("30 degrees"));
    editor_->emailTextView()->setPlainText(QStringLiteral("It is hot at L$\nT$"));

    // The store still holds 'Warm' here; the tester's title shows that it takes the unsaved name
    // from the editor.
    editor_->testButton()->click();
    EXPECT_TRUE(tester_->isVisible());
    EXPECT_EQ(tester_->windowTitle(), QStringLiteral("Test Custom Alert 'Hot'"));
    // Changed after the test was opened, so OK must gather the fields afresh and not store what
    // the tester was shown.
    editor_->emailClearTextView()->setPlainText(QStringLiteral("Cooler now"));
    editor_->okButton()->click();

    EXPECT_TRUE(visibleMessages().isEmpty());
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(editor_->ruleBeingEdited(), -1);
    // Read back from the file, not the store, to show that OK saved the rule as well as changing
    // it in memory.
    const qnd::Result<QList<RuleDictionary>> onDisk = rulesfile::read(path_);
    ASSERT_EQ(onDisk.value.size(), 1);
    const RuleDictionary& stored = onDisk.value[0];
    EXPECT_EQ(stored.ruleName, QStringLiteral("Hot"));
    EXPECT_EQ(stored.conditions[0].varConditionVariable, QStringLiteral("30 degrees"));
    EXPECT_EQ(stored.emailTextView, QStringLiteral("It is hot at L$\nT$"));
    EXPECT_EQ(stored.emailClearTextView, QStringLiteral("Cooler now"));
    EXPECT_TRUE(store_->ruleAt(0)->alertIsTriggered[0]);  // still triggered
    EXPECT_EQ(host_.lockOuts.load(), 0);
}

TEST_F(RuleWindows, TheTesterEvaluatesWhateverTheLocationMenu) {
    start();
    // The same two windows serve all seven locations, so each pass also shows that newRule()
    // starts over cleanly after a test.
    for (int location = 0; location < 7; ++location) {
        SCOPED_TRACE(location);
        editor_->newRule();
        editor_->ruleNameField()->setText(QStringLiteral("Warm"));
        choose(editor_->varMenu(0), 1);
        choose(editor_->conditionMenu(0), 4);
        editor_->conditionVariable(0)->setText(QStringLiteral("20"));
        choose(editor_->locationMenu(), location);
        editor_->testButton()->click();

        tester_->currentBox(RuleTesterWindow::Temperature)->setText(QStringLiteral("25 C"));
        tester_->testPushButton()->click();
        EXPECT_EQ(tester_->resultTextField()->text(), QStringLiteral("Result: Alert Triggered"));
        // The box is rewritten with the number that was understood: "25 C" becomes "25".
        EXPECT_EQ(tester_->currentBox(RuleTesterWindow::Temperature)->text(), QStringLiteral("25"));

        // 15 follows a triggering 25 on purpose: an earlier result must not carry over to the next
        // test.
        tester_->currentBox(RuleTesterWindow::Temperature)->setText(QStringLiteral("15"));
        tester_->testPushButton()->click();
        EXPECT_EQ(tester_->resultTextField()->text(),
                  QStringLiteral("Result: Alert Not Triggered"));
    }
}

TEST_F(RuleWindows, TheTesterTakesTheEditorsRuleAsItNowIs) {
    start();
    editor_->newRule();
    editor_->ruleNameField()->setText(QStringLiteral("Wet"));
    editor_->conditionVariable(0)->setText(QStringLiteral("Rain"));
    editor_->testButton()->click();
    EXPECT_EQ(tester_->unitLabel(RuleTesterWindow::Temperature)->text(), QStringLiteral("°C"));
    EXPECT_EQ(tester_->changeUnitLabel(RuleTesterWindow::Pressure)->text(), QStringLiteral("mb/h"));

    // Changed in the editor after the window opened: the next test sees it.
    tester_->currentConditionsEditBox()->setText(QStringLiteral("Light Rain"));
    tester_->testPushButton()->click();
    EXPECT_EQ(tester_->resultTextField()->text(), QStringLiteral("Result: Alert Triggered"));
    // The Test button is not pressed again; the tester asks the editor for its rule at each
    // evaluation. "Rain" is found within "Light Rain", "Snow" is not.
    editor_->conditionVariable(0)->setText(QStringLiteral("Snow"));
    tester_->testPushButton()->click();
    EXPECT_EQ(tester_->resultTextField()->text(), QStringLiteral("Result: Alert Not Triggered"));

    tester_->changeBox(RuleTesterWindow::Temperature)->setText(QStringLiteral("-2.5"));
    tester_->sendPushButton()->click();
    ASSERT_EQ(sender_.rules.size(), 1);
    EXPECT_EQ(sender_.rules[0].conditions[0].varConditionVariable, QStringLiteral("Snow"));
    EXPECT_EQ(sender_.snapshots[0].currentConditionsStr, QStringLiteral("Light Rain"));
    // -2.5 has an exact binary form, so comparing floats for equality is sound here.
    EXPECT_EQ(sender_.snapshots[0].deltaTemperature, -2.5f);
}

TEST_F(RuleWindows, PopUpsSwitchTheirClauseAndItsUnits) {
    start();
    editor_->newRule();
    choose(editor_->varMenu(0), 7);  // rain rate under "has the word"
    // A measured variable cannot go with a text condition, so choosing one moves the condition to
    // item 4. The reverse happens below, where a text condition sends the variable back to item 0.
    EXPECT_EQ(editor_->conditionMenu(0)->currentIndex(), 4);
    EXPECT_EQ(editor_->unitsLabel(0)->text(), QStringLiteral("mm"));
    choose(editor_->conditionMenu(0), 6);
    // The unit depends on both menus: rain rate reads mm under condition 4 and mm/h under
    // condition 6.
    EXPECT_EQ(editor_->unitsLabel(0)->text(), QStringLiteral("mm/h"));
    choose(editor_->conditionMenu(0), 2);  // "is": a text test
    EXPECT_EQ(editor_->varMenu(0)->currentIndex(), 0);
    EXPECT_EQ(editor_->unitsLabel(0)->text(), QString());

    choose(editor_->logical1Menu(), 1);
    EXPECT_TRUE(editor_->varMenu(1)->isEnabled());
    EXPECT_TRUE(editor_->logical2Menu()->isEnabled());
    // The third clause needs both operators: AND in the first opens clause two and the second
    // operator, but not clause three.
    EXPECT_FALSE(editor_->varMenu(2)->isEnabled());
    choose(editor_->logical2Menu(), 2);
    EXPECT_TRUE(editor_->conditionVariable(2)->isEnabled());
    // Clearing the first operator closes clause three as well, although the second operator still
    // stands at OR.
    choose(editor_->logical1Menu(), 0);
    EXPECT_FALSE(editor_->varMenu(1)->isEnabled());
    EXPECT_FALSE(editor_->varMenu(2)->isEnabled());
    EXPECT_EQ(editor_->logical2Menu()->currentIndex(), 2);  // disabled, kept
}

TEST_F(RuleWindows, ChoosingAFileReplacesThePath) {
    start();
    const QString file =
        qnd::test::makeScratchFolder(QStringLiteral("launch")) + QStringLiteral("/alarm.sh");
    ASSERT_TRUE(qnd::test::writeFile(file, "#!/bin/sh\n"));
    editor_->newRule();
    editor_->chooseClearLaunchButton()->click();
    QFileDialog* dialog = editor_->pendingFileDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    dialog->selectFile(file);
    // accept() is protected in QFileDialog but public in QDialog, hence the cast. The call is
    // virtual, so the file dialog's own handling still runs.
    static_cast<QDialog*>(dialog)->accept();  // as its Open button does
    EXPECT_EQ(editor_->launchClearPath()->text(), file);
    // The trigger and clear paths are separate fields, and choosing one leaves the other at its
    // default.
    EXPECT_EQ(editor_->launchPath()->text(), QStringLiteral("Launch Path"));
}

TEST_F(RuleWindows, ANewRuleThatCannotBeSavedIsReportedOnTheEditor) {
    start();
    editor_->newRule();
    editor_->ruleNameField()->setText(QStringLiteral("Frost"));
    choose(editor_->varMenu(0), 1);
    choose(editor_->conditionMenu(0), 5);
    editor_->conditionVariable(0)->setText(QStringLiteral("0"));
    {
        // The limit is too small for the plist and lasts only for this block, so the first save
        // fails and the second OK below can succeed.
        qnd::test::FileSizeLimit full(16);
        editor_->okButton()->click();
    }
    const QList<QMessageBox*> boxes = visibleMessages();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]->windowModality(), Qt::WindowModal);
    EXPECT_EQ(boxes[0]->parentWidget(), editor_.get());
    EXPECT_TRUE(boxes[0]->text().contains(QStringLiteral("File too large")))
        << boxes[0]->text().toStdString();
    EXPECT_TRUE(editor_->isVisible());
    // The failed save still left the rule in the store, so the editor has turned from adding a
    // rule to editing that one. A second OK then updates it, and the store ends with one 'Frost'
    // instead of two.
    EXPECT_EQ(editor_->windowTitle(), QStringLiteral("Edit Custom Alert 'Frost'"));
    EXPECT_EQ(store_->ruleNames(), QStringList{QStringLiteral("Frost")});
    EXPECT_FALSE(host_.logLines().isEmpty());
    boxes[0]->buttons().first()->click();

    editor_->okButton()->click();
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(store_->ruleNames(), QStringList{QStringLiteral("Frost")});
    EXPECT_EQ(rulesfile::read(path_).value.size(), 1);
}

TEST_F(RuleWindows, DeletingTheRuleBeingEditedClosesTheEditor) {
    start({temperatureAbove(QStringLiteral("A"), "1"), temperatureAbove(QStringLiteral("B"), "2"),
           temperatureAbove(QStringLiteral("C"), "3")});
    editor_->editSelectedRule(1);
    editor_->ruleNameField()->setText(QStringLiteral("B edited"));
    // Deleted through the store, not the editor, so the editor has to learn of it and drop its
    // pending edit.
    ASSERT_TRUE(store_->deleteRule(1).ok());
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(editor_->ruleBeingEdited(), -1);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(store_->ruleNames(), (QStringList{QStringLiteral("A"), QStringLiteral("C")}));

    // An edit further down follows its rule when one above it goes.
    editor_->editSelectedRule(1);
    editor_->ruleNameField()->setText(QStringLiteral("C edited"));
    // C moves from index 1 to 0. An editor still holding 1 would point past the end of a list of
    // one, so its index has to move with the rule.
    ASSERT_TRUE(store_->deleteRule(0).ok());
    EXPECT_TRUE(editor_->isVisible());
    editor_->okButton()->click();
    EXPECT_EQ(store_->ruleNames(), QStringList{QStringLiteral("C edited")});
}

TEST_F(RuleWindows, CancelStoresNothing) {
    start({temperatureAbove(QStringLiteral("A"), "1")});
    editor_->editSelectedRule(0);
    editor_->ruleNameField()->setText(QStringLiteral("Changed"));
    editor_->cancelButton()->click();
    EXPECT_FALSE(editor_->isVisible());
    EXPECT_EQ(editor_->ruleBeingEdited(), -1);
    // Typed text stays in the editor's fields until OK, so Cancel has nothing to undo in the
    // store.
    EXPECT_EQ(store_->ruleNames(), QStringList{QStringLiteral("A")});
}
