#pragma once
// The choice of where the data goes, asked when Import is pressed: for each location
// a chosen data export holds ("Data for <name> follows."), the location of QND2 it
// goes into or none; for a file that names no location, or a folder, the location
// its data goes into. Below it the units its values are read in (UnitsChoiceBox).
// Import is enabled while something is to be imported.
//
// Thread-safety: main thread only.

#include <QDialog>
#include <vector>

#include "importer/ImportTargets.h"

class QComboBox;
class QPushButton;

namespace qnd::importer {

class UnitsChoiceBox;

class LocationsDialog : public QDialog {
public:
    LocationsDialog(const ImportTargets& proposed, const LocationNames& names,
                    QWidget* parent = nullptr);

    /// The choice as it stands.
    ImportTargets targets() const;

    /// One menu per part of the export, or the one menu for data that names none.
    const std::vector<QComboBox*>& menus() const { return menus_; }
    QPushButton* importButton() const { return import_button_; }
    UnitsChoiceBox* unitsBox() const { return units_box_; }

private:
    void update();

    ImportTargets targets_;
    std::vector<QComboBox*> menus_;
    UnitsChoiceBox* units_box_;
    QPushButton* import_button_;
};

}  // namespace qnd::importer
