#pragma once
// The rule list in tests: a plain list of rules and the alert lock that guards it,
// as the rule store holds them.
//
// Thread-safety: as RuleList.h says; setRules() and rules() take the lock themselves.

#include <QList>
#include <QMutexLocker>
#include <utility>

#include "alerts/rules/RuleList.h"

namespace qnd::test {

class FakeRuleList final : public RuleList {
public:
    AlertLock& lock() override { return lock_; }
    QList<RuleDictionary>& getRulesArray() override { return rules_; }

    void setRules(QList<RuleDictionary> rules) {
        QMutexLocker locker(&lock_.mutex());
        rules_ = std::move(rules);
    }
    /// A copy of the list as it is now.
    QList<RuleDictionary> rules() {
        QMutexLocker locker(&lock_.mutex());
        return rules_;
    }

private:
    AlertLock lock_;
    QList<RuleDictionary> rules_;
};

}  // namespace qnd::test
