#pragma once
// The rule editor: one custom-alert rule at a time, new or existing. Its name, up
// to three clauses and their joins, the locations it watches, and what it does when
// it triggers and when it clears. OK checks the rule and stores it through the rule
// store; Cancel forgets it; Test hands it, as the widgets hold it, to the tester.
// The logic is RuleEditorModel's; this class only moves values between it and the
// widgets. Messages ("Rule Error", a rule that could not be saved) and the two file
// choosers are window-modal on the editor and never block the event loop.
//
// It registers itself with the store to hear of deleted rules: deleting the rule
// open in the editor closes it without saving, and an edit of a rule further down
// follows its rule to its new index.
//
// Created once and kept; its window opens and closes. Closing it with the window's
// close button keeps the index of the rule last edited until it is opened again.
//
// Thread-safety: a widget; main thread only.

#include <QFileDialog>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <array>

#include "alerts/rules/RuleEditorModel.h"

class AlertHost;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTextEdit;
class RuleTesterWindow;
class TovrinRulesController;

class RuleEditorWindow : public QWidget {
    Q_OBJECT
public:
    /// `store`, `host` and `tester` are not owned and outlive the window.
    RuleEditorWindow(TovrinRulesController& store, AlertHost& host, RuleTesterWindow& tester,
                     QWidget* parent = nullptr);
    ~RuleEditorWindow() override;

    /// newRule: opens the editor on a new rule.
    void newRule();
    /// editSelectedRule: opens the editor on rule `index` (nothing when there is none).
    void editSelectedRule(int index);
    /// Rule `index` was deleted from the store (the store calls it).
    void ruleDeletedCheckWindow(int index);

    // The buttons.
    void ruleOK();
    void ruleCancel();
    void ruleTest();
    /// Hands the rule as the widgets hold it to the tester.
    void requestUpdateCurrentRuleSettingsForTest();
    /// ruleAction: a clause's or a join's pop-up changed.
    void ruleAction(QComboBox* sender);
    /// The two choose buttons: a window-modal file chooser whose answer replaces
    /// the path.
    void ruleSelectPathToLaunch();
    void ruleClearSelectPathToLaunch();

    /// What the widgets hold (reading them changes nothing).
    RuleForm formFromWidgets() const;
    int ruleBeingEdited() const { return model_.ruleBeingEdited(); }

    // The widgets, for tests.
    QLineEdit* ruleNameField() const { return ruleName_; }
    QComboBox* varMenu(int clause) const { return varMenu_[size_t(clause)]; }
    QComboBox* conditionMenu(int clause) const { return conditionMenu_[size_t(clause)]; }
    QLineEdit* conditionVariable(int clause) const { return conditionVariable_[size_t(clause)]; }
    QLabel* unitsLabel(int clause) const { return units_[size_t(clause)]; }
    QComboBox* logical1Menu() const { return logical1Menu_; }
    QComboBox* logical2Menu() const { return logical2Menu_; }
    QComboBox* locationMenu() const { return locationMenu_; }
    QCheckBox* emailCheckBox() const { return emailCheckBox_; }
    QTextEdit* emailTextView() const { return emailTextView_; }
    QCheckBox* smsCheckBox() const { return smsCheckBox_; }
    QCheckBox* launchCheckBox() const { return launchCheckBox_; }
    QLineEdit* launchPath() const { return launchPath_; }
    QLineEdit* alertClearMinutes() const { return alertClearMinutes_; }
    QCheckBox* emailClearCheckBox() const { return emailClearCheckBox_; }
    QTextEdit* emailClearTextView() const { return emailClearTextView_; }
    QCheckBox* smsClearCheckBox() const { return smsClearCheckBox_; }
    QCheckBox* launchClearCheckBox() const { return launchClearCheckBox_; }
    QLineEdit* launchClearPath() const { return launchClearPath_; }
    QPushButton* okButton() const { return okButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QPushButton* testButton() const { return testButton_; }
    QPushButton* chooseLaunchButton() const { return chooseLaunch_; }
    QPushButton* chooseClearLaunchButton() const { return chooseClearLaunch_; }
    /// The message shown on the editor, while it is open.
    QMessageBox* pendingMessage() const { return message_; }
    /// The file chooser, while it is open.
    QFileDialog* pendingFileDialog() const { return fileDialog_; }

private:
    void setWidgets(const RuleForm& form);
    void applyClauseEnabling();
    void setRuleUnits();
    void showMessage(const QString& title, const QString& text);
    void choosePath(QLineEdit* target);
    void closeEditor();

    TovrinRulesController& store_;
    AlertHost& host_;
    RuleTesterWindow& tester_;
    RuleEditorModel model_;
    /// The form last put in the widgets: a menu code no item shows is kept from it.
    RuleForm shown_;

    QLineEdit* ruleName_ = nullptr;
    std::array<QComboBox*, 3> varMenu_{};
    std::array<QComboBox*, 3> conditionMenu_{};
    std::array<QLineEdit*, 3> conditionVariable_{};
    std::array<QLabel*, 3> units_{};
    QComboBox* logical1Menu_ = nullptr;
    QComboBox* logical2Menu_ = nullptr;
    QComboBox* locationMenu_ = nullptr;
    QCheckBox* emailCheckBox_ = nullptr;
    QTextEdit* emailTextView_ = nullptr;
    QCheckBox* smsCheckBox_ = nullptr;
    QCheckBox* launchCheckBox_ = nullptr;
    QLineEdit* launchPath_ = nullptr;
    QLineEdit* alertClearMinutes_ = nullptr;
    QCheckBox* emailClearCheckBox_ = nullptr;
    QTextEdit* emailClearTextView_ = nullptr;
    QCheckBox* smsClearCheckBox_ = nullptr;
    QCheckBox* launchClearCheckBox_ = nullptr;
    QLineEdit* launchClearPath_ = nullptr;
    QPushButton* okButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* chooseLaunch_ = nullptr;
    QPushButton* chooseClearLaunch_ = nullptr;
    QPointer<QMessageBox> message_;
    QPointer<QFileDialog> fileDialog_;
};
