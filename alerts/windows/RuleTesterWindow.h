#pragma once
// The rule tester: evaluates the rule being edited against values the user types
// in (conditions text, six quantities and their changes, in the units the labels
// show), and sends the rule's test e-mail and SMS. Before each test it asks the
// editor for the rule as the editor's widgets now hold it.
//
// The quantities without a box (humidity, rain rate, daily rain, solar radiation,
// UV index and their changes, the wind direction) are 0 for a tested rule.
//
// Created once and kept; its window opens and closes.
//
// Thread-safety: a widget; main thread only.

#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "alerts/rules/RuleDictionary.h"

class AlertHost;
class QLabel;
class QLineEdit;
class QPushButton;
class RuleTestSender;

class RuleTesterWindow : public QWidget {
    Q_OBJECT
public:
    /// initWithController: `host` gives the unit texts; `sender` (not owned, may be
    /// null: the send button is then disabled) sends the test mail and SMS.
    RuleTesterWindow(AlertHost& host, RuleTestSender* sender, QWidget* parent = nullptr);
    ~RuleTesterWindow() override;

    /// The editor's requestUpdateCurrentRuleSettingsForTest: asked before each test,
    /// it hands the editor's rule over again through testRule().
    void setUpdateRequest(std::function<void()> request);

    /// testRule: keeps the rule, shows the window titled "Test Custom Alert '<name>'"
    /// and sets the unit labels.
    void testRule(const RuleDictionary& rule);
    /// testButton: evaluates the rule (no location filter) and shows the result.
    void testButton();
    /// testEmail: sends the rule's test e-mail and SMS with the values typed.
    void testEmail();
    /// setUnits: the unit labels from the host's current units.
    void setUnits();

    /// The values of the boxes; each number box is rewritten with the number read.
    CurrentAlertData readBoxes();
    const std::optional<RuleDictionary>& ruleUnderTest() const { return ruleUnderTest_; }

    /// The quantities with boxes, in the order of the window's rows.
    enum Row { Temperature, Dewpoint, WindSpeed, Pressure, InsideTemperature, HeatIndex, kRows };
    QLineEdit* currentConditionsEditBox() const { return conditions_; }
    QLineEdit* currentBox(Row row) const { return current_[row]; }
    QLineEdit* changeBox(Row row) const { return change_[row]; }
    QLabel* unitLabel(Row row) const { return units_[row]; }
    QLabel* changeUnitLabel(Row row) const { return changeUnits_[row]; }
    QLabel* resultTextField() const { return result_; }
    QPushButton* testPushButton() const { return testButton_; }
    QPushButton* sendPushButton() const { return sendButton_; }

private:
    void handOver();

    AlertHost& host_;
    RuleTestSender* sender_;
    std::function<void()> updateRequest_;
    std::optional<RuleDictionary> ruleUnderTest_;

    QLineEdit* conditions_ = nullptr;
    std::array<QLineEdit*, kRows> current_{};
    std::array<QLineEdit*, kRows> change_{};
    std::array<QLabel*, kRows> units_{};
    std::array<QLabel*, kRows> changeUnits_{};
    QLabel* result_ = nullptr;
    QPushButton* testButton_ = nullptr;
    QPushButton* sendButton_ = nullptr;
};
