#pragma once
// The rule editor and the rule tester as the controller drives them: made once at
// start-up over the rule store, kept for the run.
//
// Thread-safety: main thread only.

#include <memory>

#include "core/controller/ControllerWindows.h"

class AlertHost;
class RuleEditorWindow;
class RuleTestSender;
class RuleTesterWindow;
class TovrinRulesController;

class RuleWindows final : public RuleWindowsView {
public:
    RuleWindows(TovrinRulesController& rules, AlertHost& host, RuleTestSender& sender);
    ~RuleWindows() override;

    void newRule() override;
    void editSelectedRule(int index) override;
    void showRules() override;
    void showRulesTester() override;

    RuleEditorWindow& editor() { return *editor_; }
    RuleTesterWindow& tester() { return *tester_; }

private:
    // The tester first: the editor hands it the rule under test.
    std::unique_ptr<RuleTesterWindow> tester_;
    std::unique_ptr<RuleEditorWindow> editor_;
    bool editorSetUp_ = false;
};
