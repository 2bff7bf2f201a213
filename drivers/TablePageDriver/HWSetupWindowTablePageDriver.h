#pragma once
// The driver's preferences window. The station has nothing to set from here: the
// window shows its outlets, and its actions change neither the driver nor any
// setting.
//
// A new window is made each time the user asks for the station's settings; it
// deletes itself when closed.
//
// Thread-safety: main thread only.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QProgressBar;
class TablePageDriver;

class HWSetupWindowTablePageDriver : public QWidget {
    Q_OBJECT

public:
    explicit HWSetupWindowTablePageDriver(QWidget* parent = nullptr);
    ~HWSetupWindowTablePageDriver() override;

    /// The driver (not owned).
    void setMyController(TablePageDriver* driver);
    /// Shows the window.
    void awakeFromNib();

    // The actions: none does anything.
    void handleClearRain();
    void setupDataLogger();
    void setClock();

    // The outlets.
    QLabel* statusText = nullptr;
    QProgressBar* statusSpinner = nullptr;
    QCheckBox* setHardwareClockCB = nullptr;
    QComboBox* archivePeriodMenu = nullptr;
    QLabel* powerStatus = nullptr;
    QWidget* clockSyncSettings = nullptr;
    QCheckBox* clearRainFallCB = nullptr;

    TablePageDriver* controller() const { return myController; }

private:
    TablePageDriver* myController = nullptr;
};
