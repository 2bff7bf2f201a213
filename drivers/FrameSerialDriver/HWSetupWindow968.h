#pragma once
// The console's preferences window: the rain collector's multiplier (which divides
// every rain reading), the names of the three extra sensors' temperature and
// humidity channels, and whether extra sensor 3 stands in for the outside sensor.
// OK writes them all to the settings, Cancel leaves the settings as they were.
//
// A new window is made each time the user asks for the station's settings; it
// deletes itself when closed.
//
// Thread-safety: main thread only. The driver reads the settings it writes at its
// next use of each, so nothing here talks to the driver thread.

#include <QDialog>

class FrameSerialDriver;
class QCheckBox;
class QLineEdit;
class QPushButton;

class HWSetupWindow968 : public QDialog {
    Q_OBJECT

public:
    explicit HWSetupWindow968(QWidget* parent = nullptr);
    ~HWSetupWindow968() override;

    /// The driver (not owned); set before awakeFromNib().
    void setMyController(FrameSerialDriver* driver);
    /// Reads the settings into the controls and shows the window.
    void awakeFromNib();

    // The buttons' actions.
    void handleOK();
    void handleCancel();

    // The outlets.
    QLineEdit* rainCollectorMultiplier = nullptr;
    QLineEdit* c1TempName = nullptr;
    QLineEdit* c2TempName = nullptr;
    QLineEdit* c3TempName = nullptr;
    QLineEdit* c1HumName = nullptr;
    QLineEdit* c2HumName = nullptr;
    QLineEdit* c3HumName = nullptr;
    QCheckBox* useC3AsExt = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void buildControls();

    FrameSerialDriver* myController = nullptr;
};
