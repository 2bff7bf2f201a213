#pragma once
// The camera's own controls, for the older camera source: one row per control
// (a slider for a range, a check box for on/off, a menu for a choice, a button
// for an action), each change set on the camera at once so the preview shows it.
// "Defaults" puts every control back to the camera's default. The caller stores
// the values on OK and sets the former ones again on Cancel.
//
// Thread-safety: main thread only.

#include <QDialog>
#include <QHash>
#include <QList>
#include <functional>

#include "platform/capture/V4l2Controls.h"

class QWidget;

namespace qnd::imaging {

class CameraControlsDialog : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(quint32 id, qint32 value)>;

    CameraControlsDialog(const QList<qnd::capture::ControlInfo>& controls, Apply apply,
                         QWidget* parent = nullptr);

    /// Shows the dialog modally: the form of V4l2CaptureSource::ControlsDialog.
    /// True when the user pressed OK.
    static bool run(const QList<qnd::capture::ControlInfo>& controls, const Apply& apply,
                    QWidget* parent = nullptr);

    /// The widget that edits control `id` (named "control-<id>"), or nullptr.
    QWidget* editorFor(quint32 id) const { return editors_.value(id); }

private:
    QWidget* makeEditor(const qnd::capture::ControlInfo& control);
    void setValue(const qnd::capture::ControlInfo& control, qint32 value);
    void restoreDefaults();

    QList<qnd::capture::ControlInfo> controls_;
    Apply apply_;
    QHash<quint32, QWidget*> editors_;
};

}  // namespace qnd::imaging
