/*
 * Builds the sampling tab's two groups of controls and moves their values to and from the
 * settings. Binding tables tie a control to its key through the control's object name, and
 * loading, saving and set-up work on different tables. The sampling controls are filled at the
 * look-options set-up step and written when the user changes them. The station-failure controls
 * are filled with their own load group; their check boxes and repeat time are written at the
 * general save step, their paths by the file choosers.
 */
#include "ui/prefs/messaging/SamplingPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/messaging/PathChooser.h"

namespace qnd::prefs {
namespace {

// Only system sounds the desktop plays without extra codecs.
const QString kSoundsFolder = QStringLiteral("/usr/share/sounds/");

// Integer division drops a remainder, so a period should be a whole number of its unit: 300 reads
// as 5 minutes and 3600 as 1 hour, but 5400 would also read as 1 hour.
QString periodTitle(int seconds) {
    if (seconds < 60) return SamplingPane::tr("%n second(s)", nullptr, seconds);
    if (seconds < 3600) return SamplingPane::tr("%n minute(s)", nullptr, seconds / 60);
    return SamplingPane::tr("%n hour(s)", nullptr, seconds / 3600);
}

// The row has no parent yet; the form it is added to takes ownership. The layout makes the field
// and the button children of the row, and the stretch of 1 gives spare width to the field.
QWidget* pathRow(QLineEdit* field, QPushButton* button) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

}  // namespace

SamplingPane::SamplingPane(PaneContext ctx, QWidget* parent)
    : PrefsPane(std::move(ctx), parent),
      sampleRateMenu_(new QComboBox),
      adaptiveSamplingCB_(new QCheckBox(tr("Take extra samples when the weather changes fast"))),
      cfSoundFilePath_(new QLineEdit),
      cfUserItemPath_(new QLineEdit) {
    // The object names set in this constructor must match those in the binding tables below, which
    // refer to the controls by name.
    sampleRateMenu_->setObjectName(QStringLiteral("sampleRateMenu"));
    // The seconds are stored as the item's data, so the value written to the settings does not
    // depend on the translated title.
    for (int seconds : samplePeriods()) sampleRateMenu_->addItem(periodTitle(seconds), seconds);
    adaptiveSamplingCB_->setObjectName(QStringLiteral("adaptiveSamplingCB"));

    auto* sampling = new QGroupBox(tr("Sampling"));
    auto* samplingForm = new QFormLayout(sampling);
    samplingForm->addRow(tr("Sample the station every:"), sampleRateMenu_);
    samplingForm->addRow(adaptiveSamplingCB_);

    auto* playSound = new QCheckBox(tr("Play a sound"));
    playSound->setObjectName(QStringLiteral("CFPlaySoundCB"));
    cfSoundFilePath_->setObjectName(QStringLiteral("CFSoundFilePath"));
    // Read-only because save() leaves the paths out: text typed here would not reach the settings.
    cfSoundFilePath_->setReadOnly(true);
    auto* soundButton = new QPushButton(tr("Choose…"));
    soundButton->setObjectName(QStringLiteral("CFSoundPathButton"));
    auto* repeat = new QSpinBox;
    repeat->setObjectName(QStringLiteral("CFSoundRepeatInSecs"));
    repeat->setRange(1, 86400);
    repeat->setSuffix(tr(" s"));
    auto* openItem = new QCheckBox(tr("Open an item"));
    openItem->setObjectName(QStringLiteral("CFUserItemCB"));
    cfUserItemPath_->setObjectName(QStringLiteral("CFUserItemPath"));
    cfUserItemPath_->setReadOnly(true);
    auto* itemButton = new QPushButton(tr("Choose…"));
    itemButton->setObjectName(QStringLiteral("CFUserItemPathButton"));

    auto* failure = new QGroupBox(tr("While the station does not answer"));
    auto* failureForm = new QFormLayout(failure);
    failureForm->addRow(playSound);
    failureForm->addRow(tr("Sound:"), pathRow(cfSoundFilePath_, soundButton));
    failureForm->addRow(tr("Play it again every:"), repeat);
    failureForm->addRow(openItem);
    failureForm->addRow(tr("Item:"), pathRow(cfUserItemPath_, itemButton));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sampling);
    layout->addWidget(failure);
    layout->addStretch(1);

    // activated and clicked are emitted for user actions, not when code changes the control, so
    // filling the controls from the settings does not write them back.
    connect(sampleRateMenu_, &QComboBox::activated, this, [this] { handleSampleRateChange(true); });
    connect(adaptiveSamplingCB_, &QCheckBox::clicked, this,
            [this] { handleSampleRateChange(false); });
    connect(soundButton, &QPushButton::clicked, this, &SamplingPane::handleCFSoundPath);
    connect(itemButton, &QPushButton::clicked, this, &SamplingPane::handleCFUserItemPath);
}

QString SamplingPane::title() const {
    return tr("Sampling");
}

QList<int> SamplingPane::samplePeriods() {
    return {60, 120, 180, 300, 600, 900, 1200, 1800, 3600};
}

BindingTable SamplingPane::samplingBindings() {
    return {menuByTag(QStringLiteral("sampleRateMenu"), setting::SampleTime),
            checkBox(QStringLiteral("adaptiveSamplingCB"), setting::AdaptiveSampleTimeCB)};
}

BindingTable SamplingPane::commsFailureSavedBindings() {
    return {checkBox(QStringLiteral("CFUserItemCB"), setting::CFUserItemCB),
            checkBox(QStringLiteral("CFPlaySoundCB"), setting::CFPlaySoundCB),
            number(QStringLiteral("CFSoundRepeatInSecs"), setting::CFSoundRepeatInSecs)};
}

// Kept apart from the other failure bindings so that load() can fill the paths while save() skips
// them.
BindingTable SamplingPane::commsFailurePathBindings() {
    return {text(QStringLiteral("CFSoundFilePath"), setting::CFSoundFilePath),
            text(QStringLiteral("CFUserItemPath"), setting::CFUserItemPath)};
}

BindingTable SamplingPane::bindings() {
    BindingTable table = samplingBindings();
    for (const BindingTable& part : {commsFailureSavedBindings(), commsFailurePathBindings()})
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

// The sampling controls are not filled here; setUp() does that through updateSampleRateThings().
void SamplingPane::load(LoadGroup group) {
    if (group != LoadGroup::CommsFailure) return;
    loadControls(*this, commsFailureSavedBindings(), ctx_.settings);
    loadControls(*this, commsFailurePathBindings(), ctx_.settings);
}

void SamplingPane::save(SaveStep step) {
    // The paths are written by their choosers, the sampling controls at once.
    if (step == SaveStep::GeneralChecks)
        saveControls(*this, commsFailureSavedBindings(), ctx_.settings);
}

void SamplingPane::setUp(SetUpStep step) {
    if (step == SetUpStep::LookOptions) updateSampleRateThings();
}

void SamplingPane::updateSampleRateThings() {
    loadControls(*this, samplingBindings(), ctx_.settings);
}

// The adaptive flag is written on both routes, but the period only when the menu was used, so
// ticking the box leaves the stored period as it is.
void SamplingPane::handleSampleRateChange(bool fromMenu) {
    // Nothing restarts: the clock reads the period each time it arms the next sample.
    ctx_.settings.setAs<int>(setting::AdaptiveSampleTimeCB,
                             adaptiveSamplingCB_->isChecked() ? 1 : 0);
    if (fromMenu) ctx_.settings.setAs<int>(setting::SampleTime, selectedTag(*sampleRateMenu_));
}

void SamplingPane::handleCFSoundPath() {
    // The path is stored at once, so it stays even if the general save step does not follow.
    choosePathInto(ctx_, *cfSoundFilePath_, setting::CFSoundFilePath, kSoundsFolder,
                   {QStringLiteral("wav"), QStringLiteral("ogg")});
}

void SamplingPane::handleCFUserItemPath() {
    choosePathInto(ctx_, *cfUserItemPath_, setting::CFUserItemPath);
}

}  // namespace qnd::prefs
