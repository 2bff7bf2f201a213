#pragma once
// The part of the import dialog about units. For a file that names the units of its
// values it says which, and offers no choice: they are read in those. Otherwise it
// offers one menu per quantity with a unit (temperature, dew point, wind speed,
// pressure, rain), each starting at the unit given, for the values whose unit the
// file does not name.
//
// Thread-safety: main thread only.

#include <QGroupBox>
#include <vector>

#include "importer/ImportUnits.h"

class QComboBox;
class QLabel;

namespace qnd::importer {

class UnitsChoiceBox : public QGroupBox {
public:
    UnitsChoiceBox(const ImportUnits& proposed, bool folder, QWidget* parent = nullptr);

    /// The units as they stand.
    ImportUnits units() const;

    /// The menus, in quantity order; none when the file names its units.
    const std::vector<QComboBox*>& menus() const { return menus_; }
    QLabel* text() const { return text_; }

private:
    ImportUnits units_;
    QLabel* text_;
    std::vector<QComboBox*> menus_;
};

}  // namespace qnd::importer
