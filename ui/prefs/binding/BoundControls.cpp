/*
 * Moves values between settings and widgets, driven by binding rows. loadControls and saveControls
 * walk a table and call loadControl or saveControl per row; these find the widget by name and
 * type, then switch on the row's kind. The key helpers in the unnamed namespace hide the key's
 * value type behind std::visit, so the switches only pick the form to read or write. ColourWell
 * and FloatSlider, at the end, are the two custom widgets the table can bind, and both convert
 * between a stored number and what the widget can show.
 */
#include "ui/prefs/binding/BoundControls.h"

#include <QAbstractButton>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTextEdit>
#include <algorithm>
#include <cmath>

#include "platform/Defaults.h"

namespace qnd::prefs {
namespace {

// Finds a widget by name and type together, so a control of the wrong class counts as missing. The
// pane itself is tried first because findChild looks only at descendants; this lets a single
// control be passed as its own pane. The const_cast lets the save pass, which holds a const pane,
// share this lookup.
template <typename W>
W* child(const QWidget& pane, const QString& name) {
    if (pane.objectName() == name) {
        if (auto* self = qobject_cast<W*>(const_cast<QWidget*>(&pane))) return self;
    }
    return pane.findChild<W*>(name);
}

// Reads any key as a double. Text keys take a separate branch, through the settings' own
// text-to-number conversion; the others are converted by getAs.
double keyNumber(const AnyKey& key, const Defaults& settings) {
    return std::visit(
        [&](const auto& k) -> double {
            using T = typename std::decay_t<decltype(k)>::Value;
            if constexpr (std::is_same_v<T, QString>) {
                return Defaults::textToDouble(settings.get(k));
            } else {
                return static_cast<double>(settings.getAs<double>(k));
            }
        },
        key);
}

bool keyBool(const AnyKey& key, const Defaults& settings) {
    return std::visit([&](const auto& k) { return settings.getAs<bool>(k); }, key);
}

int keyInt(const AnyKey& key, const Defaults& settings) {
    return std::visit([&](const auto& k) { return settings.getAs<int>(k); }, key);
}

QString keyText(const AnyKey& key, const Defaults& settings) {
    return std::visit([&](const auto& k) { return settings.getAs<QString>(k); }, key);
}

// The caller names As, so the stored form follows the control and not the key: a check box stores
// an int 0 or 1 under its bool key.
template <typename As>
void store(const AnyKey& key, const As& value, Defaults& settings) {
    std::visit([&](const auto& k) { settings.setAs<As>(k, value); }, key);
}

/// A number stored as the key's type says: an integer key keeps a whole number.
void storeNumber(const AnyKey& key, double value, Defaults& settings) {
    // The variant's alternative decides the form. For an integer key the cast drops any fraction,
    // so 3.9 is stored as 3; a float key is narrowed to float, so it isn't written with a double's
    // extra digits.
    if (std::holds_alternative<setting::Key<int>>(key)) {
        store<int>(key, static_cast<int>(value), settings);
    } else if (std::holds_alternative<setting::Key<double>>(key)) {
        store<double>(key, value, settings);
    } else {
        store<float>(key, static_cast<float>(value), settings);
    }
}

}  // namespace

// findData compares with the items' Qt::UserRole data and gives -1 when none matches. Leaving the
// selection alone then keeps the menu on a valid item.
bool selectItemByTag(QComboBox& menu, int tag) {
    const int index = menu.findData(tag);
    if (index < 0) return false;
    menu.setCurrentIndex(index);
    return true;
}

// A result of 0 is ambiguous: it means no selection, an item tagged 0, or an item whose data is
// not a number.
int selectedTag(const QComboBox& menu) {
    return menu.currentIndex() < 0 ? 0 : menu.currentData().toInt();
}

// A false result means only that the widget was not found, or that a colour row has no colour
// keys. The setters may emit the widget's change signals, so slots connected to them can run
// during a load.
bool loadControl(QWidget& pane, const ControlBinding& binding, const Defaults& settings) {
    const QString& name = binding.control;
    switch (binding.kind) {
        case ControlKind::CheckBox: {
            auto* box = child<QAbstractButton>(pane, name);
            if (!box) return false;
            box->setChecked(keyBool(binding.key, settings));
            return true;
        }
        case ControlKind::Menu: {
            auto* menu = child<QComboBox>(pane, name);
            if (!menu) return false;
            menu->setCurrentIndex(keyInt(binding.key, settings));
            return true;
        }
        case ControlKind::MenuByTag: {
            auto* menu = child<QComboBox>(pane, name);
            if (!menu) return false;
            // The result is ignored on purpose of the return value's meaning: the control exists,
            // so the row counts as loaded even when no item has the tag and the old selection
            // stays.
            selectItemByTag(*menu, keyInt(binding.key, settings));
            return true;
        }
        case ControlKind::Text: {
            const QString value = keyText(binding.key, settings);
            // The three editors are separate Qt classes with different setters, so each is tried
            // in turn. The rich editor also gets plain text, which keeps characters such as < from
            // being read as markup.
            if (auto* line = child<QLineEdit>(pane, name)) {
                line->setText(value);
            } else if (auto* plain = child<QPlainTextEdit>(pane, name)) {
                plain->setPlainText(value);
            } else if (auto* rich = child<QTextEdit>(pane, name)) {
                rich->setPlainText(value);
            } else {
                return false;
            }
            return true;
        }
        case ControlKind::Number: {
            const double value = keyNumber(binding.key, settings);
            // Spin boxes limit a value to their own range, and the double one rounds to its
            // decimals. The widget's range and precision must therefore suit the key, or a load
            // followed by a save changes the setting.
            if (auto* spin = child<QDoubleSpinBox>(pane, name)) {
                spin->setValue(value);
            } else if (auto* ispin = child<QSpinBox>(pane, name)) {
                ispin->setValue(static_cast<int>(value));
            } else {
                return false;
            }
            return true;
        }
        case ControlKind::Colour: {
            auto* well = child<ColourWell>(pane, name);
            // The key field of a colour row holds just the red key, so the three keys must come
            // from the optional colour member.
            if (!well || !binding.colour) return false;
            const ColourKeys& keys = *binding.colour;
            well->setComponents(
                {settings.get(keys.red), settings.get(keys.green), settings.get(keys.blue)});
            return true;
        }
        case ControlKind::Slider: {
            auto* slider = child<FloatSlider>(pane, name);
            if (!slider) return false;
            slider->setFloatValue(keyNumber(binding.key, settings));
            return true;
        }
    }
    return false;
}

// Mirrors loadControl case by case; a kind changed in one needs the same change in the other. When
// the widget is missing nothing is written, so the stored setting survives.
bool saveControl(const QWidget& pane, const ControlBinding& binding, Defaults& settings) {
    const QString& name = binding.control;
    switch (binding.kind) {
        case ControlKind::CheckBox: {
            auto* box = child<QAbstractButton>(pane, name);
            if (!box) return false;
            store<int>(binding.key, box->isChecked() ? 1 : 0, settings);
            return true;
        }
        case ControlKind::Menu: {
            auto* menu = child<QComboBox>(pane, name);
            if (!menu) return false;
            store<int>(binding.key, menu->currentIndex(), settings);
            return true;
        }
        case ControlKind::MenuByTag: {
            auto* menu = child<QComboBox>(pane, name);
            if (!menu) return false;
            store<int>(binding.key, selectedTag(*menu), settings);
            return true;
        }
        case ControlKind::Text: {
            QString value;
            if (auto* line = child<QLineEdit>(pane, name)) {
                value = line->text();
            } else if (auto* plain = child<QPlainTextEdit>(pane, name)) {
                value = plain->toPlainText();
            } else if (auto* rich = child<QTextEdit>(pane, name)) {
                value = rich->toPlainText();
            } else {
                return false;
            }
            store<QString>(binding.key, value, settings);
            return true;
        }
        case ControlKind::Number: {
            if (auto* spin = child<QDoubleSpinBox>(pane, name)) {
                storeNumber(binding.key, spin->value(), settings);
            } else if (auto* ispin = child<QSpinBox>(pane, name)) {
                storeNumber(binding.key, ispin->value(), settings);
            } else {
                return false;
            }
            return true;
        }
        case ControlKind::Colour: {
            auto* well = child<ColourWell>(pane, name);
            if (!well || !binding.colour) return false;
            // Takes the raw components and not colour(), whose clamping and QColor rounding would
            // alter values the user never touched.
            const ColourWell::Components c = well->components();
            settings.set(binding.colour->red, c.red);
            settings.set(binding.colour->green, c.green);
            settings.set(binding.colour->blue, c.blue);
            return true;
        }
        case ControlKind::Slider: {
            auto* slider = child<FloatSlider>(pane, name);
            if (!slider) return false;
            storeNumber(binding.key, slider->floatValue(), settings);
            return true;
        }
    }
    return false;
}

bool loadControls(QWidget& pane, const BindingTable& table, const Defaults& settings) {
    bool all = true;
    // The call stands before && so that it runs for each row; with the operands swapped, the first
    // missing control would stop the rows after it from loading.
    for (const ControlBinding& row : table) all = loadControl(pane, row, settings) && all;
    return all;
}

bool saveControls(const QWidget& pane, const BindingTable& table, Defaults& settings) {
    bool all = true;
    // Same operand order as in loadControls: one missing control must not keep later rows from
    // being saved.
    for (const ControlBinding& row : table) all = saveControl(pane, row, settings) && all;
    return all;
}

// ---- ColourWell ----

ColourWell::ColourWell(QWidget* parent) : QPushButton(parent) {
    setMinimumWidth(44);
    paintSwatch();
    connect(this, &QPushButton::clicked, this, &ColourWell::choose);
}

QColor ColourWell::colour() const {
    return QColor::fromRgbF(std::clamp(components_.red, 0.0f, 1.0f),
                            std::clamp(components_.green, 0.0f, 1.0f),
                            std::clamp(components_.blue, 0.0f, 1.0f), 1.0f);
}

// toRgb comes first because a chooser may return a colour in another model, such as HSV. Alpha is
// dropped here.
void ColourWell::setColour(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    setComponents({static_cast<float>(rgb.redF()), static_cast<float>(rgb.greenF()),
                   static_cast<float>(rgb.blueF())});
}

// Both setters end here, which keeps the swatch in step with the components. No signal is emitted,
// so loading a pane does not look like a user's choice.
void ColourWell::setComponents(Components components) {
    components_ = components;
    paintSwatch();
}

void ColourWell::paintSwatch() {
    setStyleSheet(QStringLiteral("background-color: %1;").arg(colour().name()));
}

void ColourWell::setChooser(std::function<std::optional<QColor>(const QColor&)> chooser) {
    chooser_ = std::move(chooser);
}

// Cancelling the standard dialog gives an invalid colour, which leaves picked empty; a replaced
// chooser may return either nothing or an invalid colour. In each case the well keeps its exact
// components and stays silent. The new colour is set before the signal, so a slot reading the well
// sees it.
void ColourWell::choose() {
    std::optional<QColor> picked;
    if (chooser_) {
        picked = chooser_(colour());
    } else {
        const QColor c = QColorDialog::getColor(colour(), this);
        if (c.isValid()) picked = c;
    }
    if (!picked || !picked->isValid()) return;
    setColour(*picked);
    Q_EMIT colourChanged(colour());
}

// ---- FloatSlider ----

FloatSlider::FloatSlider(double minimum, double maximum, int steps, QWidget* parent)
    : QSlider(Qt::Horizontal, parent), minimum_(minimum), maximum_(maximum) {
    // Positions start at 0, so value() over maximum() is the fraction of the way along. maximum()
    // is the last position, while maximum_ is the top of the float range.
    setRange(0, steps);
}

// The multiplication by a double comes first, so the division is not an integer one. With no steps
// the divisor becomes 1 and the result is minimum_.
double FloatSlider::floatValue() const {
    return minimum_ + (maximum_ - minimum_) * value() / std::max(1, maximum());
}

// Rounds to the nearest step, so a loaded value can come back slightly changed: over 0 to 1 in
// 1000 steps, 0.2092 goes to position 209 and reads back as 0.209. Values outside the range land
// on the nearer end, and an empty range gives position 0 instead of dividing by zero.
void FloatSlider::setFloatValue(double value) {
    const double span = maximum_ - minimum_;
    const double at = span > 0.0 ? (value - minimum_) / span : 0.0;
    setValue(static_cast<int>(std::lround(std::clamp(at, 0.0, 1.0) * maximum())));
}

}  // namespace qnd::prefs
