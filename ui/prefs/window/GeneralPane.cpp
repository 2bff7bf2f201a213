/*
 * Shows three check boxes in two group boxes and moves their values to and from the settings
 * through a small binding table. A box's object name is also its key in that table, so loading and
 * saving keep no pointers to the widgets. The caller runs through numbered groups and steps, and
 * the pane acts only on those it knows.
 */
#include "ui/prefs/window/GeneralPane.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"

namespace qnd::prefs {
namespace {

const QString kCopyLog = QStringLiteral("CopyLogCB");
const QString kSpeakLog = QStringLiteral("OPSpeechCB");
const QString kServer = QStringLiteral("ServerCB");

// The name has to be the one listed in generalBindings, which ties the box to its setting; the
// parent owns the box.
QCheckBox* box(const QString& name, const QString& label, QWidget* parent) {
    auto* check = new QCheckBox(label, parent);
    check->setObjectName(name);
    return check;
}

}  // namespace

BindingTable generalBindings() {
    return {
        checkBox(kCopyLog, setting::CopyLogCB),
        checkBox(kSpeakLog, setting::OPSpeechCB),
        checkBox(kServer, setting::QNDServer),
    };
}

GeneralPane::GeneralPane(PaneContext context, QWidget* parent)
    : PrefsPane(std::move(context), parent) {
    auto* log = new QGroupBox(tr("Log"), this);
    auto* logLayout = new QVBoxLayout(log);
    logLayout->addWidget(box(kCopyLog, tr("Copy log entries to the console"), log));
    logLayout->addWidget(box(kSpeakLog, tr("Speak log entries"), log));

    auto* server = new QGroupBox(tr("Remote clients"), this);
    auto* serverLayout = new QVBoxLayout(server);
    serverLayout->addWidget(box(kServer, tr("Serve current readings to remote clients"), server));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log);
    layout->addWidget(server);
    layout->addStretch(1);
}

QString GeneralPane::title() const {
    return tr("General");
}

void GeneralPane::load(LoadGroup group) {
    switch (group) {
        case LoadGroup::GeneralChecks:
            loadRow(kSpeakLog);
            loadRow(kCopyLog);
            break;
        case LoadGroup::Server:
            loadRow(kServer);
            break;
        default:
            break;
    }
}

// All three boxes are stored in this one step, although the server box is loaded in a group of its
// own.
void GeneralPane::save(SaveStep step) {
    if (step != SaveStep::GeneralChecks) return;
    const BindingTable table = generalBindings();
    for (const QString& control : {kSpeakLog, kCopyLog, kServer}) {
        if (const ControlBinding* row = findBinding(table, control))
            saveControl(*this, *row, ctx_.settings);
    }
}

// A name without a row in the table is passed over silently. The table is kept in a local because
// the row points into it.
void GeneralPane::loadRow(const QString& control) {
    const BindingTable table = generalBindings();
    if (const ControlBinding* row = findBinding(table, control))
        loadControl(*this, *row, ctx_.settings);
}

}  // namespace qnd::prefs
