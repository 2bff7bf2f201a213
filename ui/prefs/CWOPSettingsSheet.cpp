/*
 * Builds the CWOP dialog once and moves its values between the settings and the controls.
 * showDetails() loads a SheetValues and fill() spreads it over the controls; values() collects the
 * controls into a new one, which OK saves. Defaults goes through the same fill() but touches the
 * controls only, so its values last only if OK follows. The buttons' OK and Cancel both end in
 * closeSheet(), which stores the window's frame and hides the dialog, leaving it ready to be shown
 * again.
 */
#include "ui/prefs/CWOPSettingsSheet.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {
// The class has no Q_OBJECT, so its own tr() would look texts up under the base class; the context
// is named here instead.
QString lookUp(const char* text) {
    return QCoreApplication::translate("QND2", text);
}
}  // namespace

// Leaves the controls without stored values; showDetails() fills them each time the sheet opens.
CWOPSettingsSheet::CWOPSettingsSheet(qnd::Defaults& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(lookUp("CWOP Settings"));
    auto* servers = new QFormLayout;
    // n counts from 1 for the label, while the arrays count from 0: "Server 1:" is hosts_[0] and
    // ports_[0]. hostField() and portField() shift by one in the same way.
    for (int n = 1; n <= 5; ++n) {
        auto* host = new QLineEdit(this);
        auto* port = new QSpinBox(this);
        port->setRange(0, 65535);
        port->setButtonSymbols(QAbstractSpinBox::NoButtons);
        auto* row = new QHBoxLayout;
        row->addWidget(host, 1);
        row->addWidget(new QLabel(lookUp("Port:"), this));
        row->addWidget(port);
        servers->addRow(lookUp("Server %1:").arg(n), row);
        hosts_[size_t(n - 1)] = host;
        ports_[size_t(n - 1)] = port;
    }
    interval_ = new QSpinBox(this);
    // A spin box clamps what it is given: a stored interval of 0 is shown as 1 and one of 2000 as
    // 1440, and OK then stores the clamped number.
    interval_->setRange(kMinInterval_min, kMaxInterval_min);
    interval_->setSuffix(lookUp(" minutes"));
    // The stepper moves the field at once; typing settles when the field is left or OK
    // is pressed.
    interval_->setKeyboardTracking(false);
    servers->addRow(lookUp("Send every:"), interval_);

    temperature_ = new QCheckBox(lookUp("Don't send temperature"), this);
    wind_ = new QCheckBox(lookUp("Don't send wind"), this);
    rain_ = new QCheckBox(lookUp("Don't send rain"), this);
    pressure_ = new QCheckBox(lookUp("Don't send pressure"), this);
    humidity_ = new QCheckBox(lookUp("Don't send humidity"), this);

    auto* defaults = new QPushButton(lookUp("Defaults"), this);
    auto* cancel = new QPushButton(lookUp("Cancel"), this);
    auto* ok = new QPushButton(lookUp("OK"), this);
    ok->setDefault(true);
    connect(defaults, &QPushButton::clicked, this, &CWOPSettingsSheet::CWOPDetailsDefaults);
    connect(cancel, &QPushButton::clicked, this, &CWOPSettingsSheet::CWOPDetailsCancel);
    connect(ok, &QPushButton::clicked, this, &CWOPSettingsSheet::CWOPDetailsOK);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(servers);
    for (QCheckBox* box : {temperature_, wind_, rain_, pressure_, humidity_}) {
        layout->addWidget(box);
    }
    layout->addLayout(buttons);

    // The frame is binary, kept in the settings as Base64 text. With none stored, the layout
    // decides the size.
    const QByteArray frame =
        QByteArray::fromBase64(settings_.get(qnd::setting::CWOPDetailsFrame).toLatin1());
    if (!frame.isEmpty()) restoreGeometry(frame);
}

CWOPSettingsSheet::~CWOPSettingsSheet() = default;

void CWOPSettingsSheet::showDetails(QWidget* parent) {
    // The flags are passed along because setParent() with a parent alone clears the window flags,
    // and the sheet would become a child drawn inside the parent.
    if (parent && parentWidget() != parent) setParent(parent, windowFlags());
    // Set before show(), as a change of modality has no effect on a window already visible.
    setWindowModality(Qt::WindowModal);
    // Read again at each opening, so edits dropped with Cancel do not come back.
    fill(qnd::publish::cwop::loadSheetValues(settings_));
    show();
}

void CWOPSettingsSheet::fill(const qnd::publish::cwop::SheetValues& v) {
    for (size_t i = 0; i < 5; ++i) {
        hosts_[i]->setText(v.hosts[i]);
        ports_[i]->setValue(v.ports[i]);
    }
    interval_->setValue(v.interval_min);
    temperature_->setChecked(v.omit.temperature);
    wind_->setChecked(v.omit.wind);
    rain_->setChecked(v.omit.rain);
    pressure_->setChecked(v.omit.pressure);
    humidity_->setChecked(v.omit.humidity);
}

qnd::publish::cwop::SheetValues CWOPSettingsSheet::values() const {
    // A number typed into a field and not yet left counts: the field takes it first.
    interval_->interpretText();
    // Ports too: interpretText() makes value() follow the text now in the field, even while it has
    // the focus.
    for (QSpinBox* port : ports_) port->interpretText();
    qnd::publish::cwop::SheetValues v;
    for (size_t i = 0; i < 5; ++i) {
        v.hosts[i] = hosts_[i]->text();
        v.ports[i] = ports_[i]->value();
    }
    v.interval_min = interval_->value();
    v.omit.temperature = temperature_->isChecked();
    v.omit.wind = wind_->isChecked();
    v.omit.rain = rain_->isChecked();
    v.omit.pressure = pressure_->isChecked();
    v.omit.humidity = humidity_->isChecked();
    return v;
}

void CWOPSettingsSheet::CWOPDetailsDefaults() {
    fill(qnd::publish::cwop::factorySheetValues(settings_));
}

// The controls are read and stored before the sheet is hidden.
void CWOPSettingsSheet::CWOPDetailsOK() {
    qnd::publish::cwop::saveSheetValues(settings_, values());
    closeSheet();
}

void CWOPSettingsSheet::CWOPDetailsCancel() {
    closeSheet();
}

// Runs for Cancel as well, so moving or resizing the sheet is remembered even when its values are
// dropped. It hides the sheet directly, without accept() or reject(), so QDialog's finished signal
// is not sent.
void CWOPSettingsSheet::closeSheet() {
    settings_.set(qnd::setting::CWOPDetailsFrame, QString::fromLatin1(saveGeometry().toBase64()));
    hide();
}
