#pragma once
// The rule sheet: one rule's channel, comparison, threshold (in the user's units of
// the channel), result text and name. It edits a copy of the rule; OK hands the
// edited rule back, Cancel keeps what an earlier "apply" wrote.
//
// Thread-safety: widgets; main thread only.

#include <QDialog>
#include <functional>

#include "plugins/nowcaster/NowcasterRule.h"

class AppPlugInManagerAPI;
class QComboBox;
class QLabel;
class QLineEdit;

class RuleDetailsSheet final : public QDialog {
    Q_OBJECT
public:
    /// The channel menu lists the host's channels, one item per channel index.
    explicit RuleDetailsSheet(AppPlugInManagerAPI& host, QWidget* parent = nullptr);

    /// Shows `rule`; `store` gets the rule each time the sheet writes it (a change
    /// of channel), and once more with `ok` set when OK closes the sheet.
    void showDetails(const NowcasterRule& rule,
                     std::function<void(const NowcasterRule&, bool ok)> store);
    /// The fields show the rule.
    void updateSheet();
    /// The fields are written into the rule (and handed to `store`), then shown again.
    void UpdateDetails();
    void RuleDetailsOK();
    void RuleDetailsCancel();

    const NowcasterRule& rule() const { return rule_; }
    QComboBox* channelMenu() const { return channel_; }
    QComboBox* compareMenu() const { return compare_; }
    QLineEdit* valueField() const { return value_; }
    QLineEdit* resultField() const { return result_; }
    QLineEdit* nameField() const { return name_; }
    QLabel* unitsLabel() const { return units_; }

private:
    AppPlugInManagerAPI& host_;
    NowcasterRule rule_;
    std::function<void(const NowcasterRule&, bool ok)> store_;
    QComboBox* channel_;
    QComboBox* compare_;
    QLineEdit* value_;
    QLineEdit* result_;
    QLineEdit* name_;
    QLabel* units_;
};
