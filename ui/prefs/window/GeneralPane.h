#pragma once
// The three general settings that belong to no other pane: the log copied to the
// console, the log spoken, and the data server for remote clients. They are read by
// the load pass and written by the save pass only (no action of their own).
//
// Thread-safety: main thread only.

#include "ui/prefs/PrefsPane.h"
#include "ui/prefs/binding/ControlBinding.h"

class QCheckBox;

namespace qnd::prefs {

/// The general pane's bound controls.
BindingTable generalBindings();

class GeneralPane final : public PrefsPane {
    Q_OBJECT
public:
    explicit GeneralPane(PaneContext context, QWidget* parent = nullptr);

    QString title() const override;
    void load(LoadGroup group) override;
    void save(SaveStep step) override;

private:
    void loadRow(const QString& control);
};

}  // namespace qnd::prefs
