/*
 * Builds a settings window whose controls take clicks but change nothing. The free function makes
 * a window, hands it the driver and shows it; the constructor lays out the controls and ties three
 * of them to slots with empty bodies. The driver pointer is only stored here, so nothing the user
 * does in the window reaches the driver.
 */
#include "drivers/TablePageDriver/HWSetupWindowTablePageDriver.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "drivers/TablePageDriver/TablePageDriver.h"

void openHWSetupWindowTablePageDriver(TablePageDriver* driver) {
    // No parent and no kept pointer: the window's close attribute is what frees it, and a second
    // call opens a second window beside the first.
    auto* window = new HWSetupWindowTablePageDriver;
    window->setMyController(driver);
    window->awakeFromNib();
    window->show();
}

HWSetupWindowTablePageDriver::HWSetupWindowTablePageDriver(QWidget* parent)
    : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(TablePageDriver::text("Weather Station Settings"));

    statusText = new QLabel(this);
    statusSpinner = new QProgressBar(this);
    statusSpinner->setTextVisible(false);
    // A range of 0 to 1 keeps the bar still; 0 to 0 would turn it into a moving busy indicator.
    statusSpinner->setRange(0, 1);
    statusSpinner->setVisible(false);
    setHardwareClockCB = new QCheckBox(TablePageDriver::text("Set the station's clock"), this);
    archivePeriodMenu = new QComboBox(this);
    powerStatus = new QLabel(this);
    clockSyncSettings = new QWidget(this);
    clearRainFallCB = new QCheckBox(TablePageDriver::text("Clear the rain total"), this);

    auto* clockBox = new QVBoxLayout(clockSyncSettings);
    // Without margins the wrapped check box lines up with the form's other rows.
    clockBox->setContentsMargins(0, 0, 0, 0);
    clockBox->addWidget(setHardwareClockCB);

    auto* form = new QFormLayout;
    form->addRow(TablePageDriver::text("Archive period:"), archivePeriodMenu);
    form->addRow(QString(), clockSyncSettings);
    form->addRow(QString(), clearRainFallCB);
    form->addRow(TablePageDriver::text("Power:"), powerStatus);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(statusSpinner);
    layout->addWidget(statusText);

    // The controls are there, but this station has nothing they could change.
    connect(clearRainFallCB, &QCheckBox::clicked, this, [this] { handleClearRain(); });
    // clicked and activated come from the user's action, not from code that sets the state, so
    // filling in the controls would not run these slots.
    connect(setHardwareClockCB, &QCheckBox::clicked, this, [this] { setClock(); });
    connect(archivePeriodMenu, &QComboBox::activated, this, [this] { setupDataLogger(); });
}

HWSetupWindowTablePageDriver::~HWSetupWindowTablePageDriver() = default;

void HWSetupWindowTablePageDriver::setMyController(TablePageDriver* driver) {
    myController = driver;
}

void HWSetupWindowTablePageDriver::awakeFromNib() {
    show();
}

void HWSetupWindowTablePageDriver::handleClearRain() {}

void HWSetupWindowTablePageDriver::setupDataLogger() {}

void HWSetupWindowTablePageDriver::setClock() {}
