#pragma once
// The client's preferences: three unit pop-ups (units, wind speed, cloud-base
// height), the shadows, blue-thermometer and solar-gauge check boxes, and the tops of
// the temperature thermometers in °F and °C. Each change goes to the program's
// action at once.
//
// Thread-safety: main thread only.

#include <QWidget>

#include "client/app/ClientActions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qnd::client {

/// What the window shows, as the settings hold it.
struct PreferenceValues {
    int units = 0;
    int windSpeed = 0;
    int height = 0;
    bool shadows = true;
    bool blueThermometers = true;
    bool showSolar = false;
    int maxF = 0;
    int maxC = 0;
};

class PreferencesWindow final : public QWidget {
public:
    explicit PreferencesWindow(ClientActions actions, QWidget* parent = nullptr);
    ~PreferencesWindow() override;

    /// Fills the controls without sending any action.
    void setValues(const PreferenceValues& values);
    PreferenceValues values() const;
    /// Fills the controls and brings the window to the front.
    void showWith(const PreferenceValues& values);

    QComboBox* unitsMenu() const { return units_; }
    QComboBox* windSpeedMenu() const { return windSpeed_; }
    QComboBox* heightMenu() const { return height_; }
    QCheckBox* shadowsBox() const { return shadows_; }
    QCheckBox* blueBox() const { return blue_; }
    QCheckBox* solarBox() const { return solar_; }
    QLineEdit* maxFField() const { return maxF_; }
    QLineEdit* maxCField() const { return maxC_; }

private:
    void unitsChanged();
    void miscChanged();

    ClientActions actions_;
    bool filling_ = false;
    QComboBox* units_ = nullptr;
    QComboBox* windSpeed_ = nullptr;
    QComboBox* height_ = nullptr;
    QCheckBox* shadows_ = nullptr;
    QCheckBox* blue_ = nullptr;
    QCheckBox* solar_ = nullptr;
    QLineEdit* maxF_ = nullptr;
    QLineEdit* maxC_ = nullptr;
};

}  // namespace qnd::client
