#pragma once
// The rule editor's logic without its widgets: the values the form shows for a new
// rule and for an existing one, which clauses are enabled, the pop-ups' automatic
// switches, the unit labels, the checks OK makes with their messages, the rule the
// form describes, and storing it in the rule store. The rule tester's reading of
// its number boxes is here too. The default mail templates live here, in one place.
//
// Thread-safety: RuleEditorModel is used on the main thread only; the free
// functions are plain.

#include <QString>
#include <array>
#include <optional>

#include "alerts/rules/RuleDictionary.h"
#include "store/DataTypeCode.h"

class AlertHost;
class TovrinRulesController;

/// The template a new rule's trigger mail starts with.
QString defaultRuleMailTemplate();
/// The template of a new rule's clearing mail, also shown for a rule that has none.
QString defaultRuleClearMailTemplate();

/// One clause of the form: the menus' item indexes and the text typed.
struct RuleClauseForm {
    int variable = 0;   ///< RuleVariable code
    int condition = 0;  ///< RuleCondition code
    QString text;
};

/// What the editor's widgets hold.
struct RuleForm {
    QString ruleName;
    std::array<RuleClauseForm, 3> clauses{};
    int logical1Menu = 0;
    int logical2Menu = 0;
    int locationMenu = 0;
    bool emailCheckBox = true;
    QString emailTextView;  ///< plain text
    bool SMSCheckBox = false;
    bool launchCheckBox = false;
    QString launchPath;
    QString alertClearMinutes;  ///< as typed
    bool emailClearCheckBox = true;
    QString emailClearTextView;
    bool SMSClearCheckBox = false;
    bool launchClearCheckBox = false;
    QString launchClearPath;
};

/// setUpWidgetsForNew: the form of a new rule.
RuleForm formForNewRule();
/// setUpWidgetsForEdit: the form of an existing rule (a missing clearing template
/// shows the default one, a missing alertClearMinutes shows 120).
RuleForm formForRule(const RuleDictionary& rule);
/// createRuleDictionary: the rule the form describes, untriggered; the form is not
/// changed. alertClearMinutes is kept as the text typed.
RuleDictionary createRuleDictionary(const RuleForm& form);

/// Which widgets are enabled: clause 2 and the second join while the first join
/// is not 0; clause 3 while both joins are not 0. Disabled widgets keep their values.
struct ClauseEnabling {
    bool clause2 = false;
    bool logical2Menu = false;
    bool clause3 = false;
};
ClauseEnabling clauseEnabling(int logical1Menu, int logical2Menu);

/// The pop-up that sent ruleAction:.
enum class RulePopUp { Logical1, Logical2, Variable, Condition };
/// The automatic switches of ruleAction: in clause `clause` (0-2) after its
/// variable or condition menu changed: variable 0 selects condition 0, a numeric
/// variable under a text condition selects condition 4; a text condition selects
/// variable 0, a numeric condition under variable 0 selects variable 1. The joins
/// switch nothing (their effect is clauseEnabling()).
void applyRuleAction(RuleForm& form, RulePopUp sender, int clause);

/// The quantity whose unit is shown beside a variable's number; none for the
/// conditions text, humidity and unknown codes.
std::optional<DataTypeCode> unitCodeOfVariable(int variable);
/// A clause's unit label: the change unit for conditions 6 and 7, else the unit.
QString ruleUnitLabel(AlertHost& host, int variable, int condition);

/// checkRule: the first problem of the form, as the "Rule Error" message shows it,
/// or none. Clause 2 is checked when the first join is not 0, clause 3 when the
/// second join is not 0 (whatever the first holds).
std::optional<QString> checkRule(const RuleForm& form);

/// The tester's reading of a number box: the number at the start of its text,
/// 0 when it starts otherwise.
float readTesterNumber(const QString& text);
/// The text a number box is rewritten with after it was read.
QString testerNumberText(float value);
/// "Result: Alert Triggered" or "Result: Alert Not Triggered".
QString testResultText(bool triggered);

/// The editor's state and its OK, Cancel and deletion handling. It keeps the index
/// of the rule being edited (-1 for a new rule or none) and reaches the list only
/// through the rule store.
class RuleEditorModel {
public:
    explicit RuleEditorModel(TovrinRulesController& store);

    /// newRule: the form of a new rule; the edited index becomes -1.
    RuleForm newRule();
    /// editSelectedRule: the form of rule `index`, none when there is no such rule.
    std::optional<RuleForm> editSelectedRule(int index);
    int ruleBeingEdited() const { return rule_being_edited; }

    /// "New Custom Alert" / "Edit Custom Alert '<name>'".
    static QString newRuleTitle();
    static QString editRuleTitle(const QString& name);

    struct OkOutcome {
        enum class Kind {
            Stored,    ///< the editor closes
            Invalid,   ///< "Rule Error" with `message`; the editor stays as it is
            NotSaved,  ///< the rule is in the list but its file was not written
        };
        Kind kind = Kind::Stored;
        QString message;
    };
    /// ruleOK: checks the form, then adds it as a new rule or replaces the rule
    /// being edited. When the file could not be written the rule stays in the list
    /// and the editor goes on editing it there, so a second OK saves it again
    /// rather than adding it twice.
    OkOutcome ruleOK(const RuleForm& form);
    /// ruleCancel: forgets the rule being edited.
    void ruleCancel() { rule_being_edited = -1; }
    /// ruleDeletedCheckWindow: rule `index` was deleted. True when it was the rule
    /// being edited, which is then forgotten and must be closed without saving; a
    /// rule edited further down the list follows its rule to its new index.
    bool ruleDeletedCheckWindow(int index);

private:
    TovrinRulesController& store_;
    int rule_being_edited = -1;
};
