/*
 * Asks which location data goes into, with one menu for the whole choice or one for each part of
 * an export, and a box for units. The constructor builds the menus from the proposal and keeps
 * them in menus_. targets() reads the answer back from the controls whenever it is called, and
 * update() uses that same answer to enable or disable Import. The proposal in targets_ is not
 * changed by what the user picks.
 */
#include "importer/windows/LocationsDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "importer/windows/UnitsChoiceBox.h"
#include "importer/windows/WindowFont.h"

namespace qnd::importer {

namespace {

// Each entry carries its location number as data, with 0 for leaving the part out, so the answer
// does not depend on the entry's position. A chosen number without an entry, such as 0 when
// leaveOut is false, falls back to the first entry, Location 1.
QComboBox* locationMenu(QWidget* parent, const LocationNames& names, bool leaveOut, int chosen) {
    auto* menu = new QComboBox(parent);
    for (int n = 1; n <= kLocationCount; ++n) {
        menu->addItem(
            QStringLiteral("Location %1: %2").arg(n).arg(names[static_cast<std::size_t>(n - 1)]),
            n);
    }
    if (leaveOut) menu->addItem(QStringLiteral("Leave out"), 0);
    const int index = menu->findData(chosen);
    menu->setCurrentIndex(index >= 0 ? index : 0);
    return menu;
}

}  // namespace

LocationsDialog::LocationsDialog(const ImportTargets& proposed, const LocationNames& names,
                                 QWidget* parent)
    : QDialog(parent), targets_(proposed) {
    setObjectName(QStringLiteral("LocationsDialog"));
    setWindowTitle(QStringLiteral("Import Into"));
    setFont(windowFont());
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    QString intro;
    // Parts are looked at before the folder flag, and the same test below decides between one menu
    // and several, so the text fits the menus shown.
    if (!targets_.parts.empty()) {
        intro = QStringLiteral(
            "The file is a data export of the locations below. Choose the location of QND2 "
            "the data of each goes into.");
    } else if (targets_.folder) {
        intro = QStringLiteral(
            "Choose the location of QND2 the data of the folder's files goes into. A data "
            "export of several locations brings each into the location of the same name.");
    } else {
        intro = QStringLiteral("Choose the location of QND2 the file's data goes into.");
    }
    auto* text = new QLabel(intro, this);
    text->setObjectName(QStringLiteral("IntroText"));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* form = new QFormLayout;
    if (targets_.parts.empty()) {
        QComboBox* menu = locationMenu(this, names, false, targets_.location);
        form->addRow(QStringLiteral("Into:"), menu);
        menus_.push_back(menu);
    } else {
        // The menus are added in the order of the parts; targets() pairs them by index and depends
        // on this.
        for (const PartTarget& part : targets_.parts) {
            QComboBox* menu = locationMenu(this, names, true, part.location);
            form->addRow(QStringLiteral("Data for %1:").arg(part.name), menu);
            menus_.push_back(menu);
        }
    }
    layout->addLayout(form);
    units_box_ = new UnitsChoiceBox(targets_.units, targets_.folder, this);
    layout->addWidget(units_box_);

    auto* buttons = new QDialogButtonBox(this);
    import_button_ = buttons->addButton(QStringLiteral("Import"), QDialogButtonBox::AcceptRole);
    import_button_->setObjectName(QStringLiteral("ImportButton"));
    import_button_->setDefault(true);
    buttons->addButton(QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // Connected only now, when the menus have their first entries selected, so update() is called
    // once by hand to set the button's first state.
    for (QComboBox* menu : menus_) {
        connect(menu, &QComboBox::currentIndexChanged, this, [this] { update(); });
    }
    update();
}

// Starts from a copy of the proposal, so part names and the folder flag are carried over, and
// replaces the units and locations. With no parts, front() is valid because the constructor added
// exactly one menu.
ImportTargets LocationsDialog::targets() const {
    ImportTargets chosen = targets_;
    chosen.units = units_box_->units();
    if (chosen.parts.empty()) {
        chosen.location = menus_.front()->currentData().toInt();
    } else {
        for (std::size_t k = 0; k < chosen.parts.size(); ++k)
            chosen.parts[k].location = menus_[k]->currentData().toInt();
    }
    return chosen;
}

// Hides QWidget::update, so a plain update() in this class checks the button and does not ask for
// a repaint.
void LocationsDialog::update() {
    import_button_->setEnabled(targets().importsAnything());
}

}  // namespace qnd::importer
