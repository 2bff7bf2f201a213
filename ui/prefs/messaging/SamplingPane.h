#pragma once
// The sampling tab: how often the station is sampled (written at once; the clock
// reads it when it arms the next sample) and what happens while the station does
// not answer (a sound played every so often, an item opened).
//
// Thread-safety: main thread only.

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace qnd::prefs {

class SamplingPane final : public PrefsPane {
    Q_OBJECT
public:
    explicit SamplingPane(PaneContext ctx, QWidget* parent = nullptr);

    QString title() const override;
    void load(LoadGroup group) override;
    void save(SaveStep step) override;
    void setUp(SetUpStep step) override;

    /// Every bound control of the tab.
    static BindingTable bindings();
    /// The sample periods the menu offers, in seconds (each item's tag).
    static QList<int> samplePeriods();

    /// Set-up: the menu and the adaptive box from their keys.
    void updateSampleRateThings();

private:
    static BindingTable samplingBindings();
    static BindingTable commsFailureSavedBindings();
    static BindingTable commsFailurePathBindings();

    void handleSampleRateChange(bool fromMenu);
    void handleCFSoundPath();
    void handleCFUserItemPath();

    QComboBox* sampleRateMenu_;
    QCheckBox* adaptiveSamplingCB_;
    QLineEdit* cfSoundFilePath_;
    QLineEdit* cfUserItemPath_;
};

}  // namespace qnd::prefs
