/*
 * Brings up the rule editor and the rule tester, both created once and kept. showRules() starts a
 * new rule if the editor has not been set up by an earlier call, and otherwise shows it as it
 * stands.
 */
#include "core/windows/RuleWindows.h"

#include "alerts/windows/RuleEditorWindow.h"
#include "alerts/windows/RuleTesterWindow.h"

// The editor borrows *tester_, so the class must declare tester_ before editor_; declaration order
// decides, not this list.
RuleWindows::RuleWindows(TovrinRulesController& rules, AlertHost& host, RuleTestSender& sender)
    : tester_(std::make_unique<RuleTesterWindow>(host, &sender)),
      editor_(std::make_unique<RuleEditorWindow>(rules, host, *tester_)) {}

RuleWindows::~RuleWindows() = default;

void RuleWindows::newRule() {
    editorSetUp_ = true;
    editor_->newRule();
}

void RuleWindows::editSelectedRule(int index) {
    editorSetUp_ = true;
    editor_->editSelectedRule(index);
}

void RuleWindows::showRules() {
    // An editor never set up would show empty menus and fields.
    if (!editorSetUp_) {
        newRule();
        return;
    }
    editor_->show();
    editor_->raise();
    editor_->activateWindow();
}

void RuleWindows::showRulesTester() {
    tester_->show();
    tester_->raise();
    tester_->activateWindow();
}
