/*
 * Either states the units a file names or offers one menu per quantity, and gives the selection
 * back as ImportUnits. A non-empty `named` in the proposal decides which. Positions tie the menus
 * to the data: the place in menus_ is the quantity's number, and the selected row is the unit's
 * index within unitsOf() for that quantity.
 */
#include "importer/windows/UnitsChoiceBox.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace qnd::importer {

namespace {

QString menuTitle(Quantity quantity) {
    switch (quantity) {
        case Quantity::Temperature:
            return QStringLiteral("Temperature:");
        case Quantity::Dewpoint:
            return QStringLiteral("Dew point:");
        case Quantity::WindSpeed:
            return QStringLiteral("Wind speed:");
        case Quantity::Pressure:
            return QStringLiteral("Pressure:");
        case Quantity::Precipitation:
            // Leaves the switch for the return below, which also gives a title for a value outside
            // the enum.
            break;
    }
    return QStringLiteral("Rain:");
}

}  // namespace

UnitsChoiceBox::UnitsChoiceBox(const ImportUnits& proposed, bool folder, QWidget* parent)
    : QGroupBox(QStringLiteral("Units"), parent), units_(proposed) {
    setObjectName(QStringLiteral("UnitsBox"));
    auto* layout = new QVBoxLayout(this);
    QString intro;
    if (!units_.named.isEmpty()) {
        intro = QStringLiteral(
                    "The file names the units of its values, and they are read in "
                    "them: %1.")
                    .arg(units_.named);
    } else if (folder) {
        intro = QStringLiteral(
            "Values whose unit a file does not name (in a data export older than its units "
            "line, or a CSV column without a unit in its name) are read in these units:");
    } else {
        intro = QStringLiteral(
            "The file does not name the units of its values (a data export older than its "
            "units line, or CSV columns without a unit in their names). Read them in:");
    }
    text_ = new QLabel(intro, this);
    text_->setObjectName(QStringLiteral("UnitsText"));
    text_->setWordWrap(true);
    layout->addWidget(text_);
    // With no menus made, units() returns the proposal unchanged.
    if (!units_.named.isEmpty()) return;

    auto* form = new QFormLayout;
    // Counts on the quantities being numbered from 0 without gaps, as units() does when it turns
    // positions back into quantities.
    for (int q = 0; q < kQuantityCount; ++q) {
        const auto quantity = static_cast<Quantity>(q);
        auto* menu = new QComboBox(this);
        menu->setObjectName(quantityName(quantity) + QStringLiteral(" unit"));
        for (const Unit& unit : unitsOf(quantity)) menu->addItem(QString::fromUtf8(unit.label));
        const int chosen = unitOf(units_.chosen, quantity);
        // An index outside the list falls back to the first unit: with three units, both -1 and 5
        // select row 0. Passing -1 on would leave the menu without a selection, and units() would
        // then return -1.
        menu->setCurrentIndex(chosen >= 0 && chosen < menu->count() ? chosen : 0);
        form->addRow(menuTitle(quantity), menu);
        menus_.push_back(menu);
    }
    layout->addLayout(form);
}

ImportUnits UnitsChoiceBox::units() const {
    // Starting from a copy keeps whatever else the proposal holds; only the chosen indexes are
    // overwritten.
    ImportUnits chosen = units_;
    for (std::size_t q = 0; q < menus_.size(); ++q)
        unitOf(chosen.chosen, static_cast<Quantity>(q)) = menus_[q]->currentIndex();
    return chosen;
}

}  // namespace qnd::importer
