// The rule editor's logic: the checks of OK and their messages, the pop-ups'
// automatic switches, clause enabling, unit labels, the form of a stored rule, and
// OK, a failed save and a deletion as the editor's state sees them.

#include "alerts/rules/RuleEditorModel.h"

#include <gtest/gtest.h>

#include <QMutexLocker>

#include "alerts/rules/RulesFile.h"
#include "alerts/rules/TovrinRulesController.h"
#include "support/FakeAlertHost.h"
#include "support/FileSizeLimit.h"
#include "support/TestSupport.h"

namespace {

using qnd::test::FakeAlertHost;

// The smallest form that OK accepts: the new form already brings a name and both joins at 0, so
// only clause 1 needs filling. Variable 1 with condition 4 is "temperature above", here above 20.
RuleForm validForm() {
    RuleForm form = formForNewRule();
    form.clauses[0] = {1, 4, QStringLiteral("20")};
    return form;
}

class EditorModel : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder is named after the running test, so each test has a rules file of its own.
        path_ = qnd::test::makeScratchFolder(QString::fromUtf8(
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())) +
                QStringLiteral("/QND rules.plist");
    }
    // The callback keeps a pointer to the fixture, so a store must not outlive the test. Each test
    // holds it in a local variable, which is gone before the members below are destroyed.
    std::unique_ptr<TovrinRulesController> makeStore() {
        return std::make_unique<TovrinRulesController>(
            host_, lock_, [this](int count) { counts_.append(count); }, path_);
    }

    QString path_;
    FakeAlertHost host_;
    AlertLock lock_;
    // Every count the store reports through its callback, in order. An empty list means it
    // reported nothing.
    QList<int> counts_;
};

}  // namespace

TEST(RuleEditorChecks, OkRefusesTheFirstProblemWithItsMessage) {
    struct Case {
        const char* name;
        std::function<void(RuleForm&)> change;
        const char* message;  // nullptr: accepted
    };
    // Builds a change that replaces one whole clause. The inner lambda copies its values because
    // it runs long after this call has returned; the text pointer stays valid because the callers
    // pass string literals.
    const auto clause = [](int i, int var, int cond, const char* text) {
        return [=](RuleForm& f) { f.clauses[size_t(i)] = {var, cond, QString::fromUtf8(text)}; };
    };
    // The checks run in the order name, part 1, part 2, part 3, and the first problem wins. Part 2
    // counts only when the first join is not 0, and part 3 only when the second is not 0. Variable
    // 0 takes any text that is not empty; the other variables need a number at the start, so "5
    // degrees" passes and "warm" does not.
    const Case cases[] = {
        {"valid", [](RuleForm&) {}, nullptr},
        {"empty name", [](RuleForm& f) { f.ruleName.clear(); }, "Please give this rule a name"},
        {"empty name before an empty part 1",
         [](RuleForm& f) {
             f.ruleName.clear();
             f.clauses[0].text.clear();
         },
         "Please give this rule a name"},
        {"empty part 1", clause(0, 1, 4, ""), "Need an entry for part 1"},
        {"empty text part 1", clause(0, 0, 0, ""), "Need an entry for part 1"},
        {"word for a temperature", clause(0, 1, 4, "warm"),
         "Please enter a numerical value for part 1"},
        {"number then words", clause(0, 1, 4, "5 degrees"), nullptr},
        {"signed decimal", clause(0, 4, 7, " -0.5"), nullptr},
        {"word for a text", clause(0, 0, 2, "Sunny"), nullptr},
        {"part 2 unused while the first join is 0", clause(1, 1, 4, "warm"), nullptr},
        {"empty part 2",
         [](RuleForm& f) {
             f.logical1Menu = 1;
             f.clauses[1] = {3, 4, QString()};
         },
         "Need an entry for part 2"},
        {"word in part 2 under OR",
         [](RuleForm& f) {
             f.logical1Menu = 2;
             f.clauses[1] = {3, 4, QStringLiteral("gale")};
         },
         "Please enter a numerical value for part 2"},
        {"part 3 checked though the first join is 0",
         [](RuleForm& f) {
             // The first join stays 0 here. clauseEnabling() reports clause 3 as off for such a
             // form, yet checkRule() still looks at its text, so the two do not follow the same
             // rule.
             f.logical2Menu = 1;
             f.clauses[2] = {7, 5, QStringLiteral("heavy")};
         },
         "Please enter a numerical value for part 3"},
        {"empty part 3",
         [](RuleForm& f) {
             f.logical1Menu = 1;
             // Part 2 is given a valid text so that the check gets as far as part 3.
             f.clauses[1] = {0, 0, QStringLiteral("Rain")};
             f.logical2Menu = 2;
         },
         "Need an entry for part 3"},
        {"part 2 before part 3",
         [](RuleForm& f) {
             f.logical1Menu = 1;
             f.logical2Menu = 1;
         },
         "Need an entry for part 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh form for each case, as the changes would otherwise add up.
        RuleForm form = validForm();
        c.change(form);
        const std::optional<QString> problem = checkRule(form);
        if (c.message) {
            ASSERT_TRUE(problem);
            EXPECT_EQ(*problem, QString::fromUtf8(c.message));
        } else {
            // The message is only evaluated when the expectation fails, and then the optional
            // holds a value, so reading it here is sound.
            EXPECT_FALSE(problem) << problem->toStdString();
        }
    }
}

TEST(RuleEditorChecks, PopUpsSwitchTheOtherMenuOfTheirClause) {
    struct Case {
        const char* name;
        int variable, condition;  // after the user's choice
        RulePopUp sender;
        int wantVariable, wantCondition;
    };
    // Conditions 0 to 3 are text tests and belong to variable 0; 4 to 7 are number tests and
    // belong to the rest. The menu the user touched keeps its choice and the other one gives way:
    // choosing rain rate (7) under text test 1 moves the test to 4, and choosing number test 7 for
    // the text moves the variable to 1. Choosing the text variable sets the test to 0 even from 3,
    // which was already a text test. A join repairs nothing, so 0 with 7 stays.
    const Case cases[] = {
        {"conditions text chosen under a number test", 0, 5, RulePopUp::Variable, 0, 0},
        {"conditions text chosen under a text test", 0, 3, RulePopUp::Variable, 0, 0},
        {"rain rate chosen under 'no word equals'", 7, 1, RulePopUp::Variable, 7, 4},
        {"pressure chosen under a change test", 4, 6, RulePopUp::Variable, 4, 6},
        {"text test chosen for a temperature", 1, 2, RulePopUp::Condition, 0, 2},
        {"number test chosen for the conditions text", 0, 7, RulePopUp::Condition, 1, 7},
        {"number test chosen for the wind", 3, 5, RulePopUp::Condition, 3, 5},
        {"a join changes no clause", 0, 7, RulePopUp::Logical1, 0, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Run for each clause in turn: the switch must reach the clause it was called for and
        // leave the other two at 0.
        for (int clause = 0; clause < 3; ++clause) {
            RuleForm form = formForNewRule();
            form.clauses[size_t(clause)].variable = c.variable;
            form.clauses[size_t(clause)].condition = c.condition;
            applyRuleAction(form, c.sender, clause);
            EXPECT_EQ(form.clauses[size_t(clause)].variable, c.wantVariable) << clause;
            EXPECT_EQ(form.clauses[size_t(clause)].condition, c.wantCondition) << clause;
            for (int other = 0; other < 3; ++other) {
                if (other == clause) continue;
                EXPECT_EQ(form.clauses[size_t(other)].variable, 0);
                EXPECT_EQ(form.clauses[size_t(other)].condition, 0);
            }
        }
    }
}

TEST(RuleEditorChecks, ClausesAreEnabledByTheJoinsBeforeThem) {
    struct Case {
        int logical1, logical2;
        bool clause2, clause3;
    };
    // With 0 and 1 clause 3 stays off although its own join is set, because the chain is already
    // broken at clause 2.
    const Case cases[] = {{0, 0, false, false}, {0, 1, false, false}, {1, 0, true, false},
                          {2, 0, true, false},  {1, 2, true, true},   {2, 1, true, true}};
    for (const Case& c : cases) {
        const ClauseEnabling e = clauseEnabling(c.logical1, c.logical2);
        EXPECT_EQ(e.clause2, c.clause2) << c.logical1 << "/" << c.logical2;
        // The second join can be used exactly when clause 2 can, since it has nothing to join
        // before that.
        EXPECT_EQ(e.logical2Menu, c.clause2) << c.logical1 << "/" << c.logical2;
        EXPECT_EQ(e.clause3, c.clause3) << c.logical1 << "/" << c.logical2;
    }
}

TEST(RuleEditorChecks, UnitLabelsShowTheValueOrTheChangeUnit) {
    FakeAlertHost host;
    struct Case {
        int variable, condition;
        const char* label;
    };
    // Conditions 4 and 5 compare the current value and show its unit; 6 and 7 compare the change
    // and show a unit per hour, so variable 1 gives "°C" under 4 and "°C/h" under 6. The text,
    // variable 11 and the unknown code 12 have no label under any condition tried here.
    const Case cases[] = {
        {0, 0, ""},     {1, 4, "°C"}, {1, 6, "°C/h"}, {2, 7, "°C/h"}, {3, 5, "km/h"},
        {4, 4, "mb"},   {5, 4, "°C"}, {6, 7, "°C/h"}, {7, 4, "mm"},   {8, 6, "mm/h"},
        {9, 4, "W/m²"}, {11, 4, ""},  {11, 6, ""},    {12, 4, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ruleUnitLabel(host, c.variable, c.condition), QString::fromUtf8(c.label))
            << c.variable << "/" << c.condition;
    }
}

TEST(RuleEditorChecks, AStoredRuleShowsAsItWasTyped) {
    RuleForm form = validForm();
    form.ruleName = QStringLiteral("Frost");
    form.clauses[0] = {1, 5, QStringLiteral("5 degrees")};
    form.clauses[1] = {0, 1, QStringLiteral("Snow")};
    form.logical1Menu = 2;
    form.locationMenu = 4;
    form.alertClearMinutes = QStringLiteral("45");
    form.emailTextView = QStringLiteral("N$: T$");
    form.launchCheckBox = true;
    form.launchPath = QStringLiteral("/opt/frost.sh");

    const RuleDictionary rule = createRuleDictionary(form);
    // The text is stored as typed, not cut down to its number 5, so the editor can show the same
    // words again.
    EXPECT_EQ(rule.conditions[0].varConditionVariable, QStringLiteral("5 degrees"));
    EXPECT_EQ(rule.clearMinutes(), 45);
    // A form knows nothing of the triggered state, so a rule built from it says that it carries
    // none. The OK test below expects the stored rule's state to survive an edit.
    EXPECT_FALSE(rule.hasTriggeredFlags);
    const RuleForm back = formForRule(rule);
    EXPECT_EQ(back.ruleName, form.ruleName);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.clauses[i].variable, form.clauses[i].variable) << i;
        EXPECT_EQ(back.clauses[i].condition, form.clauses[i].condition) << i;
        EXPECT_EQ(back.clauses[i].text, form.clauses[i].text) << i;
    }
    EXPECT_EQ(back.logical1Menu, 2);
    EXPECT_EQ(back.locationMenu, 4);
    EXPECT_EQ(back.alertClearMinutes, QStringLiteral("45"));
    EXPECT_EQ(back.emailTextView, form.emailTextView);
    EXPECT_TRUE(back.launchCheckBox);
    EXPECT_EQ(back.launchPath, form.launchPath);

    // A rule from an older file without its clearing keys.
    RuleDictionary old = rule;
    // A null string and an invalid variant stand for keys the file did not have. The editor then
    // shows the defaults, and 120 is also what clearMinutes() gives for a rule without a value.
    old.emailClearTextView = QString();
    old.alertClearMinutes = QVariant();
    const RuleForm shown = formForRule(old);
    EXPECT_EQ(shown.emailClearTextView, defaultRuleClearMailTemplate());
    EXPECT_EQ(shown.alertClearMinutes, QStringLiteral("120"));
}

TEST(RuleEditorChecks, TheTesterReadsTheNumberAtTheStartOfABox) {
    struct Case {
        const char* text;
        float value;
        const char* shown;
    };
    // Text without a number counts as 0 here, whereas checkRule() refuses it in a rule. The case
    // 0.1 guards the way back to text: the nearest float is not exactly 0.1, and its extra digits
    // must not show.
    const Case cases[] = {{"25", 25.0f, "25"}, {" 25.5 C", 25.5f, "25.5"},
                          {"-3", -3.0f, "-3"}, {"warm", 0.0f, "0"},
                          {"", 0.0f, "0"},     {"0.1", 0.1f, "0.1"}};
    for (const Case& c : cases) {
        const float value = readTesterNumber(QString::fromUtf8(c.text));
        EXPECT_EQ(value, c.value) << c.text;
        EXPECT_EQ(testerNumberText(value), QString::fromUtf8(c.shown)) << c.text;
    }
}

TEST_F(EditorModel, OkAddsANewRuleOrReplacesTheEditedOne) {
    auto store = makeStore();
    RuleEditorModel editor(*store);

    RuleForm form = editor.newRule();
    // An index of -1 means that no stored rule is open, so OK adds a rule instead of replacing
    // one.
    EXPECT_EQ(editor.ruleBeingEdited(), -1);
    form.ruleName.clear();
    EXPECT_EQ(editor.ruleOK(form).kind, RuleEditorModel::OkOutcome::Kind::Invalid);
    EXPECT_EQ(store->numberOfRules(), 0);  // nothing stored

    // The refused OK left the editor on the new rule, so the corrected form goes in without
    // another newRule().
    form = validForm();
    form.ruleName = QStringLiteral("Warm");
    EXPECT_EQ(editor.ruleOK(form).kind, RuleEditorModel::OkOutcome::Kind::Stored);
    EXPECT_EQ(store->ruleNames(), QStringList{QStringLiteral("Warm")});
    EXPECT_EQ(host_.lockOuts.load(), 1);

    {
        // The rules array may be changed only while the store's mutex is held. The block releases
        // it before the editor goes back to the store.
        QMutexLocker locker(&store->lock().mutex());
        store->getRulesArray()[0].alertIsTriggered[2] = true;
    }
    std::optional<RuleForm> edit = editor.editSelectedRule(0);
    ASSERT_TRUE(edit);
    EXPECT_EQ(editor.ruleBeingEdited(), 0);
    EXPECT_EQ(RuleEditorModel::editRuleTitle(edit->ruleName),
              QStringLiteral("Edit Custom Alert 'Warm'"));
    edit->ruleName = QStringLiteral("Hot");
    edit->clauses[0].text = QStringLiteral("30");
    // Forget the counts from adding the rule, so that the check below sees only what the edit
    // reports.
    counts_.clear();
    EXPECT_EQ(editor.ruleOK(*edit).kind, RuleEditorModel::OkOutcome::Kind::Stored);
    EXPECT_EQ(editor.ruleBeingEdited(), -1);
    EXPECT_EQ(store->ruleNames(), QStringList{QStringLiteral("Hot")});
    EXPECT_TRUE(store->ruleAt(0)->alertIsTriggered[2]);  // still triggered
    // Replacing a rule leaves the number of rules as it was, so no count is reported. The lock-out
    // tally also stays at the 1 from adding the rule.
    EXPECT_TRUE(counts_.isEmpty());
    EXPECT_EQ(host_.lockOuts.load(), 1);
    // The store holds one rule, so index 1 is out of range and gives no form.
    EXPECT_FALSE(editor.editSelectedRule(1));
}

TEST_F(EditorModel, ANewRuleThatCouldNotBeSavedIsEditedInItsPlace) {
    auto store = makeStore();
    RuleEditorModel editor(*store);
    editor.newRule();
    RuleForm form = validForm();
    form.ruleName = QStringLiteral("Frost");
    RuleEditorModel::OkOutcome outcome;
    {
        // The limit is too small for the rules file, so the save fails while this object lives.
        // The block lifts it before the second OK.
        qnd::test::FileSizeLimit full(16);
        outcome = editor.ruleOK(form);
    }
    EXPECT_EQ(outcome.kind, RuleEditorModel::OkOutcome::Kind::NotSaved);
    EXPECT_FALSE(outcome.message.isEmpty());
    // The rule stays in the store although the file could not be written. The editor therefore
    // moves from -1 to the rule's index 0, which makes the next OK replace it instead of adding it
    // again.
    EXPECT_EQ(store->ruleNames(), QStringList{QStringLiteral("Frost")});
    EXPECT_EQ(editor.ruleBeingEdited(), 0);

    // OK again writes it, without a second copy.
    EXPECT_EQ(editor.ruleOK(form).kind, RuleEditorModel::OkOutcome::Kind::Stored);
    EXPECT_EQ(store->ruleNames(), QStringList{QStringLiteral("Frost")});
    // Read from the file and not from the store, which already held the rule after the failed
    // save.
    const qnd::Result<QList<RuleDictionary>> onDisk = rulesfile::read(path_);
    ASSERT_EQ(onDisk.value.size(), 1);
    EXPECT_EQ(onDisk.value[0].ruleName, QStringLiteral("Frost"));
}

TEST_F(EditorModel, ADeletedRuleClosesItsEditOrMovesTheEditedIndex) {
    struct Case {
        const char* name;
        int edited, deleted;
        bool closes;
        int after;
    };
    // Indices close up after a deletion: with rule 2 open, deleting 0 moves it to 1, deleting 3
    // leaves it at 2, and deleting 2 itself closes the edit. A new rule has no index, so no
    // deletion touches it.
    const Case cases[] = {
        {"the rule open", 2, 2, true, -1},
        {"a rule above it", 2, 0, false, 1},
        {"a rule below it", 2, 3, false, 2},
        {"no rule open", -1, 1, false, -1},
    };
    auto store = makeStore();
    for (const char* name : {"A", "B", "C", "D"}) {
        // A name is enough here: addRule() takes rules with empty clauses that checkRule() would
        // refuse.
        RuleDictionary rule;
        rule.ruleName = QString::fromUtf8(name);
        ASSERT_TRUE(store->addRule(rule).ok());
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RuleEditorModel editor(*store);
        if (c.edited >= 0) {
            ASSERT_TRUE(editor.editSelectedRule(c.edited));
        } else {
            editor.newRule();
        }
        // This call only tells the editor about a deletion and removes nothing from the store. The
        // four rules therefore serve every case, and index 2 can be opened each time.
        EXPECT_EQ(editor.ruleDeletedCheckWindow(c.deleted), c.closes);
        EXPECT_EQ(editor.ruleBeingEdited(), c.after);
    }
}
