/*
 * Ties the set-up dialog's fields to a CommsSetupModel and turns the model's answers into alerts.
 * Edits flow from the widgets to the model, except while setupComms() fills the widgets and
 * filling_ mutes the handlers. Test and OK copy the fields into the model once more before they
 * call it. The alerts open without blocking, so their button handlers carry the flow on, and
 * alert_ keeps a second one from opening over the first. The way out is either finish(), which
 * closes the dialog and runs the stored continuation, or quit_.
 */
#include "core/windows/CommsSetupWindow.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/windows/NoDisplay.h"

namespace {

/// A text kept in the string table under a short key; until a table gives it, our
/// own wording.
QString tableText(const char* key, const QString& wording) {
    // translate() returns the key itself when it finds no translation, so getting "setup" back for
    // the key "setup" means the table has no entry and the wording passed in is used.
    const QString text = QCoreApplication::translate("CommsSetupWindow", key);
    return text == QLatin1String(key) ? wording : text;
}

}  // namespace

CommsSetupWindow::CommsSetupWindow(StationPlugInManager& host, qnd::Defaults* settings,
                                   CommsSetupModel::PortLister ports, QWidget* parent)
    : QDialog(parent),
      model_(host, settings, std::move(ports)),
      quit_([] {
          // QCoreApplication::quit() does nothing while no event loop runs; the queued call waits
          // in the event queue until the loop picks it up.
          QMetaObject::invokeMethod(
              QCoreApplication::instance(), [] { QCoreApplication::quit(); }, Qt::QueuedConnection);
      }),
      resultText_(new QLabel(this)),
      manufacturerPopUp_(new QComboBox(this)),
      commsPortPopUp_(new QComboBox(this)),
      ipAddress_(new QLineEdit(this)),
      testButton_(new QPushButton(tr("Test"), this)),
      okButton_(new QPushButton(tr("OK"), this)) {
    setWindowTitle(tr("Weather Station Setup"));
    commsPortPopUp_->setEditable(true);
    // With NoInsert, pressing Enter on a typed path does not add it to the list; the text still
    // reaches the model through currentTextChanged.
    commsPortPopUp_->setInsertPolicy(QComboBox::NoInsert);
    commsPortPopUp_->setMinimumContentsLength(28);
    ipAddress_->setPlaceholderText(tr("host name or address, with :port if needed"));
    resultText_->setMinimumWidth(320);

    // This signal also fires when code changes the list, as clear() and addItems() do, hence the
    // filling_ test here and in the two handlers below.
    connect(manufacturerPopUp_, &QComboBox::currentIndexChanged, this, [this] {
        if (!filling_) handleStationChange();
    });
    connect(commsPortPopUp_, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!filling_) model_.setPortPath(text);
    });
    connect(ipAddress_, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!filling_) model_.setAddress(text);
    });
    connect(&model_, &CommsSetupModel::resultTextChanged, this, &CommsSetupWindow::showResult);
    connect(testButton_, &QPushButton::clicked, this, &CommsSetupWindow::test);
    // The lambda picks the done() without arguments; the header also brings in QDialog::done(int),
    // so a bare member pointer would be ambiguous.
    connect(okButton_, &QPushButton::clicked, this, [this] { done(); });
    okButton_->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(tr("Weather station:"), manufacturerPopUp_);
    form->addRow(tr("Serial port:"), commsPortPopUp_);
    form->addRow(tr("Network address:"), ipAddress_);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(resultText_, 1);
    buttons->addWidget(testButton_);
    buttons->addWidget(okButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
}

CommsSetupWindow::~CommsSetupWindow() = default;

void CommsSetupWindow::setMyController(std::function<void()> startContinueToBoot) {
    continueToBoot_ = std::move(startContinueToBoot);
}

void CommsSetupWindow::setQuitAction(std::function<void()> quit) {
    quit_ = std::move(quit);
}

void CommsSetupWindow::showSetUp() {
    // Shown before it is filled, so that a no-drivers alert from setupComms() opens over a visible
    // parent.
    show();
    setupComms();
}

bool CommsSetupWindow::canBeSeen() const {
    return !noDisplayToShowWindows();
}

void CommsSetupWindow::setupComms() {
    // Without this flag, clearing and refilling the port list would send an empty or first-listed
    // port to the model before portPath() is read below, and the stored path would be lost.
    filling_ = true;
    const bool haveDrivers = model_.setupComms();
    manufacturerPopUp_->clear();
    manufacturerPopUp_->addItems(model_.driverNames());
    commsPortPopUp_->clear();
    commsPortPopUp_->addItems(model_.ports());
    // Set as text rather than by index, so a path that the list of ports does not contain still
    // shows.
    commsPortPopUp_->setEditText(model_.portPath());
    ipAddress_->setText(model_.address());
    filling_ = false;
    ipAddress_->setEnabled(model_.addressEnabled());
    commsPortPopUp_->setEnabled(model_.portEnabled());
    if (!haveDrivers) noDriversAlert();
}

// Passes the pop-up's index on, which is -1 when the list is empty. When the model answers false,
// the alert opens and the address and port fields keep their enabled state.
void CommsSetupWindow::handleStationChange() {
    model_.selectDriver(manufacturerPopUp_->currentIndex());
    if (!model_.handleStationChange()) {
        noDriversAlert();
        return;
    }
    ipAddress_->setEnabled(model_.addressEnabled());
    commsPortPopUp_->setEnabled(model_.portEnabled());
}

// Brings the model in line with the screen just before it is used, including values put into the
// fields while filling_ kept the change handlers quiet.
void CommsSetupWindow::syncFields() {
    model_.selectDriver(manufacturerPopUp_->currentIndex());
    model_.setPortPath(commsPortPopUp_->currentText());
    model_.setAddress(ipAddress_->text());
}

void CommsSetupWindow::showResult(const QString& text) {
    resultText_->setText(text);
    // The probe holds the main thread: show "Testing..." before it starts.
    resultText_->repaint();
}

// The outcome is not read from the call: the model's texts reach the label through
// resultTextChanged and showResult().
void CommsSetupWindow::test() {
    syncFields();
    model_.test();
}

void CommsSetupWindow::done() {
    syncFields();
    // On false the dialog stays open, and the alert's Run button can still lead to finish().
    if (model_.done()) {
        finish();
        return;
    }
    notFoundAlert();
}

// accept() hides the dialog before the continuation runs, and it does not pass through reject(),
// so the leave question is not asked.
void CommsSetupWindow::finish() {
    accept();
    if (continueToBoot_) continueToBoot_();
}

// QDialog::closeEvent() calls this too and ignores the close if the dialog is still visible
// afterwards, so leaving out the base version is enough to keep the window up.
void CommsSetupWindow::reject() {
    leaveQuestion();
}

void CommsSetupWindow::noDriversAlert() {
    if (alert_) return;
    auto* box =
        new QMessageBox(QMessageBox::Critical, tr("QND"),
                        tr("QND couldn't load any station drivers."), QMessageBox::NoButton, this);
    box->setInformativeText(
        tr("No station drivers were loaded - hit the Quit button to exit QND."));
    QPushButton* quit = box->addButton(tr("Quit"), QMessageBox::AcceptRole);
    box->setDefaultButton(quit);
    // Quit is the default and the escape button alike, so Enter and Escape both press it.
    box->setEscapeButton(quit);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Cleared as soon as the box finishes; the QPointer alone would stay set until the box is
    // destroyed, and the next alert would be dropped meanwhile.
    connect(box, &QDialog::finished, this, [this] { alert_ = nullptr; });
    connect(box, &QMessageBox::buttonClicked, this, [this] {
        if (quit_) quit_();
    });
    alert_ = box;
    // open() returns at once and blocks only the parent window, so the answer arrives in the
    // handlers connected above.
    box->open();
}

void CommsSetupWindow::notFoundAlert() {
    if (alert_) return;
    // The alert's title goes above its text, as in every alert of the program: a window
    // title as long as this one is cut short by the window manager on a box this narrow.
    auto* box = new QMessageBox(QMessageBox::Critical, tr("QND"), tr("No Weather Station Found"),
                                QMessageBox::NoButton, this);
    box->setInformativeText(tableText(
        "setup", tr("No weather station answered with these settings. Choose Run to start QND "
                    "without a station, or Go Back to change the settings and try again.")));
    QPushButton* run = box->addButton(tr("Run"), QMessageBox::AcceptRole);
    QPushButton* goBack = box->addButton(tr("Go Back"), QMessageBox::RejectRole);
    // Enter goes on without a station, while Escape presses Go Back.
    box->setDefaultButton(run);
    box->setEscapeButton(goBack);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QDialog::finished, this, [this] { alert_ = nullptr; });
    connect(box, &QMessageBox::buttonClicked, this, [this, run](QAbstractButton* clicked) {
        // "Go Back" leaves the window up for another try.
        if (clicked == run) finish();
    });
    alert_ = box;
    box->open();
}

void CommsSetupWindow::leaveQuestion() {
    if (alert_) return;
    auto* box = new QMessageBox(QMessageBox::Question, tr("Leave Station Set-Up?"),
                                tr("QND cannot sample without a weather station."),
                                QMessageBox::NoButton, this);
    box->setInformativeText(
        tr("Quit QND, run it without a station (this window opens again at the next start), "
           "or go back and set the station up."));
    QPushButton* quit = box->addButton(tr("Quit QND"), QMessageBox::DestructiveRole);
    QPushButton* run = box->addButton(tr("Run Without a Station"), QMessageBox::AcceptRole);
    QPushButton* goBack = box->addButton(tr("Go Back"), QMessageBox::RejectRole);
    box->setDefaultButton(quit);
    box->setEscapeButton(goBack);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QDialog::finished, this, [this] { alert_ = nullptr; });
    // The buttons are told apart by pointer, not by role. Go Back matches neither branch, so a
    // first Escape opens this question and a second one returns to the unchanged dialog.
    connect(box, &QMessageBox::buttonClicked, this, [this, quit, run](QAbstractButton* clicked) {
        if (clicked == quit) {
            if (quit_) quit_();
        } else if (clicked == run) {
            finish();
        }
    });
    alert_ = box;
    box->open();
}
