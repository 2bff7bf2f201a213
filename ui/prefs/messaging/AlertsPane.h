#pragma once
// The alerts tab: the fixed ice, rain and clear-sky alerts with the items they
// open, the rain-bucket alert, and the list of custom alerts with its add, edit and
// delete buttons.
//
// The launch-path choosers write their path at once; whatever way such a chooser
// ends, the web cam controller then reads its local picture file again, since the
// file chosen may be the one it shows. The rain-bucket controls write their keys at
// once. The rest is written by the save pass.
//
// Thread-safety: main thread only.

#include <QList>

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"

class QLineEdit;
class QListWidget;
class QPushButton;

namespace qnd::prefs {

class MessagingPaneHost;

class AlertsPane final : public PrefsPane {
    Q_OBJECT
public:
    /// The launch-path choosers, by the tag of their button.
    enum LaunchTag { IceLaunch = 1, RainLaunch = 2, SkyLaunch = 3 };

    AlertsPane(PaneContext ctx, MessagingPaneHost& host, QWidget* parent = nullptr);

    QString title() const override;
    void load(LoadGroup group) override;
    void save(SaveStep step) override;
    void setUp(SetUpStep step) override;

    /// Every bound control of the tab.
    static BindingTable bindings();

    /// The rule list changed: show it again and select its first row.
    void kickBrowser();

private:
    static BindingTable fixedAlertBindings();
    static BindingTable fixedAlertPathBindings();
    static BindingTable rainBucketBindings();
    static BindingTable rainBucketPathBindings();

    void setupRainBucketAlert();
    void handleRainBucketAlert();
    void fixedRuleSelectPathToLaunch(int tag);

    void addRule();
    void editRule();
    void deleteRule();
    void updateRuleButtons();

    MessagingPaneHost& host_;
    QList<QLineEdit*> launchPaths_;  ///< by tag - 1
    QLineEdit* rbTriggeredPath_;
    QLineEdit* rbClearedPath_;
    QListWidget* alertBrowser_;
    QPushButton* editRuleButton_;
    QPushButton* deleteRuleButton_;
    bool settingUpRainBucket_ = false;
};

}  // namespace qnd::prefs
