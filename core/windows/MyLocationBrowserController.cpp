/*
 * Runs a modal dialog in which the user ticks observation sources for one location.
 * showLocations() fills the model, blocks in exec() and empties the model afterwards; clicks go to
 * the model, whose change signals refresh the hint. The client is told inside exec(), before the
 * dialog closes: OK sends the chosen sources with true, Cancel sends empty ones with false.
 */
#include "core/windows/MyLocationBrowserController.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

MyLocationBrowserController::MyLocationBrowserController(LocationBrowserClient* controller,
                                                         QWidget* parent, qnd::Defaults* settings)
    : QDialog(parent),
      controller_(controller),
      defaults_(settings),
      table_(new QTableView(this)),
      hint_(new QLabel(this)),
      ok_(new QPushButton(tr("OK"), this)),
      cancel_(new QPushButton(tr("Cancel"), this)) {
    setWindowTitle(tr("Location Browser"));
    table_->setModel(&model_);
    // Selection and editing are off because a click is the table's only input: it goes to
    // locationBrowserAction(), which hands the cell to the model.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->verticalHeader()->hide();
    table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    connect(table_, &QTableView::clicked, this,
            &MyLocationBrowserController::locationBrowserAction);
    hint_->setObjectName(QStringLiteral("locationBrowserHint"));
    hint_->setWordWrap(true);
    connect(&model_, &QAbstractItemModel::dataChanged, this,
            &MyLocationBrowserController::showHint);
    connect(&model_, &QAbstractItemModel::modelReset, this, &MyLocationBrowserController::showHint);

    ok_->setDefault(true);
    connect(ok_, &QPushButton::clicked, this, &MyLocationBrowserController::locationBrowserOK);
    connect(cancel_, &QPushButton::clicked, this,
            &MyLocationBrowserController::locationBrowserCancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel_);
    buttons->addWidget(ok_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addWidget(hint_);
    layout->addLayout(buttons);

    const QByteArray frame =
        QByteArray::fromBase64(defaults().get(qnd::setting::LocationBrowserFrame).toLatin1());
    // Nothing stored, or geometry Qt can't restore, gives the starting size of 520 by 320.
    if (frame.isEmpty() || !restoreGeometry(frame)) resize(520, 320);
}

MyLocationBrowserController::~MyLocationBrowserController() = default;

qnd::Defaults& MyLocationBrowserController::defaults() const {
    return defaults_ ? *defaults_ : qnd::Defaults::standard();
}

void MyLocationBrowserController::saveFrame() {
    defaults().set(qnd::setting::LocationBrowserFrame,
                   QString::fromLatin1(saveGeometry().toBase64()));
}

void MyLocationBrowserController::bringForward() {
    // Doesn't open the dialog: showLocations() does that, since it has to supply the places.
    if (!isVisible()) return;
    raise();
    activateWindow();
}

void MyLocationBrowserController::showHint() {
    // location_ counts from 0 while the text counts from 1, so location_ 0 reads "Location 1".
    const int n = location_ + 1;
    if (model_.chosenSources()) {
        hint_->setText(tr("OK makes the ticked places the sources of Location %1.").arg(n));
        return;
    }
    hint_->setText(tr("Tick the place in the \"1st source\" column (and, for more sources, in "
                      "\"2nd source\" and \"3rd source\") to take its observations for "
                      "Location %1. OK without a tick leaves Location %1 as it is.")
                       .arg(n));
}

void MyLocationBrowserController::showLocations(const QList<DecoderPlace>& locations,
                                                int whichLocation) {
    // Set before the model is touched, because the model's change signals run showHint(), which
    // reads location_.
    location_ = whichLocation;
    model_.setLocations(locations);
    model_.setupCheckboxes(whichLocation, defaults());
    showHint();
    // A sheet: modal to its parent window only.
    setWindowModality(parentWidget() ? Qt::WindowModal : Qt::ApplicationModal);
    exec();
    // Reached after OK and Cancel alike, so the size and position are kept either way.
    saveFrame();
    hide();
    // The places were lent for the time the sheet is up.
    model_.setLocations({});
}

void MyLocationBrowserController::locationBrowserAction(const QModelIndex& index) {
    if (!index.isValid()) return;
    model_.locationBrowserAction(index.column(), index.row());
}

void MyLocationBrowserController::locationBrowserOK() {
    // With no choice the client isn't called, and the dialog still closes as accepted.
    if (const std::optional<LocationBrowserChoice> choice = model_.chosenSources()) {
        if (controller_) {
            controller_->set_location_from_browser(choice->name, choice->url1, choice->decoderName1,
                                                   choice->url2, choice->decoderName2, choice->url3,
                                                   choice->decoderName3, true);
        }
    }
    accept();
}

void MyLocationBrowserController::locationBrowserCancel() {
    const QString none = QStringLiteral("None");
    if (controller_) {
        // The final false sets this call apart from the one OK makes with true.
        controller_->set_location_from_browser(QString(), QString(), none, QString(), none,
                                               QString(), none, false);
    }
    // Calls the base class by name: a plain reject() would come back here through the override
    // below and never end.
    QDialog::reject();
}

// Escape and the window's close button end in reject(), so they inform the client just as the
// Cancel button does.
void MyLocationBrowserController::reject() {
    locationBrowserCancel();
}
