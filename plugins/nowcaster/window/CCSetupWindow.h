#pragma once
// Nowcaster's settings window: the ordered rule list (new, delete, edit in the rule
// sheet, reorder by dragging, factory defaults), the text the rules give now, and the
// manual override (a typed text for a chosen number of hours). OK saves the list,
// Cancel reads it back from the file, and every close saves it.
//
// The window holds no state of its own beyond its widgets: the rules and the override
// live in NowcasterState, which the station driver thread reads meanwhile.
//
// Thread-safety: widgets; main thread only.

#include <QWidget>
#include <functional>
#include <memory>

#include "plugins/nowcaster/Nowcaster.h"

class NowcasterState;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTableView;
class RuleDetailsSheet;
class RulesTableModel;

class CCSetupWindow final : public QWidget, public NowcasterWindow {
    Q_OBJECT
public:
    /// Asks a yes/no question in a critical alert; true for "Yes".
    using Confirm = std::function<bool(const QString& title, const QString& message)>;

    explicit CCSetupWindow(Nowcaster& plugIn, QWidget* parent = nullptr);
    ~CCSetupWindow() override;

    // NowcasterWindow
    void show() override;
    void kickBrowser() override;

    /// Replaces the alert's question (tests answer it).
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    void newRule();
    void deleteRule();
    void factoryDefaults();
    void editRule();
    void handle_OK();
    void handle_Cancel();
    void ManualOverrideCheckboxHit();
    void hoursClickerAction();

    QTableView* ruleBrowser() const { return ruleBrowser_; }
    RulesTableModel* rulesModel() const { return model_; }
    QLabel* resultString() const { return resultString_; }
    QCheckBox* manualOverrideCheckbox() const { return overrideBox_; }
    QLineEdit* manualOverrideTextBox() const { return overrideText_; }
    QSpinBox* hoursClicker() const { return hours_; }
    QLabel* dateString() const { return dateString_; }
    QLabel* problemLine() const { return problem_; }
    /// The rule sheet, once made.
    RuleDetailsSheet* ruleSheet() const { return sheet_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    NowcasterState& state() const;
    int selectedRow() const;
    void setOverrideControlsEnabled(bool on);
    void showExpiry(double expiry_s, int hours);
    void saveAndKick();

    Nowcaster& plugIn_;
    Confirm confirm_;
    RulesTableModel* model_;
    QTableView* ruleBrowser_;
    QLabel* resultString_;
    QLabel* problem_;
    QCheckBox* overrideBox_;
    QLineEdit* overrideText_;
    QSpinBox* hours_;
    QLabel* dateString_;
    RuleDetailsSheet* sheet_ = nullptr;
};
