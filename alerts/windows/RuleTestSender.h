#pragma once
// What the rule tester's send button asks for: the rule's trigger e-mail with the
// test flag and its trigger SMS, as the run-time checker of location index 0 builds
// them, both whatever the rule's check boxes say. The program's implementation
// sends them off the main thread; the mail and SMS services log the outcome.
//
// Thread-safety: sendTest() is called on the main thread and must not wait for the
// mail server; the arguments are copies the implementation may keep.

#include "alerts/rules/RuleDictionary.h"

class RuleTestSender {
public:
    virtual ~RuleTestSender() = default;
    virtual void sendTest(const RuleDictionary& rule, const CurrentAlertData& data) = 0;
};
