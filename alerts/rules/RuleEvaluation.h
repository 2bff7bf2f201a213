#pragma once
// Evaluating a rule against one weather snapshot. Every condition that is reached
// is evaluated (no short cut): "A AND B OR C" is (A AND B) OR C.
//
// Codes outside the tables write their line to `trace` (the console trace) and give
// NO; a variable code above 11 is read as 0.0 by the numeric conditions.
//
// Thread-safety: plain functions; the rule and the snapshot are the caller's.

#include <QString>
#include <functional>
#include <optional>

#include "alerts/rules/RuleDictionary.h"

using RuleTrace = std::function<void(const QString& line)>;

/// The decimal number at the start of a text, as a number scanner reads it:
/// leading blanks skipped, an optional sign, digits with an optional decimal point;
/// what follows is ignored ("3.5 mm" is 3.5). None when the text starts otherwise.
std::optional<float> scanLeadingNumber(const QString& text);

/// One condition: variable, test, the rule's text and its number.
bool runRule(int variable, int condition, const QString& text, float value,
             const CurrentAlertData& data, const RuleTrace& trace = {});

/// The rule's value, without a location filter (the tester's).
bool testRuleWithDict(const RuleDictionary& rule, const CurrentAlertData& data,
                      const RuleTrace& trace = {});

/// False unless the rule's locationMenu covers the location; else its value.
bool testRule(const RuleDictionary& rule, int location, const CurrentAlertData& data,
              const RuleTrace& trace = {});
