/*
 * Decides whether a rule holds for one weather snapshot. testRule first filters on the location
 * and hands over to testRuleWithDict, which runs up to three conditions and joins their results
 * from left to right. Each condition passes through runCondition, which turns the rule's text into
 * a number where one is needed, and then runRule, which branches to the text tests or to the
 * numeric comparisons. Nothing is stored between calls; the only side effect is the trace line for
 * a code outside the tables.
 */
#include "alerts/rules/RuleEvaluation.h"

#include <QStringList>

#include "platform/CFormat.h"

namespace {

// The trace is optional and defaults to an empty function; calling an empty std::function throws,
// hence the test.
void say(const RuleTrace& trace, const QString& line) {
    if (trace) trace(line);
}

bool sameText(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

/// Words as the rules see them: split at every single blank, punctuation kept.
bool anyWordEquals(const QString& text, const QString& word) {
    // "Rain, Fog" gives "Rain," and "Fog", so the word "Rain" is not found in it. Two blanks in a
    // row leave an empty word between them, and a rule text that itself contains a blank can equal
    // no word.
    const QStringList words = text.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    for (const QString& w : words)
        if (sameText(w, word)) return true;
    return false;
}

// The tests come in opposite pairs: for any snapshot exactly one of WordEquals and NoWordEquals
// holds, and likewise for TextEquals and TextDiffers. A missing conditions text therefore makes
// the negative test of each pair true, whereas a missing numeric reading fails both Above and
// Below.
bool runTextRule(int condition, const QString& ruleText, const CurrentAlertData& data,
                 const RuleTrace& trace) {
    const std::optional<QString>& conditions = data.currentConditionsStr;
    switch (condition) {
        case static_cast<int>(RuleCondition::WordEquals):
            return conditions && anyWordEquals(*conditions, ruleText);
        case static_cast<int>(RuleCondition::NoWordEquals):
            return !conditions || !anyWordEquals(*conditions, ruleText);
        // A location without a conditions text equals no rule text.
        case static_cast<int>(RuleCondition::TextEquals):
            return conditions && sameText(*conditions, ruleText);
        case static_cast<int>(RuleCondition::TextDiffers):
            return !conditions || !sameText(*conditions, ruleText);
        default:
            say(trace, QStringLiteral("Hit default in QNDRulesController:runRule in "
                                      "varConditionMenu (0 to 3) processing. Please report this "
                                      "to Quillmoor."));
            return false;
    }
}

// A missing reading shows as an empty `current`. The change is a plain float, so an unknown one is
// a marked value that runRule has to test with isChangeKnown before comparing.
struct Values {
    std::optional<float> current;
    float change = 0.0f;
};

Values valuesOf(int variable, const CurrentAlertData& d, const RuleTrace& trace) {
    switch (variable) {
        case 1:
            return {d.currentTemperature, d.deltaTemperature};
        case 2:
            return {d.currentDewpoint, d.deltaDewpoint};
        case 3:
            return {d.currentWindspeed, d.deltaWindspeed};
        case 4:
            return {d.currentPressure, d.deltaPressure};
        case 5:
            return {d.currentInternalTemperature, d.deltaInternalTemperature};
        case 6:
            return {d.currentHeatIndex, d.deltaHeatIndex};
        case 7:
            return {d.currentRainRate, d.deltaRainRate};
        // The daily rain has no change of its own.
        case 8:
            // With a change of 0.0, "risen by 1" asks 0 > 1 and "fallen by 1" asks 0 < -1, so
            // neither holds for a positive number.
            return {d.currentDailyRain, 0.0f};
        case 9:
            return {d.currentSolar, d.deltaSolar};
        case 10:
            return {d.currentUV, d.deltaUV};
        case 11:
            return {d.currentHumidity, d.deltaHumidity};
        default:
            say(trace, QStringLiteral("Hit default in QNDRulesController:runRule in varMenu "
                                      "processing. Please report this to Quillmoor."));
            // The result has no current reading and a change of 0.0, so Above and Below fail for
            // an unknown variable; the caller still goes on to its condition switch.
            return {};
    }
}

// QChar::isDigit would also accept the digits of other scripts, which toLatin1 in
// scanLeadingNumber cannot carry over.
bool isNumber(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

}  // namespace

// The scan only finds where the number ends; the conversion is left to parseLeadingDouble.
// Exponents are not part of the scan, so "1e3" gives 1, and a comma ends the number, so "3,5"
// gives 3.
std::optional<float> scanLeadingNumber(const QString& text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace()) ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) ++i;
    bool digits = false;
    while (i < n && isNumber(text.at(i))) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isNumber(text.at(i))) {
            ++i;
            digits = true;
        }
    }
    // One digit on either side of the point is enough: "-.5" and "3." are numbers, while "-", "."
    // and an empty text are not.
    if (!digits) return std::nullopt;
    const QByteArray number = text.mid(start, i - start).toLatin1();
    return static_cast<float>(qnd::parseLeadingDouble(number.constData(), nullptr));
}

bool runRule(int variable, int condition, const QString& text, float value,
             const CurrentAlertData& data, const RuleTrace& trace) {
    // The text variable has its own table of condition codes, so it must branch off before the
    // numeric switch, which would read the same code differently.
    if (variable == static_cast<int>(RuleVariable::ConditionsText))
        return runTextRule(condition, text, data, trace);
    const Values v = valuesOf(variable, data, trace);
    // The comparisons are strict: a reading of exactly 5 is neither above nor below 5.
    switch (condition) {
        // A quantity the location does not measure is neither above nor below
        // anything: its default would make "inside temperature below 5" hold on a
        // station without an inside sensor.
        case static_cast<int>(RuleCondition::Above):
            return v.current && *v.current > value;
        case static_cast<int>(RuleCondition::Below):
            return v.current && *v.current < value;
        // Without a reading an hour old there is no change: its mark would pass for
        // a rise of ten million on the first tick after every start or outage.
        case static_cast<int>(RuleCondition::RisenBy):
            return isChangeKnown(v.change) && v.change > value;
        case static_cast<int>(RuleCondition::FallenBy):
            // The number is given as a positive drop: with 2, a change of -3 holds since -3 < -2,
            // and a change of -1 does not.
            return isChangeKnown(v.change) && v.change < -value;
        default:
            say(trace, QStringLiteral("Hit default in QNDRulesController:runRule in "
                                      "varConditionMenu processing. Please report this to "
                                      "Quillmoor."));
            return false;
    }
}

namespace {

bool runCondition(const RuleConditionRecord& c, const CurrentAlertData& data,
                  const RuleTrace& trace) {
    // This branch must come before the number scan, since a text such as "Rain" has no leading
    // number and would be refused below.
    if (c.varmenu == static_cast<int>(RuleVariable::ConditionsText))
        return runRule(c.varmenu, c.varConditionMenu, c.varConditionVariable, 0.0f, data, trace);
    // The editor refuses a numeric condition without a number; one that reaches the
    // file anyway cannot hold, rather than comparing against a made-up zero.
    const std::optional<float> number = scanLeadingNumber(c.varConditionVariable);
    if (!number) return false;
    return runRule(c.varmenu, c.varConditionMenu, c.varConditionVariable, *number, data, trace);
}

// Any code other than kRuleLogicAnd joins as OR. kRuleLogicNone has to be handled by the caller
// beforehand.
bool join(int logic, bool soFar, bool next) {
    return logic == kRuleLogicAnd ? (soFar && next) : (soFar || next);
}

}  // namespace

bool testRuleWithDict(const RuleDictionary& rule, const CurrentAlertData& data,
                      const RuleTrace& trace) {
    // Every condition reached is evaluated: no short cut.
    const bool r1 = runCondition(rule.conditions[0], data, trace);
    // Without a first link the rule ends here, even when logical2Menu is set.
    if (rule.logical1Menu == kRuleLogicNone) return r1;
    const bool r2 = runCondition(rule.conditions[1], data, trace);
    bool value = join(rule.logical1Menu, r1, r2);
    if (rule.logical2Menu != kRuleLogicNone) {
        const bool r3 = runCondition(rule.conditions[2], data, trace);
        // The third result joins the value so far, not the second condition alone: true OR true
        // AND false is (true OR true) AND false, which is false, where the C++ precedence would
        // give true.
        value = join(rule.logical2Menu, value, r3);
    }
    return value;
}

bool testRule(const RuleDictionary& rule, int location, const CurrentAlertData& data,
              const RuleTrace& trace) {
    // The location comes first, so a rule for another location is not evaluated and writes no
    // trace.
    if (!locationMaskCovers(rule.locationMenu, location)) return false;
    return testRuleWithDict(rule, data, trace);
}
