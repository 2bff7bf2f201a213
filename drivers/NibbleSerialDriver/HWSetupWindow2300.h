#pragma once
// The station's preferences window: the logger's archive period as the station
// holds it, changed after a confirmation (the change clears the station's
// archive); whether the log is cleared after every archive download; and the rain
// collector's multiplier, which divides every rain reading.
//
// A new window is made each time the user asks for the station's settings; it
// deletes itself when closed.
//
// Thread-safety: main thread only. The station is talked to from here while the
// driver thread is paused.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include "drivers/NibbleSerialDriver/NibbleStationSettings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class HWSetupWindow2300 : public QWidget {
    Q_OBJECT

public:
    /// The archive periods offered, minutes.
    static const QList<int>& offeredPeriods();

    explicit HWSetupWindow2300(QWidget* parent = nullptr);
    ~HWSetupWindow2300() override;

    /// The driver (not owned); set before awakeFromNib().
    void setMyController(NibbleStationSettings* driver);
    /// Reads the station's period and the settings into the controls and shows the window.
    void awakeFromNib();

    // The controls' actions.
    /// The period menu: asks for confirmation of the chosen period.
    void setupDataLogger(int index);
    /// The confirmation's end; `returnCode` 1 when its default button ended it.
    void sheetArchivePeriodEnd(QMessageBox* sheet, int returnCode);
    void handleDeleteLog(bool checked);
    void handleRainMultiplier();
    void handleCancel();

    // The outlets.
    QLabel* statusText = nullptr;
    QProgressBar* statusSpinner = nullptr;
    QComboBox* archivePeriodMenu = nullptr;
    QCheckBox* deleteLog = nullptr;
    QLineEdit* rainCollectorMultiplier = nullptr;
    QPushButton* cancelButton = nullptr;

    /// The confirmation on the window, while it is open.
    QMessageBox* confirmationSheet() const { return sheet_; }

private:
    void buildControls();
    void showStatus(const QString& text);
    void setSpinning(bool spinning);

    NibbleStationSettings* myController = nullptr;
    int sentMins = 0;
    QPointer<QMessageBox> sheet_;
};
