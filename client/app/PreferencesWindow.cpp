/*
 * Builds a form of preference controls and hands each edit to a callback in the ClientActions it
 * was given, provided that callback is set. The three menus report together through one handler,
 * the shadow and thermometer controls share another, and the solar box calls its action directly.
 * No separate copy of the preferences is kept: the controls are the state, filled by setValues and
 * read back by values. The flag filling_ is up while code writes to the controls, so that signals
 * raised by those writes do not return as user edits.
 */
#include "client/app/PreferencesWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QLocale>

namespace qnd::client {

namespace {

/// The whole-number part of what a field holds; 0 for a field that holds no number.
int wholeNumber(const QLineEdit* field) {
    // The locale's own number format is tried first and a fraction is cut toward zero, so 37.9 in
    // a decimal-point locale gives 37. Text the locale rejects goes to toInt, which returns 0 when
    // it fails too.
    bool ok = false;
    const double value = QLocale().toDouble(field->text().trimmed(), &ok);
    if (ok) return static_cast<int>(value);
    return field->text().trimmed().toInt();
}

}  // namespace

PreferencesWindow::PreferencesWindow(ClientActions actions, QWidget* parent)
    : QWidget(parent, Qt::Window), actions_(std::move(actions)) {
    setWindowTitle(tr("Preferences"));
    units_ = new QComboBox(this);
    units_->addItems({tr("Metric"), tr("Imperial")});
    windSpeed_ = new QComboBox(this);
    windSpeed_->addItems({tr("km/h"), tr("mph"), tr("knots"), tr("m/s")});
    height_ = new QComboBox(this);
    height_->addItems({tr("Feet"), tr("Metres")});
    shadows_ = new QCheckBox(tr("Shadows"), this);
    blue_ = new QCheckBox(tr("Blue thermometers below freezing"), this);
    solar_ = new QCheckBox(tr("Show solar gauges"), this);
    maxF_ = new QLineEdit(this);
    maxC_ = new QLineEdit(this);

    auto* form = new QFormLayout(this);
    form->addRow(tr("Units:"), units_);
    form->addRow(tr("Wind speed:"), windSpeed_);
    form->addRow(tr("Cloud base:"), height_);
    form->addRow(shadows_);
    form->addRow(blue_);
    form->addRow(solar_);
    form->addRow(tr("Thermometer maximum (°F):"), maxF_);
    form->addRow(tr("Thermometer maximum (°C):"), maxC_);

    // The activated signal comes from a user's choice only, not from setCurrentIndex, and comes
    // even when the same entry is picked again.
    for (QComboBox* menu : {units_, windSpeed_, height_}) {
        connect(menu, &QComboBox::activated, this, [this] { unitsChanged(); });
    }
    // Unlike activated, toggled also fires when setChecked changes a box from code, so these
    // handlers depend on filling_.
    for (QCheckBox* box : {shadows_, blue_}) {
        connect(box, &QCheckBox::toggled, this, [this] { miscChanged(); });
    }
    for (QLineEdit* field : {maxF_, maxC_}) {
        // editingFinished waits for Return or the loss of focus, so a half-typed number is not
        // sent.
        connect(field, &QLineEdit::editingFinished, this, [this] { miscChanged(); });
    }
    connect(solar_, &QCheckBox::toggled, this, [this](bool on) {
        if (!filling_ && actions_.setShowSolarGauges) actions_.setShowSolarGauges(on);
    });
}

PreferencesWindow::~PreferencesWindow() = default;

void PreferencesWindow::setValues(const PreferenceValues& v) {
    // setChecked emits toggled before it returns. Without the flag, a changed shadows box would
    // run miscChanged while the two maximum fields still hold their old text, and that text would
    // be sent as the new setting.
    filling_ = true;
    units_->setCurrentIndex(v.units);
    windSpeed_->setCurrentIndex(v.windSpeed);
    height_->setCurrentIndex(v.height);
    shadows_->setChecked(v.shadows);
    blue_->setChecked(v.blueThermometers);
    solar_->setChecked(v.showSolar);
    maxF_->setText(QString::number(v.maxF));
    maxC_->setText(QString::number(v.maxC));
    filling_ = false;
}

PreferenceValues PreferencesWindow::values() const {
    return {units_->currentIndex(), windSpeed_->currentIndex(), height_->currentIndex(),
            shadows_->isChecked(),  blue_->isChecked(),         solar_->isChecked(),
            wholeNumber(maxF_),     wholeNumber(maxC_)};
}

void PreferencesWindow::showWith(const PreferenceValues& v) {
    setValues(v);
    show();
    raise();
    activateWindow();
}

void PreferencesWindow::unitsChanged() {
    if (filling_ || !actions_.setUnits) return;
    actions_.setUnits(units_->currentIndex(), windSpeed_->currentIndex(), height_->currentIndex());
}

void PreferencesWindow::miscChanged() {
    if (filling_) return;
    // The values are read once, before the fields are rewritten, so what is shown and what is sent
    // agree.
    const PreferenceValues v = values();
    // The fields show what is kept: whole numbers.
    filling_ = true;
    maxF_->setText(QString::number(v.maxF));
    maxC_->setText(QString::number(v.maxC));
    filling_ = false;
    if (actions_.setMiscPrefs) actions_.setMiscPrefs(v.shadows, v.blueThermometers, v.maxF, v.maxC);
}

}  // namespace qnd::client
