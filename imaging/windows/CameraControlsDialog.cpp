/*
 * Builds a modal form with one editor per camera control and passes each change to the caller's
 * function while the dialog is still open. makeEditor() picks the widget by the control's kind and
 * wires user input to apply_, and editors_ keeps that widget under the control's id so that
 * setValue() can find it again. restoreDefaults() goes the other way, from code to widget and
 * camera. makeEditor() and setValue() must agree on the widget for each kind, because setValue()
 * casts by the kind alone.
 */
#include "imaging/windows/CameraControlsDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>

namespace qnd::imaging {

using qnd::capture::ControlInfo;

CameraControlsDialog::CameraControlsDialog(const QList<ControlInfo>& controls, Apply apply,
                                           QWidget* parent)
    : QDialog(parent), controls_(controls), apply_(std::move(apply)) {
    setWindowTitle(tr("Camera Settings"));
    auto* form = new QWidget;
    auto* rows = new QFormLayout(form);
    for (const ControlInfo& control : controls_) {
        QWidget* editor = makeEditor(control);
        editor->setObjectName(QStringLiteral("control-%1").arg(control.id));
        // A read-only control still gets its row, so its value can be seen. Disabling an Integer
        // control's editor also disables the slider and label inside it.
        editor->setEnabled(!control.readOnly);
        editors_.insert(control.id, editor);
        rows->addRow(control.name, editor);
    }
    if (controls_.isEmpty()) rows->addRow(new QLabel(tr("This camera has no settings.")));

    auto* scroll = new QScrollArea;
    scroll->setWidget(form);
    scroll->setWidgetResizable(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::RestoreDefaults);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this,
            &CameraControlsDialog::restoreDefaults);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll);
    layout->addWidget(buttons);
}

bool CameraControlsDialog::run(const QList<ControlInfo>& controls, const Apply& apply,
                               QWidget* parent) {
    CameraControlsDialog dialog(controls, apply, parent);
    return dialog.exec() == QDialog::Accepted;
}

// Each editor gets its starting value before its signal is connected, so opening the dialog sends
// nothing to the camera.
QWidget* CameraControlsDialog::makeEditor(const ControlInfo& control) {
    const quint32 id = control.id;
    switch (control.kind) {
        case ControlInfo::Kind::Boolean: {
            auto* box = new QCheckBox;
            box->setChecked(control.value != 0);
            connect(box, &QCheckBox::toggled, this,
                    [this, id](bool on) { apply_(id, on ? 1 : 0); });
            return box;
        }
        case ControlInfo::Kind::Menu: {
            auto* menu = new QComboBox;
            // The control's own index travels as item data because rows are numbered without gaps:
            // with entries 0, 1 and 3, choosing row 2 must send 3.
            for (const auto& [index, name] : control.menuItems) menu->addItem(name, index);
            menu->setCurrentIndex(menu->findData(control.value));
            connect(menu, &QComboBox::activated, this,
                    [this, id, menu](int row) { apply_(id, menu->itemData(row).toInt()); });
            return menu;
        }
        case ControlInfo::Kind::Button: {
            auto* button = new QPushButton(tr("Do"));
            connect(button, &QPushButton::clicked, this, [this, id] { apply_(id, 1); });
            return button;
        }
        case ControlInfo::Kind::Integer:
            break;
    }
    auto* row = new QWidget;
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(QStringLiteral("slider"));
    slider->setRange(control.minimum, control.maximum);
    slider->setSingleStep(control.step);
    slider->setPageStep(control.step);
    slider->setValue(control.value);
    auto* shown = new QLabel(QString::number(control.value));
    shown->setMinimumWidth(shown->fontMetrics().horizontalAdvance(QStringLiteral("-00000")));
    const qint32 minimum = control.minimum;
    const qint32 step = control.step;
    connect(slider, &QSlider::valueChanged, this, [this, id, shown, slider, minimum, step](int v) {
        // The device takes only values on its step from the minimum.
        const qint32 snapped = minimum + (v - minimum) / step * step;
        // With minimum 10 and step 4, 17 snaps to 10 + 7 / 4 * 4 = 14. setValue(14) then runs this
        // handler again with a value on the step, and that inner call updates the label and the
        // camera, so 17 itself is not sent.
        if (snapped != v) {
            slider->setValue(snapped);
            return;
        }
        shown->setNum(v);
        apply_(id, v);
    });
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(slider);
    layout->addWidget(shown);
    return row;
}

// Puts a value into the widget and then sends it with the single apply_ call at the end, even when
// the widget already showed it. Read-only controls and ids without an editor are skipped.
void CameraControlsDialog::setValue(const ControlInfo& control, qint32 value) {
    QWidget* editor = editors_.value(control.id);
    if (!editor || control.readOnly) return;
    switch (control.kind) {
        case ControlInfo::Kind::Boolean: {
            auto* box = static_cast<QCheckBox*>(editor);
            const QSignalBlocker quiet(box);
            box->setChecked(value != 0);
            break;
        }
        case ControlInfo::Kind::Menu: {
            auto* menu = static_cast<QComboBox*>(editor);
            // This needs no signal blocker: the menu is wired to activated, which is emitted for a
            // user's choice and not for setCurrentIndex().
            menu->setCurrentIndex(menu->findData(value));
            break;
        }
        case ControlInfo::Kind::Button:
            // A button holds no value to restore, and applying one would carry out its action.
            return;
        case ControlInfo::Kind::Integer: {
            auto* slider = editor->findChild<QSlider*>(QStringLiteral("slider"));
            // With the slider blocked its handler does not run, so the value is applied once,
            // below, and the label has to be set here by hand.
            const QSignalBlocker quiet(slider);
            slider->setValue(value);
            editor->findChild<QLabel*>()->setNum(value);
            break;
        }
    }
    apply_(control.id, value);
}

void CameraControlsDialog::restoreDefaults() {
    for (const ControlInfo& control : controls_) setValue(control, control.defaultValue);
}

}  // namespace qnd::imaging
