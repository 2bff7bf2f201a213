/*
 * Builds the station's settings window, fills it from the station and the stored defaults, and
 * carries the user's changes back to both. Opening runs in a fixed order: the driver is set, which
 * builds the controls since their texts come from it, then the driver thread is paused, the period
 * read, the window shown and the thread resumed. A new archive period goes from the menu to a
 * confirmation sheet and, once accepted, to the station. The log checkbox and the rain multiplier
 * go straight to the defaults.
 */
#include "drivers/NibbleSerialDriver/HWSetupWindow2300.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "drivers/NibbleSerialDriver/NibbleSerialSettingKeys.h"
#include "platform/Defaults.h"

namespace {

// Upper bound on the pause requests made on opening; a request that returns false is repeated
// until one succeeds or five have been made.
constexpr int kPauseRequests = 5;
constexpr int kChangeAttempts = 3;

namespace settings = ws2300::settings;

// The multiplier divides rain readings, so a stored 0 is read as 1, which leaves them unchanged.
double storedRainMultiplier() {
    const double m = qnd::Defaults::standard().get(settings::kRainMultiplier);
    return m == 0.0 ? 1.0 : m;
}

}  // namespace

// The window has no parent and no pointer to it is kept here: WA_DeleteOnClose, set in its
// constructor, frees it when it closes.
void openHWSetupWindow2300(NibbleStationSettings* driver) {
    auto* window = new HWSetupWindow2300;
    window->setMyController(driver);
    window->awakeFromNib();
}

const QList<int>& HWSetupWindow2300::offeredPeriods() {
    static const QList<int> periods = {1, 2, 5, 10, 15, 20, 30, 60, 120, 180, 240, 360, 720, 1440};
    return periods;
}

HWSetupWindow2300::HWSetupWindow2300(QWidget* parent) : QWidget(parent, Qt::Window) {
    setAttribute(Qt::WA_DeleteOnClose);
}

HWSetupWindow2300::~HWSetupWindow2300() = default;

void HWSetupWindow2300::setMyController(NibbleStationSettings* driver) {
    myController = driver;
    buildControls();
}

void HWSetupWindow2300::buildControls() {
    // The menu doubles as the mark that the controls exist, so a second call adds no second set.
    // With a null driver nothing is built, and awakeFromNib() returns early too.
    if (archivePeriodMenu || !myController) return;
    NibbleStationSettings& d = *myController;
    setWindowTitle(d.localisedText("Weather Station Settings"));

    archivePeriodMenu = new QComboBox(this);
    for (int minutes : offeredPeriods()) {
        const QString text =
            minutes == 1 ? d.localisedText("1 minute") : d.localisedText("%1 minutes").arg(minutes);
        archivePeriodMenu->addItem(text, minutes);  // the item's data is its tag
    }
    deleteLog = new QCheckBox(d.localisedText("Clear the station's log after each download"), this);
    rainCollectorMultiplier = new QLineEdit(this);
    statusText = new QLabel(this);
    statusSpinner = new QProgressBar(this);
    statusSpinner->setTextVisible(false);
    statusSpinner->setRange(0, 1);
    statusSpinner->setVisible(false);
    cancelButton = new QPushButton(d.mainText("Cancel"), this);

    auto* form = new QFormLayout;
    form->addRow(d.localisedText("Archive period:"), archivePeriodMenu);
    form->addRow(QString(), deleteLog);
    form->addRow(d.localisedText("Rain collector multiplier:"), rainCollectorMultiplier);
    auto* status = new QHBoxLayout;
    status->addWidget(statusSpinner);
    status->addWidget(statusText, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(status);
    layout->addLayout(buttons);

    // Only the user's choices act: selecting the station's period on opening does not.
    connect(archivePeriodMenu, &QComboBox::activated, this, &HWSetupWindow2300::setupDataLogger);
    // toggled also fires when code changes the box, unlike the menu's activated; awakeFromNib()
    // therefore blocks the signal while it loads the stored value.
    connect(deleteLog, &QCheckBox::toggled, this, &HWSetupWindow2300::handleDeleteLog);
    connect(rainCollectorMultiplier, &QLineEdit::editingFinished, this,
            &HWSetupWindow2300::handleRainMultiplier);
    connect(cancelButton, &QPushButton::clicked, this, &HWSetupWindow2300::handleCancel);
}

void HWSetupWindow2300::awakeFromNib() {
    // Each request is counted, failed ones included, because the same number of resumes follows at
    // the end. If the second request succeeds, requests is 2 and the thread is resumed twice.
    if (!myController) return;
    int requests = 0;
    bool paused = false;
    while (requests < kPauseRequests && !paused) {
        ++requests;
        paused = myController->pauseDriverThread();
    }
    // The station is asked only once the thread has paused. Otherwise the period is -1, which no
    // menu item carries.
    const int period = paused ? myController->getStationArchiveInterval1() : -1;

    // findData() gives -1 for a period not on offer, such as 7 minutes or the -1 above; the menu
    // then shows no selection and the status line says why.
    const int item = archivePeriodMenu->findData(period);
    archivePeriodMenu->setCurrentIndex(item);
    if (item < 0)
        showStatus(myController->localisedText("Invalid Archive Interval Set In Station!"));
    archivePeriodMenu->update();

    {
        const QSignalBlocker quiet(deleteLog);
        deleteLog->setChecked(qnd::Defaults::standard().get(settings::kDeleteLog));
    }
    rainCollectorMultiplier->setText(QLocale().toString(storedRainMultiplier()));

    show();
    for (int i = 0; i < requests; ++i) myController->resumeDriverThread();
}

void HWSetupWindow2300::setupDataLogger(int index) {
    if (!myController || index < 0) return;
    // Kept in a member because the sheet opens without blocking; sheetArchivePeriodEnd() picks the
    // value up after the user has answered.
    sentMins = archivePeriodMenu->itemData(index).toInt();
    NibbleStationSettings& d = *myController;

    auto* sheet = new QMessageBox(this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setWindowTitle(d.localisedText("Confirmation"));
    sheet->setText(
        d.localisedText("Are you sure you want to set the datalogger's archive period? This will "
                        "clear all historical records stored in your weather station."));
    QPushButton* ok = sheet->addButton(d.mainText("OK"), QMessageBox::AcceptRole);
    QPushButton* cancel = sheet->addButton(d.mainText("Cancel"), QMessageBox::RejectRole);
    sheet->setDefaultButton(ok);
    sheet->setEscapeButton(cancel);
    // Any ending other than a click on OK counts as a refusal, the Escape key included, since that
    // stands for Cancel.
    connect(sheet, &QMessageBox::finished, this, [this, sheet, ok](int) {
        sheetArchivePeriodEnd(sheet, sheet->clickedButton() == ok ? 1 : 0);
    });
    sheet_ = sheet;
    sheet->open();
}

void HWSetupWindow2300::sheetArchivePeriodEnd(QMessageBox* sheet, int returnCode) {
    if (sheet) sheet->close();
    if (returnCode != 1 || !myController) return;
    const int m = sentMins;
    // Stored before the station is asked, so this setting holds the chosen period even if all
    // attempts fail; kArchivePeriod changes only after the station has accepted it.
    qnd::Defaults::standard().set(settings::kStationArchiveInterval, m);

    showStatus(myController->localisedText("Changing data-log period..."));
    setSpinning(true);
    bool changed = false;
    // Stops at the first success. The calls run on this thread, so the window handles no events
    // until they end.
    for (int attempt = 0; attempt < kChangeAttempts && !changed; ++attempt) {
        changed = myController->setArchiveInterval(m);
    }
    setSpinning(false);

    if (changed) {
        qnd::Defaults::standard().set(settings::kArchivePeriod, m);
        showStatus(
            m > 1 ? myController->localisedText("Data-log period changed to %1 minutes.").arg(m)
                  : myController->localisedText("Data-log period changed to 1 minute."));
    } else {
        showStatus(myController->localisedText("Failed to change data-log period."));
    }
}

void HWSetupWindow2300::handleDeleteLog(bool checked) {
    qnd::Defaults::standard().set(settings::kDeleteLog, checked);
}

// The text is read in the user's locale, the one awakeFromNib() wrote it in. Empty or unreadable
// text and 0 are stored as 1, so no zero divisor is saved from here.
void HWSetupWindow2300::handleRainMultiplier() {
    bool ok = false;
    double m = QLocale().toDouble(rainCollectorMultiplier->text().trimmed(), &ok);
    if (!ok || m == 0.0) m = 1.0;
    qnd::Defaults::standard().set(settings::kRainMultiplier, m);
}

void HWSetupWindow2300::handleCancel() {
    close();
}

void HWSetupWindow2300::showStatus(const QString& text) {
    statusText->setText(text);
    // The station is talked to on this thread next; the text must be on screen first.
    statusText->repaint();
}

// Repaints at once because the station calls that follow hold up the event loop, which would
// otherwise delay the change until they were over.
void HWSetupWindow2300::setSpinning(bool spinning) {
    statusSpinner->setVisible(spinning);
    statusSpinner->setRange(0, spinning ? 0 : 1);  // a range of 0..0 turns
    statusSpinner->repaint();
}
