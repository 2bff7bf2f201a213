// The alerts tab: the location menus' items, the launch-path choosers (the web cam's
// local file read again however they end), the rain bucket written at once and only
// by the user, and the custom-alert list with its buttons and deletion, also over
// the real rule store and its file read back by another property-list reader.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>

#include "MessagingPanesFixture.h"
#include "alerts/rules/RulesFile.h"
#include "support/FakeAlertHost.h"
#include "ui/prefs/messaging/LocationMenus.h"

namespace {

namespace setting = qnd::setting;

// Finds the tab's controls by object name, so renaming a control in the pane breaks these tests at
// run time, not when they are compiled.
class AlertsTab : public qnd::test::MessagingPanesFixture {
protected:
    QListWidget* list() { return control<QListWidget>(QStringLiteral("alertBrowserOutlet")); }
    QPushButton* button(const char* name) {
        return control<QPushButton>(QString::fromLatin1(name));
    }
};

TEST(LocationMenus, ItemTitlesNameTheLocationsEachIndexSelects) {
    // A fixed alert's item m selects the locations of bit set m + 1, the daily data
    // mail's item i those of bit set i.
    const QStringList alert = qnd::prefs::alertLocationMenuItems();
    const QStringList mail = qnd::prefs::emailDataMenuItems();
    ASSERT_EQ(alert.size(), 7);
    ASSERT_EQ(mail.size(), 8);
    const struct {
        int bits;
        const char* title;
    } cases[] = {{0, "None"},
                 {1, "Location 1"},
                 {2, "Location 2"},
                 {3, "Locations 1 and 2"},
                 {4, "Location 3"},
                 {5, "Locations 1 and 3"},
                 {6, "Locations 2 and 3"},
                 {7, "All three locations"}};
    // Bit 1 stands for location 1, bit 2 for location 2 and bit 4 for location 3. For bits 5 the
    // mail menu is read at item 5 and the alert menu at item 4, and both must say "Locations 1 and
    // 3". The alert menu has no item for "None", so bits 0 is left out there, where the index
    // would be -1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(mail[c.bits], QString::fromLatin1(c.title));
        if (c.bits > 0) {
            EXPECT_EQ(alert[c.bits - 1], QString::fromLatin1(c.title));
        }
    }
}

TEST_F(AlertsTab, LocationMenusSaveTheirIndex) {
    open();
    for (const char* name :
         {"iceAlertLocationMenu", "rainAlertLocationMenu", "skyAlertLocationMenu"}) {
        SCOPED_TRACE(name);
        auto* menu = control<QComboBox>(QString::fromLatin1(name));
        ASSERT_EQ(menu->count(), 7);
        // Index 6 is the last of the seven items, all three locations. What must reach the
        // settings is this index, not the bit set 7 it selects.
        menu->setCurrentIndex(6);
    }
    window_.runSavePass();
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("iceAlertLocationMenu")), QStringLiteral("6"));
    EXPECT_EQ(settings_->get(setting::rainAlertLocationMenu), 6);
    EXPECT_EQ(settings_->get(setting::skyAlertLocationMenu), 6);
}

TEST_F(AlertsTab, LaunchChoosersWriteAtOnceAndTheWebCamFileIsReadAgainEitherWay) {
    struct Case {
        const char* button;
        const char* field;
        setting::Key<QString> key;
    };
    const Case cases[] = {
        {"iceAlertLaunchPathButton", "iceAlertLaunchPath", setting::iceAlertLaunchPath},
        {"rainAlertLaunchPathButton", "rainAlertLaunchPath", setting::rainAlertLaunchPath},
        {"skyAlertLaunchPathButton", "skyAlertLaunchPath", setting::skyAlertLaunchPath},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        // Taken afresh for each button and raised inside the expectations, so a click has to cause
        // exactly one reload: not none, and not two.
        int reloads = host_.reloads;
        // No path stands for a cancelled chooser.
        recorder_.dialogs.chosen = {std::nullopt};
        button(c.button)->click();
        // Cancelling must leave the key absent. Storing an empty text instead would count as a
        // stored value and fail here.
        EXPECT_FALSE(settings_->hasStoredValue(QString::fromLatin1(c.field)));
        EXPECT_EQ(host_.reloads, ++reloads) << "a cancelled chooser still reloads";
        // The chooser is opened without a suffix filter, so the launch path isn't tied to a file
        // type.
        EXPECT_TRUE(recorder_.dialogs.chooserSuffixes.last().isEmpty());

        const QString path = QStringLiteral("/opt/") + QString::fromLatin1(c.field);
        recorder_.dialogs.chosen = {path};
        button(c.button)->click();
        // No save pass runs in this test, so the setting can only have come from the click itself.
        EXPECT_EQ(settings_->get(c.key), path);
        EXPECT_EQ(control<QLineEdit>(QString::fromLatin1(c.field))->text(), path);
        EXPECT_EQ(host_.reloads, ++reloads);
    }
}

TEST_F(AlertsTab, RainBucketIsWrittenAtOnceByTheUserOnly) {
    settings_->set(setting::RBClearInSecs, 900);
    // Flushed first, so that the text taken next is a settled baseline to compare with after the
    // pane has loaded.
    ASSERT_TRUE(settings_->synchronize());
    const QString before = fileText();
    open();
    EXPECT_EQ(control<QSpinBox>(QStringLiteral("RBClearInSecs"))->value(), 900);
    // Filling a spin box from the settings can emit the same valueChanged signal as a change by
    // the user. The load must not be taken for one and written back.
    EXPECT_EQ(fileText(), before) << "showing the rain bucket wrote to the settings";

    control<QCheckBox>(QStringLiteral("RBSMSWhenClearedCB"))->click();
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("RBSMSWhenClearedCB")), QStringLiteral("1"));
    // Writing one rain bucket key leaves its neighbour at the stored 900.
    EXPECT_EQ(settings_->stringForKey(QStringLiteral("RBClearInSecs")), QStringLiteral("900"));

    // Once the pane is open a change of value counts as the user's, even when made through
    // setValue, and needs no save pass to be stored.
    control<QSpinBox>(QStringLiteral("RBClearInSecs"))->setValue(1500);
    EXPECT_EQ(settings_->get(setting::RBClearInSecs), 1500);

    recorder_.dialogs.chosen = {QStringLiteral("/opt/cleared.sh")};
    button("RBUserItemWhenClearedPathButton")->click();
    EXPECT_EQ(settings_->get(setting::RBUserItemWhenClearedPath),
              QStringLiteral("/opt/cleared.sh"));
}

TEST_F(AlertsTab, EditAndDeleteNeedASelectedRule) {
    // The list's buttons follow its selection: an empty list offers only "Add".
    host_.names = {};
    open();
    EXPECT_TRUE(button("addRuleButton")->isEnabled());
    EXPECT_FALSE(button("editRuleButton")->isEnabled());
    EXPECT_FALSE(button("deleteRuleButton")->isEnabled());

    host_.names = {QStringLiteral("Frost")};
    // The names were changed behind the open pane. This makes the list read them from the host
    // again and select the first row, which in turn enables the two buttons.
    panes_->kickBrowser();
    EXPECT_EQ(list()->currentRow(), 0);
    EXPECT_TRUE(button("editRuleButton")->isEnabled());
    EXPECT_TRUE(button("deleteRuleButton")->isEnabled());

    // Deleting the last rule leaves nothing to edit.
    recorder_.dialogs.answers = {true};
    button("deleteRuleButton")->click();
    // With no store set, the fake host drops the name itself when its answer is ok, so the emptied
    // list shows that the pane asked for the names again.
    EXPECT_EQ(list()->count(), 0);
    EXPECT_FALSE(button("editRuleButton")->isEnabled());
    EXPECT_FALSE(button("deleteRuleButton")->isEnabled());
}

TEST_F(AlertsTab, AddAndEditOpenTheEditor) {
    host_.names = {QStringLiteral("Frost"), QStringLiteral("Gale"), QStringLiteral("Heat")};
    open();
    ASSERT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("Gale"));
    button("addRuleButton")->click();
    EXPECT_EQ(host_.newRules, 1);

    list()->setCurrentRow(2);
    button("editRuleButton")->click();
    // The signal is emitted by hand in place of a real double click on the row.
    Q_EMIT list()->itemDoubleClicked(list()->item(2));
    // One entry from the button and one from the double click, both with the row as index.
    EXPECT_EQ(host_.edited, (QList<int>{2, 2}));
}

TEST_F(AlertsTab, DeleteAsksAndOnlyYesDeletes) {
    host_.names = {QStringLiteral("Frost"), QStringLiteral("Gale"), QStringLiteral("Heat")};
    open();
    list()->setCurrentRow(1);

    // False stands for "No" in the question box.
    recorder_.dialogs.answers = {false};
    button("deleteRuleButton")->click();
    ASSERT_EQ(recorder_.dialogs.shown.size(), 1);
    const auto& asked = recorder_.dialogs.shown[0];
    EXPECT_EQ(asked.title, QStringLiteral("Delete Custom Alert Check"));
    EXPECT_EQ(asked.text, QStringLiteral("Sure you want to delete the custom alert 'Gale'?"));
    EXPECT_EQ(asked.buttons, (QStringList{QStringLiteral("Yes"), QStringLiteral("No")}));
    EXPECT_TRUE(asked.critical);
    // A refusal must stop before the host is called at all, and leave both the list and the
    // selected row as they were.
    EXPECT_TRUE(host_.calls.isEmpty());
    EXPECT_EQ(list()->count(), 3);
    EXPECT_EQ(list()->currentRow(), 1);

    recorder_.dialogs.answers = {true};
    button("deleteRuleButton")->click();
    EXPECT_EQ(host_.calls, QStringList{QStringLiteral("delete 1")});
    ASSERT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->item(1)->text(), QStringLiteral("Heat"));
    // After a deletion the selection goes back to the first row. It doesn't stay at row 1, where
    // "Heat" has moved up.
    EXPECT_EQ(list()->currentRow(), 0);
}

TEST_F(AlertsTab, AFailedDeleteIsLoggedAndShown) {
    host_.names = {QStringLiteral("Frost")};
    // The fake host returns this status for a delete and keeps its names, as it does for any
    // answer that isn't ok.
    host_.deleteAnswer = qnd::Status::ioError(QStringLiteral("Couldn't write the rules file"));
    open();
    recorder_.dialogs.answers = {true};
    button("deleteRuleButton")->click();
    EXPECT_TRUE(recorder_.logged.contains(QStringLiteral("Couldn't write the rules file")));
    // The first dialog is the question, the second the failure.
    ASSERT_EQ(recorder_.dialogs.shown.size(), 2);
    EXPECT_EQ(recorder_.dialogs.shown[1].text, QStringLiteral("Couldn't write the rules file"));
}

// A rule told apart by its name, with its first condition filled in. The tests using it compare
// names alone.
RuleDictionary namedRule(const QString& name) {
    RuleDictionary rule;
    rule.ruleName = name;
    rule.conditions[0] = {1, 4, QStringLiteral("20")};
    return rule;
}

// Reads the rule names with Python's plistlib, so the file is judged by something other than the
// code that wrote it. Needs /usr/bin/python3, and expects an array of dictionaries at the root.
// Names come one to a line and empty lines are dropped, so a name must be non-empty and free of
// line breaks to count as one.
QStringList namesByPython(const QString& path) {
    QByteArray out;
    QByteArray err;
    const int rc = qnd::test::runProgram(
        QStringLiteral("/usr/bin/python3"),
        {QStringLiteral("-c"),
         QStringLiteral("import plistlib, sys\n"
                        "for rule in plistlib.load(open(sys.argv[1], 'rb')):\n"
                        "    print(rule['ruleName'])\n"),
         path},
        {}, &out, &err);
    // EXPECT and not ASSERT, because a fatal assertion returns without a value and can't be used
    // in a function that returns one. After a failed run the caller goes on with whatever was
    // printed.
    EXPECT_EQ(rc, 0) << err.toStdString();
    return QString::fromUtf8(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST_F(AlertsTab, DeletingFromTheRealStoreRewritesTheRulesFile) {
    const QString path = folder_ + QStringLiteral("/QND rules.plist");
    ASSERT_TRUE(rulesfile::write(
                    path, {namedRule(QStringLiteral("Frost")), namedRule(QStringLiteral("Gale")),
                           namedRule(QStringLiteral("Heat"))})
                    .ok());
    // The lock and the alert host are declared before the store that is built on them, so they are
    // destroyed after it.
    AlertLock lock;
    qnd::test::FakeAlertHost alertHost;
    TovrinRulesController store(
        alertHost, lock, [](int) {}, path);
    // No rule can have the index -1, so the 1 expected later shows that the handler ran.
    int deletedSeen = -1;
    store.setRuleDeletedHandler([&](int index) { deletedSeen = index; });
    // From here the fake host passes ruleNames and deleteRule on to the real store, and its own
    // `names` and `deleteAnswer` play no part.
    host_.store = &store;
    open();
    ASSERT_EQ(list()->count(), 3);
    list()->setCurrentRow(1);

    recorder_.dialogs.answers = {false};
    button("deleteRuleButton")->click();
    EXPECT_EQ(namesByPython(path), (QStringList{QStringLiteral("Frost"), QStringLiteral("Gale"),
                                                QStringLiteral("Heat")}));

    recorder_.dialogs.answers = {true};
    button("deleteRuleButton")->click();
    EXPECT_EQ(deletedSeen, 1);
    EXPECT_EQ(namesByPython(path), (QStringList{QStringLiteral("Frost"), QStringLiteral("Heat")}));
    EXPECT_EQ(list()->count(), 2);
    EXPECT_EQ(list()->currentRow(), 0);
    // One pause of the alert cycle for one deletion.
    EXPECT_EQ(alertHost.lockOuts.load(), 1);
}

}  // namespace
