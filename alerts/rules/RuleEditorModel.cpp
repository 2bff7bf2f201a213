/*
 * Carries a custom alert between the rule store and the editor's form, and judges what was typed
 * before it is stored. A RuleDictionary becomes a RuleForm when editing starts; on OK the form is
 * checked, turned back into a RuleDictionary and added to the store or put in place of an existing
 * rule. Which of the two happens depends on rule_being_edited, the index that opening, saving,
 * cancelling and deleting must keep in step with the store's list. The free functions hold no
 * state and work on the form or the menu codes they are given.
 */
#include "alerts/rules/RuleEditorModel.h"

#include <QCoreApplication>

#include "alerts/AlertServices.h"
#include "alerts/rules/RuleEvaluation.h"
#include "alerts/rules/TovrinRulesController.h"

namespace {

// The context must equal the one in the QT_TRANSLATE_NOOP marks of checkRule(), or their
// translations are not found.
QString tr(const char* text) {
    return QCoreApplication::translate("TovrinRulesController", text);
}

const QString kLaunchPathPlaceholder = QStringLiteral("Launch Path");

// Codes 0 to 3 are the text tests of RuleCondition. Any other code, an unknown one included, is
// treated as numeric.
bool isTextCondition(int condition) {
    return condition >= 0 && condition <= 3;
}

// Text comes back exactly as stored, so opening a rule and pressing OK does not rewrite it. A
// double keeps its fraction: 90.5 shows as "90.5", although clearMinutes() cuts it to 90.
QString clearMinutesText(const QVariant& minutes) {
    if (!minutes.isValid() || minutes.isNull()) return QStringLiteral("120");
    if (minutes.typeId() == QMetaType::QString) return minutes.toString();
    if (minutes.typeId() == QMetaType::Double) return QString::number(minutes.toDouble());
    return QString::number(minutes.toLongLong());
}

}  // namespace

// The text does not pass through tr(), so it is the same in every interface language.
QString defaultRuleMailTemplate() {
    return QStringLiteral(
        "Custom alert \"N$\" has triggered at L$ (t$).\n"
        "\n"
        "Current conditions: C$\n"
        "Temperature: T$ (change dT$)\n"
        "Dew point: D$ (change dD$)\n"
        "Humidity: H$ (change dH$)\n"
        "Wind speed: W$ from WD$ (change dW$)\n"
        "Pressure: P$ (change dP$)\n"
        "Rain rate: R$ (change dR$)\n"
        "Heat index: HI$\n"
        "Inside temperature: IT$\n"
        "Solar radiation: S$\n"
        "UV index: U$\n");
}

QString defaultRuleClearMailTemplate() {
    return QStringLiteral(
        "Custom alert \"N$\" has cleared at L$ (t$).\n"
        "\n"
        "Current conditions: C$\n"
        "Temperature: T$ (change dT$)\n"
        "Dew point: D$\n"
        "Humidity: H$\n"
        "Wind speed: W$ from WD$\n"
        "Pressure: P$ (change dP$)\n"
        "Rain rate: R$\n");
}

RuleForm formForNewRule() {
    RuleForm form;
    form.ruleName = QStringLiteral("New Custom Alert");
    for (RuleClauseForm& clause : form.clauses) clause = {0, 0, QStringLiteral("")};
    form.logical1Menu = 0;
    form.logical2Menu = 0;
    form.emailCheckBox = true;
    form.SMSCheckBox = false;
    form.launchCheckBox = false;
    form.launchPath = kLaunchPathPlaceholder;
    form.alertClearMinutes = QStringLiteral("120");
    form.emailTextView = defaultRuleMailTemplate();
    form.emailClearCheckBox = true;
    form.SMSClearCheckBox = false;
    form.launchClearCheckBox = false;
    form.launchClearPath = kLaunchPathPlaceholder;
    form.emailClearTextView = defaultRuleClearMailTemplate();
    form.locationMenu = 0;
    return form;
}

// The triggered flags have no place in the form, so they do not survive the trip through it.
RuleForm formForRule(const RuleDictionary& rule) {
    RuleForm form;
    form.ruleName = rule.ruleName;
    for (size_t i = 0; i < 3; ++i) {
        const RuleConditionRecord& c = rule.conditions[i];
        form.clauses[i] = {c.varmenu, c.varConditionMenu, c.varConditionVariable};
    }
    form.logical1Menu = rule.logical1Menu;
    form.logical2Menu = rule.logical2Menu;
    form.locationMenu = rule.locationMenu;
    form.emailCheckBox = rule.emailCheckBox;
    form.emailTextView = rule.emailTextView;
    form.SMSCheckBox = rule.SMSCheckBox;
    form.launchCheckBox = rule.launchCheckBox;
    form.launchPath = rule.launchPath;
    form.alertClearMinutes = clearMinutesText(rule.alertClearMinutes);
    form.emailClearCheckBox = rule.emailClearCheckBox;
    // Only a null template is replaced. One that is empty but not null stays empty, so a template
    // the user cleared can remain so.
    form.emailClearTextView =
        rule.emailClearTextView.isNull() ? defaultRuleClearMailTemplate() : rule.emailClearTextView;
    form.SMSClearCheckBox = rule.SMSClearCheckBox;
    form.launchClearCheckBox = rule.launchClearCheckBox;
    form.launchClearPath = rule.launchClearPath;
    return form;
}

RuleDictionary createRuleDictionary(const RuleForm& form) {
    RuleDictionary rule;
    rule.ruleName = form.ruleName;
    for (size_t i = 0; i < 3; ++i) {
        const RuleClauseForm& clause = form.clauses[i];
        rule.conditions[i] = {clause.variable, clause.condition, clause.text};
    }
    rule.logical1Menu = form.logical1Menu;
    rule.logical2Menu = form.logical2Menu;
    rule.emailCheckBox = form.emailCheckBox;
    rule.emailTextView = form.emailTextView;
    rule.SMSCheckBox = form.SMSCheckBox;
    rule.launchCheckBox = form.launchCheckBox;
    rule.launchPath = form.launchPath;
    // Stored as a text QVariant, so clearMinutes() parses it on its text path: "45" gives 45, and
    // an empty field gives 120.
    rule.alertClearMinutes = form.alertClearMinutes;
    rule.emailClearCheckBox = form.emailClearCheckBox;
    rule.emailClearTextView = form.emailClearTextView;
    rule.SMSClearCheckBox = form.SMSClearCheckBox;
    rule.launchClearCheckBox = form.launchClearCheckBox;
    rule.launchClearPath = form.launchClearPath;
    rule.locationMenu = form.locationMenu;
    rule.alertIsTriggered = {false, false, false};
    rule.hasTriggeredFlags = false;
    return rule;
}

// The results are in the order clause 2, second join, clause 3. Joins 1 and 0 give true, true,
// false; joins 0 and 2 give all false, because clause 3 also needs the first join.
ClauseEnabling clauseEnabling(int logical1Menu, int logical2Menu) {
    const bool second = logical1Menu != kRuleLogicNone;
    return {second, second, second && logical2Menu != kRuleLogicNone};
}

// Keeps a clause's variable and test of the same kind, text or numeric. The menu the user just
// changed wins and only the other one is adjusted, so a choice is never undone. A clause index
// outside 0 to 2 changes nothing.
void applyRuleAction(RuleForm& form, RulePopUp sender, int clause) {
    if (clause < 0 || clause > 2) return;
    RuleClauseForm& c = form.clauses[static_cast<size_t>(clause)];
    switch (sender) {
        case RulePopUp::Variable:
            if (c.variable == static_cast<int>(RuleVariable::ConditionsText)) {
                c.condition = static_cast<int>(RuleCondition::WordEquals);
            } else if (isTextCondition(c.condition)) {
                c.condition = static_cast<int>(RuleCondition::Above);
            }
            break;
        case RulePopUp::Condition:
            if (isTextCondition(c.condition)) {
                c.variable = static_cast<int>(RuleVariable::ConditionsText);
            } else if (c.variable == static_cast<int>(RuleVariable::ConditionsText)) {
                c.variable = static_cast<int>(RuleVariable::Temperature);
            }
            break;
        case RulePopUp::Logical1:
        case RulePopUp::Logical2:
            break;
    }
}

// The case numbers are RuleVariable codes and must follow that enum. Quantities measured in the
// same unit share one data type, so daily rain takes the rain rate's.
std::optional<DataTypeCode> unitCodeOfVariable(int variable) {
    switch (variable) {
        case 1:  // temperature
        case 5:  // inside temperature
        case 6:  // heat index
            return DataType::Temperature;
        case 2:
            return DataType::Dewpoint;
        case 3:
            return DataType::WindSpeed;
        case 4:
            return DataType::Pressure;
        case 7:  // rain rate
        case 8:  // daily rain
            return DataType::RainRate;
        case 9:
            return DataType::SolarRadiation;
        case 10:
            return DataType::UVIndex;
        default:
            return std::nullopt;
    }
}

// Without a unit code the label is empty and the host is not asked. For variable 1, condition 6
// asks for the temperature's change unit and condition 4 for its plain unit.
QString ruleUnitLabel(AlertHost& host, int variable, int condition) {
    const std::optional<DataTypeCode> code = unitCodeOfVariable(variable);
    if (!code) return {};
    const bool change = condition == static_cast<int>(RuleCondition::RisenBy) ||
                        condition == static_cast<int>(RuleCondition::FallenBy);
    return change ? host.getUnitsDeltaString(*code) : host.getUnitsString(*code);
}

// Only the first problem is reported: the name, then the clauses from left to right, and within a
// clause a missing entry before a non-numeric one.
std::optional<QString> checkRule(const RuleForm& form) {
    if (form.ruleName.isEmpty()) return tr("Please give this rule a name");
    // QT_TRANSLATE_NOOP only marks these texts for extraction; the translation is looked up by
    // tr() when a message is returned.
    static const char* const kNeedEntry[3] = {
        QT_TRANSLATE_NOOP("TovrinRulesController", "Need an entry for part 1"),
        QT_TRANSLATE_NOOP("TovrinRulesController", "Need an entry for part 2"),
        QT_TRANSLATE_NOOP("TovrinRulesController", "Need an entry for part 3")};
    static const char* const kNeedNumber[3] = {
        QT_TRANSLATE_NOOP("TovrinRulesController", "Please enter a numerical value for part 1"),
        QT_TRANSLATE_NOOP("TovrinRulesController", "Please enter a numerical value for part 2"),
        QT_TRANSLATE_NOOP("TovrinRulesController", "Please enter a numerical value for part 3")};
    const bool checked[3] = {true, form.logical1Menu != kRuleLogicNone,
                             form.logical2Menu != kRuleLogicNone};
    for (size_t i = 0; i < 3; ++i) {
        if (!checked[i]) continue;
        const RuleClauseForm& clause = form.clauses[i];
        if (clause.text.isEmpty()) return tr(kNeedEntry[i]);
        // A number followed by a unit, such as "3.5 mm", passes. The conditions text may be
        // compared with any non-empty entry.
        if (clause.variable != static_cast<int>(RuleVariable::ConditionsText) &&
            !scanLeadingNumber(clause.text)) {
            return tr(kNeedNumber[i]);
        }
    }
    return std::nullopt;
}

float readTesterNumber(const QString& text) {
    return scanLeadingNumber(text).value_or(0.0f);
}

// QString::number() gives six significant digits by default, so 1013.256 is rewritten as
// "1013.26".
QString testerNumberText(float value) {
    return QString::number(double(value));
}

QString testResultText(bool triggered) {
    return triggered ? tr("Result: Alert Triggered") : tr("Result: Alert Not Triggered");
}

// The store is held by reference and must outlive the model.
RuleEditorModel::RuleEditorModel(TovrinRulesController& store) : store_(store) {}

RuleForm RuleEditorModel::newRule() {
    rule_being_edited = -1;
    return formForNewRule();
}

std::optional<RuleForm> RuleEditorModel::editSelectedRule(int index) {
    // The lookup comes before the index is set, so a failed one leaves the current edit as it was.
    const std::optional<RuleDictionary> rule = store_.ruleAt(index);
    if (!rule) return std::nullopt;
    rule_being_edited = index;
    return formForRule(*rule);
}

QString RuleEditorModel::newRuleTitle() {
    return tr("New Custom Alert");
}

QString RuleEditorModel::editRuleTitle(const QString& name) {
    return tr("Edit Custom Alert '%1'").arg(name);
}

RuleEditorModel::OkOutcome RuleEditorModel::ruleOK(const RuleForm& form) {
    if (const std::optional<QString> problem = checkRule(form)) {
        return {OkOutcome::Kind::Invalid, *problem};
    }
    RuleDictionary rule = createRuleDictionary(form);
    qnd::Status saved;
    // A negative index means a new rule. If adding it fails to save, the index moves to the last
    // entry, which relies on addRule() appending: with four rules before, the new one is index 4,
    // and the next OK replaces it there.
    if (rule_being_edited < 0) {
        saved = store_.addRule(std::move(rule));
        // The rule is in the list whether or not its file was written.
        if (!saved.ok()) rule_being_edited = store_.numberOfRules() - 1;
    } else {
        saved = store_.replaceRule(rule_being_edited, std::move(rule));
    }
    // Returning here skips the reset below, so the editor stays tied to the rule in the list.
    if (!saved.ok()) {
        return {
            OkOutcome::Kind::NotSaved,
            tr("The custom alert is in the list but could not be saved: %1").arg(saved.message())};
    }
    rule_being_edited = -1;
    return {OkOutcome::Kind::Stored, {}};
}

bool RuleEditorModel::ruleDeletedCheckWindow(int index) {
    // A new rule not yet in the list has no index to shift, so no deletion affects it.
    if (index < 0 || rule_being_edited < 0) return false;
    if (index == rule_being_edited) {
        rule_being_edited = -1;
        return true;
    }
    // With rule 3 being edited, deleting rule 1 makes it rule 2, while deleting rule 5 changes
    // nothing. Without this step the next OK would overwrite the neighbouring rule.
    if (index < rule_being_edited) --rule_being_edited;
    return false;
}
