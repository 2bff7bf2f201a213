#pragma once
// The CWOP settings sheet: the five APRS-IS servers and their ports, the minutes
// between reports (a field with its stepper) and the five quantities to leave out,
// with Defaults (the factory servers, ports and interval; nothing stored until OK),
// Cancel (nothing stored) and OK (everything stored). It is shown window-modal over
// the preferences window and never runs a loop of its own.
//
// Thread-safety: main thread only.

#include <QDialog>
#include <array>

#include "publish/cwop/CWOPSheetValues.h"

class QCheckBox;
class QLineEdit;
class QSpinBox;

namespace qnd {
class Defaults;
}

class CWOPSettingsSheet final : public QDialog {
public:
    /// The least and most minutes between reports: 0 would send in every cycle.
    static constexpr int kMinInterval_min = 1;
    static constexpr int kMaxInterval_min = 1440;

    explicit CWOPSettingsSheet(qnd::Defaults& settings, QWidget* parent = nullptr);
    ~CWOPSettingsSheet() override;

    /// Fills the sheet from the settings and shows it window-modal over `parent`.
    void showDetails(QWidget* parent);

    /// The values the controls hold now (a typed interval included).
    qnd::publish::cwop::SheetValues values() const;

    // The buttons' actions.
    void CWOPDetailsDefaults();
    void CWOPDetailsOK();
    void CWOPDetailsCancel();

    /// For tests.
    QLineEdit* hostField(int n) const { return hosts_[size_t(n - 1)]; }
    QSpinBox* portField(int n) const { return ports_[size_t(n - 1)]; }
    QSpinBox* intervalField() const { return interval_; }
    QCheckBox* temperatureBox() const { return temperature_; }
    QCheckBox* windBox() const { return wind_; }
    QCheckBox* rainBox() const { return rain_; }
    QCheckBox* pressureBox() const { return pressure_; }
    QCheckBox* humidityBox() const { return humidity_; }

private:
    void fill(const qnd::publish::cwop::SheetValues& v);
    void closeSheet();

    qnd::Defaults& settings_;
    std::array<QLineEdit*, 5> hosts_{};
    std::array<QSpinBox*, 5> ports_{};
    QSpinBox* interval_ = nullptr;
    QCheckBox* temperature_ = nullptr;
    QCheckBox* wind_ = nullptr;
    QCheckBox* rain_ = nullptr;
    QCheckBox* pressure_ = nullptr;
    QCheckBox* humidity_ = nullptr;
};
