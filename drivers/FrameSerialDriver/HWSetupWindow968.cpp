/*
 * Builds the preferences dialog in code, fills it from the settings and writes it back on OK. The
 * opening function creates the window, hands it the driver and then loads and shows it; the
 * controls already exist by then, because the constructor builds them. The settings store is the
 * only link to the decoding side, so no value is passed to the driver directly. Closing the window
 * by either button also ends its life.
 */
#include "drivers/FrameSerialDriver/HWSetupWindow968.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "drivers/FrameSerialDriver/FrameSerialDriver.h"
#include "drivers/FrameSerialDriver/FrameSerialSettingKeys.h"
#include "platform/Defaults.h"

namespace {

namespace settings = wmr::settings;

// Looks the key up in the driver's own translation context; without a translation Qt returns the
// key itself, so the keys are readable English.
QString text(const char* key) {
    return QCoreApplication::translate("FrameSerialDriver", key);
}

QString mainText(const char* key) {
    return QCoreApplication::translate("QND2", key);
}

}  // namespace

void openHWSetupWindow968(FrameSerialDriver* driver) {
    // No pointer is kept: the window has no parent and frees itself through WA_DeleteOnClose, so
    // it must be created with new.
    auto* window = new HWSetupWindow968;
    window->setMyController(driver);
    window->awakeFromNib();
}

HWSetupWindow968::HWSetupWindow968(QWidget* parent) : QDialog(parent) {
    setAttribute(Qt::WA_DeleteOnClose);
    buildControls();
}

HWSetupWindow968::~HWSetupWindow968() = default;

void HWSetupWindow968::setMyController(FrameSerialDriver* driver) {
    myController = driver;
}

void HWSetupWindow968::buildControls() {
    setWindowTitle(text("Weather Station Settings"));
    rainCollectorMultiplier = new QLineEdit(this);
    c1TempName = new QLineEdit(this);
    c2TempName = new QLineEdit(this);
    c3TempName = new QLineEdit(this);
    c1HumName = new QLineEdit(this);
    c2HumName = new QLineEdit(this);
    c3HumName = new QLineEdit(this);
    useC3AsExt = new QCheckBox(text("Use extra sensor 3 as the outside sensor"), this);
    okButton = new QPushButton(mainText("OK"), this);
    // Enter in one of the text fields then acts like a click on OK.
    okButton->setDefault(true);
    cancelButton = new QPushButton(mainText("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(text("Rain collector multiplier:"), rainCollectorMultiplier);
    form->addRow(text("Extra sensor 1 temperature:"), c1TempName);
    form->addRow(text("Extra sensor 2 temperature:"), c2TempName);
    form->addRow(text("Extra sensor 3 temperature:"), c3TempName);
    form->addRow(text("Extra sensor 1 humidity:"), c1HumName);
    form->addRow(text("Extra sensor 2 humidity:"), c2HumName);
    form->addRow(text("Extra sensor 3 humidity:"), c3HumName);
    form->addRow(QString(), useC3AsExt);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    // Constructed on the window itself, which installs it as the window's layout; the two inner
    // layouts become its children.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    // With this as context object, Qt drops the connection when the window is destroyed.
    connect(okButton, &QPushButton::clicked, this, [this] { handleOK(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { handleCancel(); });
}

void HWSetupWindow968::awakeFromNib() {
    const qnd::Defaults& s = qnd::Defaults::standard();
    // The C locale writes a decimal point whatever the user's language, and handleOK() parses with
    // the same locale; the two must stay matched, or an unchanged value might not read back.
    rainCollectorMultiplier->setText(QLocale::c().toString(s.get(settings::kRainMultiplier)));
    c1TempName->setText(s.get(settings::kChan1TempName));
    c2TempName->setText(s.get(settings::kChan2TempName));
    c3TempName->setText(s.get(settings::kChan3TempName));
    c1HumName->setText(s.get(settings::kChan1HumName));
    c2HumName->setText(s.get(settings::kChan2HumName));
    c3HumName->setText(s.get(settings::kChan3HumName));
    useC3AsExt->setChecked(s.get(settings::kChan3IsExt));
    // Shows the dialog without blocking, so openHWSetupWindow968() returns while it is still open.
    show();
}

void HWSetupWindow968::handleOK() {
    qnd::Defaults& s = qnd::Defaults::standard();
    // A multiplier that is not a number is not stored: the one in force stays.
    bool ok = false;
    const double multiplier = QLocale::c().toDouble(rainCollectorMultiplier->text().trimmed(), &ok);
    // An entered 0 is a number and is stored; the rain decoder then divides by 1. The other
    // settings are written even if the multiplier was refused.
    if (ok) s.set(settings::kRainMultiplier, multiplier);
    s.set(settings::kChan1TempName, c1TempName->text());
    s.set(settings::kChan2TempName, c2TempName->text());
    s.set(settings::kChan3TempName, c3TempName->text());
    s.set(settings::kChan1HumName, c1HumName->text());
    s.set(settings::kChan2HumName, c2HumName->text());
    s.set(settings::kChan3HumName, c3HumName->text());
    s.set(settings::kChan3IsExt, useC3AsExt->isChecked());
    // Deletion is deferred to the event loop, so the click handler can still return through this
    // object.
    close();
}

void HWSetupWindow968::handleCancel() {
    close();
}
