/*
 * Edits one rule through form fields while keeping a private copy of it. showDetails() takes the
 * rule and a callback, and updateSheet() copies the rule into the fields. UpdateDetails() goes the
 * other way: it reads the fields into the rule, hands it to the callback and refills the fields.
 * Picking a channel runs that round trip, and so does OK before its final call. The host supplies
 * channel names and unit labels.
 */
#include "plugins/nowcaster/window/RuleDetailsSheet.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/nowcaster/NowcasterSheetLogic.h"

// The host is kept by reference, so it must outlive the sheet. Its channels are listed once, here.
RuleDetailsSheet::RuleDetailsSheet(AppPlugInManagerAPI& host, QWidget* parent)
    : QDialog(parent),
      host_(host),
      channel_(new QComboBox(this)),
      compare_(new QComboBox(this)),
      value_(new QLineEdit(this)),
      result_(new QLineEdit(this)),
      name_(new QLineEdit(this)),
      units_(new QLabel(this)) {
    setWindowTitle(tr("Rule Details"));
    setModal(true);
    setObjectName(QStringLiteral("CCRuleDetails"));

    const int channels = host_.getNumberOfChannels();
    for (int i = 0; i < channels; ++i) {
        const QString name = host_.getChannelLocalisedName(i);
        if (name.isEmpty()) {
            qWarning("%s",
                     qPrintable(QStringLiteral(
                                    "CCPlugIn: ***Debug Info*** Invalid channel building menu - %1")
                                    .arg(i)));
            // A placeholder keeps every item's position equal to its channel index.
            channel_->addItem(QStringLiteral("—"));
            // The placeholder is greyed out so that it cannot be picked. Each pass adds exactly
            // one item, so row i is the item just added.
            if (auto* model = qobject_cast<QStandardItemModel*>(channel_->model())) {
                model->item(i)->setEnabled(false);
            }
            continue;
        }
        channel_->addItem(name);
    }
    // The position in this list is the number stored in compare_operation_1, so "greater than" is
    // stored as 2. Reordering the entries would change the meaning of rules already stored.
    compare_->addItems({tr("equals"), tr("differs from"), tr("greater than"),
                        tr("greater than or equal to"), tr("less than"),
                        tr("less than or equal to")});

    auto* threshold = new QHBoxLayout;
    threshold->addWidget(value_);
    threshold->addWidget(units_);
    auto* form = new QFormLayout;
    form->addRow(tr("Rule name:"), name_);
    form->addRow(tr("When:"), channel_);
    form->addRow(tr("is:"), compare_);
    form->addRow(tr("Value:"), threshold);
    form->addRow(tr("Conditions text:"), result_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::accepted, this, &RuleDetailsSheet::RuleDetailsOK);
    connect(buttons, &QDialogButtonBox::rejected, this, &RuleDetailsSheet::RuleDetailsCancel);
    // A change of channel shows that channel's unit label.
    connect(channel_, &QComboBox::activated, this, [this] { UpdateDetails(); });
}

void RuleDetailsSheet::showDetails(const NowcasterRule& rule,
                                   std::function<void(const NowcasterRule&, bool ok)> store) {
    rule_ = rule;
    store_ = std::move(store);
    updateSheet();
    show();
}

void RuleDetailsSheet::updateSheet() {
    // Refilling the menu from code must not look like a choice to whoever listens to its signals.
    const QSignalBlocker blockChannel(channel_);
    channel_->setCurrentIndex(rule_.station_channel_number_1);
    compare_->setCurrentIndex(rule_.compare_operation_1);
    value_->setText(
        NowcasterSheetLogic::thresholdText(NowcasterSheetLogic::shownThreshold(rule_, host_)));
    result_->setText(rule_.result_string);
    name_->setText(rule_.rule_name);
    units_->setText(
        host_.getUnitsLocalisedString(host_.getChannelType(rule_.station_channel_number_1)));
}

// The rule takes whatever the fields hold now, so edits to the other fields also count when only
// the channel was changed.
void RuleDetailsSheet::UpdateDetails() {
    rule_.station_channel_number_1 = channel_->currentIndex();
    rule_.compare_operation_1 = compare_->currentIndex();
    bool ok = false;
    // The user's locale is tried first, then the C locale: with a decimal comma, "1234,56" is read
    // by the first and "1234.56" by the second. Text that neither can read, empty text included,
    // counts as 0.
    double shown = QLocale().toDouble(value_->text(), &ok);
    if (!ok) shown = QLocale::c().toDouble(value_->text(), &ok);
    if (!ok) shown = 0.0;
    // The channel must be set before this line, because the typed number is converted as a value
    // of the newly chosen channel.
    rule_.value_1 =
        NowcasterSheetLogic::storedThreshold(shown, rule_.station_channel_number_1, host_);
    rule_.result_string = result_->text();
    rule_.rule_name = name_->text();
    if (store_) store_(rule_, false);
    updateSheet();
}

// The callback runs twice on OK: with false from UpdateDetails(), then with true once the sheet is
// hidden.
void RuleDetailsSheet::RuleDetailsOK() {
    UpdateDetails();
    hide();
    if (store_) store_(rule_, true);
}

// Field edits made since the last UpdateDetails() never reach the rule; the next showDetails()
// overwrites them.
void RuleDetailsSheet::RuleDetailsCancel() {
    hide();
}
