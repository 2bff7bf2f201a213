#pragma once
// The rule list as the run-time checkers see it: the list itself and the lock that
// guards it. The rule store (TovrinRulesController) implements it.
//
// Thread-safety: read or change the list, and the rules' triggered flags, only with
// lock() held; hold it briefly (never across a mail).

#include <QList>

#include "alerts/AlertLock.h"
#include "alerts/rules/RuleDictionary.h"

class RuleList {
public:
    virtual ~RuleList() = default;
    virtual AlertLock& lock() = 0;
    /// The list itself, in rule-index order; the caller holds lock().
    virtual QList<RuleDictionary>& getRulesArray() = 0;
};
