#pragma once
// The load and save of one bound control (ControlBinding.h) on its widget, found
// below a pane by object name. The widget each kind expects:
//   CheckBox   QAbstractButton (checkable)
//   Menu       QComboBox
//   MenuByTag  QComboBox whose items carry their tag as item data (Qt::UserRole)
//   Text       QLineEdit, QPlainTextEdit or QTextEdit (plain text)
//   Number     QSpinBox or QDoubleSpinBox (field and stepper in one)
//   Colour     ColourWell
//   Slider     FloatSlider
//
// Thread-safety: main thread only (widgets).

#include <QColor>
#include <QPushButton>
#include <QSlider>
#include <functional>
#include <optional>

#include "ui/prefs/binding/ControlBinding.h"

class QComboBox;

namespace qnd {
class Defaults;
}

namespace qnd::prefs {

/// Sets the control from its key. False (after nothing) when the pane has no such
/// control or the control is not of the binding's kind.
bool loadControl(QWidget& pane, const ControlBinding& binding, const Defaults& settings);
/// Writes the control's value under its key in the stored form of its kind.
bool saveControl(const QWidget& pane, const ControlBinding& binding, Defaults& settings);

/// Every row of the table; false when any row's control was missing.
bool loadControls(QWidget& pane, const BindingTable& table, const Defaults& settings);
bool saveControls(const QWidget& pane, const BindingTable& table, Defaults& settings);

/// Selects the item whose tag (item data) equals `tag`; false (selection unchanged)
/// when none has it.
bool selectItemByTag(QComboBox& menu, int tag);
/// The selected item's tag; 0 when nothing is selected.
int selectedTag(const QComboBox& menu);

/// A colour well: a button showing its colour, which opens a colour chooser when
/// pressed. colourChanged is emitted when the user picks a new colour (not when
/// setColour is called). The well keeps the three components it was given as they
/// are, so a colour loaded and saved again keeps its stored text ("0.209195"): a
/// QColor holds 16 bits a component and would round it.
class ColourWell final : public QPushButton {
    Q_OBJECT
public:
    struct Components {
        float red = 1.0f;
        float green = 1.0f;
        float blue = 1.0f;
    };
    explicit ColourWell(QWidget* parent = nullptr);
    QColor colour() const;
    void setColour(const QColor& colour);
    Components components() const { return components_; }
    void setComponents(Components components);
    /// What pressing the well does; tests replace the chooser.
    void setChooser(std::function<std::optional<QColor>(const QColor& current)> chooser);

Q_SIGNALS:
    void colourChanged(const QColor& colour);

private:
    void choose();
    void paintSwatch();
    Components components_;
    std::function<std::optional<QColor>(const QColor&)> chooser_;
};

/// A slider over a float range, in `steps` even steps.
class FloatSlider final : public QSlider {
    Q_OBJECT
public:
    explicit FloatSlider(double minimum = 0.0, double maximum = 1.0, int steps = 1000,
                         QWidget* parent = nullptr);
    double floatValue() const;
    void setFloatValue(double value);

private:
    double minimum_;
    double maximum_;
};

}  // namespace qnd::prefs
