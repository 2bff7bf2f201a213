#pragma once
// How a preferences control and its setting correspond: one row per control, named
// by the control's object name, with the key it shows and the kind of control it
// is. A pane keeps its rows in a table; the load and save passes walk the tables
// (BoundControls.h), so a control's key and stored form are written down once.
//
// Stored forms, the same for every pane:
//   CheckBox   a boolean key; loaded on for any true value, saved as the number 0 or 1
//   Menu       an integer key; the item at that index, saved as the selected index
//   MenuByTag  an integer key; the item whose tag (item data) equals it, saved as the tag
//   Text       a text key; saved as the plain text
//   Number     a numeric key, shown in a field with its stepper; saved as the number
//              (an integer key as a whole number, a float key as the field's value)
//   Colour     three float keys <stem>Red, <stem>Green, <stem>Blue, 0.0 to 1.0; loaded
//              with alpha 1.0, saved as the three components (alpha dropped)
//   Slider     a float key; saved as the slider's value
//
// Thread-safety: plain values.

#include <QString>
#include <optional>
#include <variant>
#include <vector>

#include "platform/SettingKey.h"

namespace qnd::prefs {

enum class ControlKind { CheckBox, Menu, MenuByTag, Text, Number, Colour, Slider };

using AnyKey = std::variant<setting::Key<bool>, setting::Key<int>, setting::Key<float>,
                            setting::Key<double>, setting::Key<QString>>;

struct ColourKeys {
    setting::Key<float> red;
    setting::Key<float> green;
    setting::Key<float> blue;
};

struct ControlBinding {
    QString control;  ///< the control's object name
    ControlKind kind;
    AnyKey key;                        ///< for a colour: its red key
    std::optional<ColourKeys> colour;  ///< colours only

    /// The key as the settings file names it (a colour's red key).
    QString keyName() const {
        return std::visit([](const auto& k) { return k.name(); }, key);
    }
};

using BindingTable = std::vector<ControlBinding>;

inline ControlBinding checkBox(QString control, setting::Key<bool> key) {
    return {std::move(control), ControlKind::CheckBox, key, std::nullopt};
}
inline ControlBinding menu(QString control, setting::Key<int> key) {
    return {std::move(control), ControlKind::Menu, key, std::nullopt};
}
inline ControlBinding menuByTag(QString control, setting::Key<int> key) {
    return {std::move(control), ControlKind::MenuByTag, key, std::nullopt};
}
inline ControlBinding text(QString control, setting::Key<QString> key) {
    return {std::move(control), ControlKind::Text, key, std::nullopt};
}
inline ControlBinding number(QString control, setting::Key<int> key) {
    return {std::move(control), ControlKind::Number, key, std::nullopt};
}
inline ControlBinding number(QString control, setting::Key<float> key) {
    return {std::move(control), ControlKind::Number, key, std::nullopt};
}
inline ControlBinding colour(QString control, ColourKeys keys) {
    return {std::move(control), ControlKind::Colour, keys.red, keys};
}
inline ControlBinding slider(QString control, setting::Key<float> key) {
    return {std::move(control), ControlKind::Slider, key, std::nullopt};
}

/// The row of a control, or null. The row lives in `table`, which must outlive it.
inline const ControlBinding* findBinding(const BindingTable& table, const QString& control) {
    for (const ControlBinding& row : table)
        if (row.control == control) return &row;
    return nullptr;
}
/// A table made for the call would be gone before its row is read.
const ControlBinding* findBinding(BindingTable&& table, const QString& control) = delete;

}  // namespace qnd::prefs
