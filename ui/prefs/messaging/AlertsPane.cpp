/*
 * Builds the alerts page and moves its values between controls and settings along three paths. The
 * boxes and menus of the ice, rain and clear-sky alerts are loaded as a group and written only in
 * the save pass, while the rain-bucket controls write on each change and the item paths go through
 * a chooser. Controls and settings meet through binding tables, which use the same object names
 * that the constructor gives the widgets, so a name has to change in both places. The custom
 * alerts are not kept here: the list shows the host's rule names, and adding, editing and deleting
 * go to the host, the latter two by row number.
 */
#include "ui/prefs/messaging/AlertsPane.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"
#include "ui/prefs/binding/BoundControls.h"
#include "ui/prefs/messaging/LocationMenus.h"
#include "ui/prefs/messaging/MessagingPaneHost.h"
#include "ui/prefs/messaging/PathChooser.h"

namespace qnd::prefs {
namespace {

// The object name must equal the name in the binding table, as that string is what ties the box to
// its setting. The box has no parent yet; the layout it is added to hands it to that layout's
// widget.
QCheckBox* namedBox(const QString& title, const QString& name) {
    auto* box = new QCheckBox(title);
    box->setObjectName(name);
    return box;
}

QComboBox* namedMenu(const QString& name, const QStringList& items) {
    auto* menu = new QComboBox;
    menu->setObjectName(name);
    menu->addItems(items);
    return menu;
}

// Read-only, because a path is changed through its Choose button and not by typing; no text signal
// of these fields is connected to a save.
QLineEdit* pathField(const QString& name) {
    auto* field = new QLineEdit;
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

// Adding the two widgets to the layout makes the row their parent. The stretch of 1 gives the
// field the spare width, and the button keeps its own size.
QWidget* pathRow(QLineEdit* field, QPushButton* button) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(button);
    return row;
}

// The stem yields the three object names: "iceAlert" gives iceAlertEmail, iceAlertSMS and
// iceAlertLaunch, as listed in fixedAlertBindings(). A free function has no tr() of its own, so
// the class's is called, which keeps the texts in the pane's translation context.
QWidget* actionRow(const QString& stem) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(namedBox(AlertsPane::tr("E-mail"), stem + QStringLiteral("Email")));
    layout->addWidget(namedBox(AlertsPane::tr("SMS"), stem + QStringLiteral("SMS")));
    layout->addWidget(namedBox(AlertsPane::tr("Open the item"), stem + QStringLiteral("Launch")));
    layout->addStretch(1);
    return row;
}

}  // namespace

// The path fields, list and rule buttons are made before the body runs, and get their parents when
// they are laid out there. No setting is read here; the controls show their defaults until load()
// runs. ctx is moved into the base, so the body has to use ctx_.
AlertsPane::AlertsPane(PaneContext ctx, MessagingPaneHost& host, QWidget* parent)
    : PrefsPane(std::move(ctx), parent),
      host_(host),
      rbTriggeredPath_(pathField(QStringLiteral("RBUserItemWhenTriggeredPath"))),
      rbClearedPath_(pathField(QStringLiteral("RBUserItemWhenClearedPath"))),
      alertBrowser_(new QListWidget),
      editRuleButton_(new QPushButton(tr("Edit…"))),
      deleteRuleButton_(new QPushButton(tr("Delete"))) {
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);

    // The fixed alerts, one group each.
    struct Fixed {
        QString title;
        // Start of the object names of the group's controls.
        QString stem;
        LaunchTag tag;
    };
    // The order matters: launchPaths_ is filled in this order, and fixedRuleSelectPathToLaunch()
    // indexes it by tag, side by side with its own list of keys.
    const QList<Fixed> fixed = {{tr("Ice alert"), QStringLiteral("iceAlert"), IceLaunch},
                                {tr("Rain alert"), QStringLiteral("rainAlert"), RainLaunch},
                                {tr("Clear-sky alert"), QStringLiteral("skyAlert"), SkyLaunch}};
    for (const Fixed& alert : fixed) {
        auto* group = new QGroupBox(alert.title);
        auto* form = new QFormLayout(group);
        form->addRow(tr("When it triggers:"), actionRow(alert.stem));
        form->addRow(tr("Locations:"), namedMenu(alert.stem + QStringLiteral("LocationMenu"),
                                                 alertLocationMenuItems()));
        // Only rain and sky have a trigger menu; the ice group goes straight on to its path row.
        if (alert.tag == RainLaunch) {
            form->addRow(tr("Rain rate:"), namedMenu(QStringLiteral("rainAlertTriggerMenu"),
                                                     {tr("Above 0.2 mm/h"), tr("Above 4.0 mm/h"),
                                                      tr("Above 10.0 mm/h")}));
        } else if (alert.tag == SkyLaunch) {
            form->addRow(tr("Sky:"), namedMenu(QStringLiteral("skyAlertTriggerMenu"),
                                               {tr("Clear, sunny or fair"),
                                                tr("Clear, sunny, fair or partly cloudy")}));
            form->addRow(tr("When:"), namedMenu(QStringLiteral("skyAlertTriggerTimeMenu"),
                                                {tr("By day"), tr("By night"), tr("At any time")}));
        }
        QLineEdit* path = pathField(alert.stem + QStringLiteral("LaunchPath"));
        auto* choose = new QPushButton(tr("Choose…"));
        choose->setObjectName(alert.stem + QStringLiteral("LaunchPathButton"));
        choose->setProperty("tag", static_cast<int>(alert.tag));
        form->addRow(tr("Item to open:"), pathRow(path, choose));
        launchPaths_.append(path);
        // The tag is captured by value, since the list that alert refers to is gone once the
        // constructor returns, long before a click.
        connect(choose, &QPushButton::clicked, this,
                [this, tag = alert.tag] { fixedRuleSelectPathToLaunch(tag); });
        layout->addWidget(group);
    }

    // The rain bucket.
    auto* bucket = new QGroupBox(tr("Rain-bucket alert"));
    auto* bucketForm = new QFormLayout(bucket);
    auto* triggered = new QWidget;
    auto* triggeredRow = new QHBoxLayout(triggered);
    triggeredRow->setContentsMargins(0, 0, 0, 0);
    auto* cleared = new QWidget;
    auto* clearedRow = new QHBoxLayout(cleared);
    clearedRow->setContentsMargins(0, 0, 0, 0);
    // Gathers the seven boxes of the group, three per row and the rain-rate one, so that a single
    // loop can connect them all to the same slot.
    QList<QCheckBox*> bucketBoxes;
    for (const QString& when : {QStringLiteral("Triggered"), QStringLiteral("Cleared")}) {
        QHBoxLayout* row = when == QStringLiteral("Triggered") ? triggeredRow : clearedRow;
        for (const auto& [title, what] :
             {std::pair{tr("E-mail"), QStringLiteral("Email")},
              std::pair{tr("SMS"), QStringLiteral("SMS")},
              std::pair{tr("Open the item"), QStringLiteral("UserItem")}}) {
            // %1 is the action and %2 the event: "Email" and "Triggered" give
            // RBEmailWhenTriggeredCB, the name used in rainBucketBindings().
            QCheckBox* box = namedBox(title, QStringLiteral("RB%1When%2CB").arg(what, when));
            row->addWidget(box);
            bucketBoxes.append(box);
        }
        row->addStretch(1);
    }
    auto* clearIn = new QSpinBox;
    clearIn->setObjectName(QStringLiteral("RBClearInSecs"));
    // From no delay up to 86400 s, which is 24 hours.
    clearIn->setRange(0, 86400);
    clearIn->setSuffix(tr(" s"));
    QCheckBox* clearRate =
        namedBox(tr("Clear only when the rain rate is zero"), QStringLiteral("RBClearRainRateCB"));
    bucketBoxes.append(clearRate);
    auto* triggeredChoose = new QPushButton(tr("Choose…"));
    triggeredChoose->setObjectName(QStringLiteral("RBUserItemWhenTriggeredPathButton"));
    auto* clearedChoose = new QPushButton(tr("Choose…"));
    clearedChoose->setObjectName(QStringLiteral("RBUserItemWhenClearedPathButton"));
    bucketForm->addRow(tr("When it triggers:"), triggered);
    bucketForm->addRow(tr("Item to open:"), pathRow(rbTriggeredPath_, triggeredChoose));
    bucketForm->addRow(tr("Clear after:"), clearIn);
    bucketForm->addRow(clearRate);
    bucketForm->addRow(tr("When it clears:"), cleared);
    bucketForm->addRow(tr("Item to open:"), pathRow(rbClearedPath_, clearedChoose));
    layout->addWidget(bucket);
    // clicked is emitted for the user's action but not for setChecked(), so loading the boxes does
    // not start a save.
    for (QCheckBox* box : bucketBoxes)
        connect(box, &QCheckBox::clicked, this, &AlertsPane::handleRainBucketAlert);
    // Unlike clicked, valueChanged is also emitted when code sets the value;
    // handleRainBucketAlert() therefore needs the settingUpRainBucket_ guard. With the spin box's
    // default keyboard tracking, typing 120 passes through 1, 12 and 120 and saves at each step.
    connect(clearIn, &QSpinBox::valueChanged, this, &AlertsPane::handleRainBucketAlert);
    connect(triggeredChoose, &QPushButton::clicked, this, [this] {
        choosePathInto(ctx_, *rbTriggeredPath_, setting::RBUserItemWhenTriggeredPath);
    });
    connect(clearedChoose, &QPushButton::clicked, this,
            [this] { choosePathInto(ctx_, *rbClearedPath_, setting::RBUserItemWhenClearedPath); });

    // The custom alerts.
    auto* custom = new QGroupBox(tr("Custom alerts"));
    auto* customLayout = new QHBoxLayout(custom);
    alertBrowser_->setObjectName(QStringLiteral("alertBrowserOutlet"));
    alertBrowser_->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* addRuleButton = new QPushButton(tr("Add…"));
    addRuleButton->setObjectName(QStringLiteral("addRuleButton"));
    editRuleButton_->setObjectName(QStringLiteral("editRuleButton"));
    deleteRuleButton_->setObjectName(QStringLiteral("deleteRuleButton"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(addRuleButton);
    buttons->addWidget(editRuleButton_);
    buttons->addWidget(deleteRuleButton_);
    buttons->addStretch(1);
    customLayout->addWidget(alertBrowser_, 1);
    customLayout->addLayout(buttons);
    layout->addWidget(custom);
    layout->addStretch(1);
    connect(addRuleButton, &QPushButton::clicked, this, &AlertsPane::addRule);
    connect(editRuleButton_, &QPushButton::clicked, this, &AlertsPane::editRule);
    connect(deleteRuleButton_, &QPushButton::clicked, this, &AlertsPane::deleteRule);
    // The slot drops the signal's item and works from the current row.
    connect(alertBrowser_, &QListWidget::itemDoubleClicked, this, &AlertsPane::editRule);
    connect(alertBrowser_, &QListWidget::currentRowChanged, this, &AlertsPane::updateRuleButtons);
    // The list is still empty and no row signal has come, so this call is what first disables Edit
    // and Delete.
    updateRuleButtons();

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of content. It is handed over after its layout is in place,
    // as QScrollArea requires for the widget to show.
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
}

QString AlertsPane::title() const {
    return tr("Alerts");
}

BindingTable AlertsPane::fixedAlertBindings() {
    using namespace setting;
    return {checkBox(QStringLiteral("iceAlertEmail"), iceAlertEmail),
            checkBox(QStringLiteral("iceAlertSMS"), iceAlertSMS),
            checkBox(QStringLiteral("iceAlertLaunch"), iceAlertLaunch),
            menu(QStringLiteral("iceAlertLocationMenu"), iceAlertLocationMenu),
            checkBox(QStringLiteral("rainAlertEmail"), rainAlertEmail),
            checkBox(QStringLiteral("rainAlertSMS"), rainAlertSMS),
            checkBox(QStringLiteral("rainAlertLaunch"), rainAlertLaunch),
            menu(QStringLiteral("rainAlertLocationMenu"), rainAlertLocationMenu),
            menu(QStringLiteral("rainAlertTriggerMenu"), rainAlertTriggerMenu),
            checkBox(QStringLiteral("skyAlertEmail"), skyAlertEmail),
            checkBox(QStringLiteral("skyAlertSMS"), skyAlertSMS),
            checkBox(QStringLiteral("skyAlertLaunch"), skyAlertLaunch),
            menu(QStringLiteral("skyAlertLocationMenu"), skyAlertLocationMenu),
            menu(QStringLiteral("skyAlertTriggerMenu"), skyAlertTriggerMenu),
            menu(QStringLiteral("skyAlertTriggerTimeMenu"), skyAlertTriggerTimeMenu)};
}

// Kept apart from fixedAlertBindings() because load() needs both tables but save() must write only
// the other one.
BindingTable AlertsPane::fixedAlertPathBindings() {
    using namespace setting;
    return {text(QStringLiteral("iceAlertLaunchPath"), iceAlertLaunchPath),
            text(QStringLiteral("rainAlertLaunchPath"), rainAlertLaunchPath),
            text(QStringLiteral("skyAlertLaunchPath"), skyAlertLaunchPath)};
}

// The controls that handleRainBucketAlert() writes back. The two paths have their own table, so a
// change to a box does not write them too.
BindingTable AlertsPane::rainBucketBindings() {
    using namespace setting;
    return {checkBox(QStringLiteral("RBEmailWhenTriggeredCB"), RBEmailWhenTriggeredCB),
            checkBox(QStringLiteral("RBSMSWhenTriggeredCB"), RBSMSWhenTriggeredCB),
            checkBox(QStringLiteral("RBUserItemWhenTriggeredCB"), RBUserItemWhenTriggeredCB),
            number(QStringLiteral("RBClearInSecs"), RBClearInSecs),
            checkBox(QStringLiteral("RBClearRainRateCB"), RBClearRainRateCB),
            checkBox(QStringLiteral("RBEmailWhenClearedCB"), RBEmailWhenClearedCB),
            checkBox(QStringLiteral("RBSMSWhenClearedCB"), RBSMSWhenClearedCB),
            checkBox(QStringLiteral("RBUserItemWhenClearedCB"), RBUserItemWhenClearedCB)};
}

BindingTable AlertsPane::rainBucketPathBindings() {
    using namespace setting;
    return {text(QStringLiteral("RBUserItemWhenTriggeredPath"), RBUserItemWhenTriggeredPath),
            text(QStringLiteral("RBUserItemWhenClearedPath"), RBUserItemWhenClearedPath)};
}

BindingTable AlertsPane::bindings() {
    BindingTable table;
    // Joins the four tables in the order given. The braced list holds copies that live until the
    // loop ends, so the reference to each part stays valid.
    for (const BindingTable& part : {fixedAlertBindings(), fixedAlertPathBindings(),
                                     rainBucketBindings(), rainBucketPathBindings()})
        table.insert(table.end(), part.begin(), part.end());
    return table;
}

// Fills only the group asked for; other groups are ignored.
void AlertsPane::load(LoadGroup group) {
    if (group == LoadGroup::FixedAlerts) {
        loadControls(*this, fixedAlertBindings(), ctx_.settings);
        loadControls(*this, fixedAlertPathBindings(), ctx_.settings);
    } else if (group == LoadGroup::RainBucket) {
        setupRainBucketAlert();
    }
}

void AlertsPane::save(SaveStep step) {
    // The launch paths are written by their choosers, the rain bucket at once.
    if (step == SaveStep::FixedAlerts) saveControls(*this, fixedAlertBindings(), ctx_.settings);
}

void AlertsPane::setUp(SetUpStep step) {
    if (step == SetUpStep::RuleList) kickBrowser();
}

void AlertsPane::setupRainBucketAlert() {
    // Setting the field from its key is not the user's change: nothing is written.
    settingUpRainBucket_ = true;
    // The flag must be set before this call: a stored delay that differs from the shown one makes
    // the spin box emit valueChanged, and the slot would save the table while it is only partly
    // loaded.
    loadControls(*this, rainBucketBindings(), ctx_.settings);
    loadControls(*this, rainBucketPathBindings(), ctx_.settings);
    settingUpRainBucket_ = false;
}

// Writes the whole table, whichever control changed, so the settings match all eight controls
// after each user action.
void AlertsPane::handleRainBucketAlert() {
    if (settingUpRainBucket_) return;
    saveControls(*this, rainBucketBindings(), ctx_.settings);
}

void AlertsPane::fixedRuleSelectPathToLaunch(int tag) {
    static const setting::Key<QString> keys[] = {
        setting::iceAlertLaunchPath, setting::rainAlertLaunchPath, setting::skyAlertLaunchPath};
    // The index tag - 1 takes the tags to be consecutive from 1 in the order ice, rain, sky; a new
    // fixed alert has to extend the enum, the constructor's list and keys alike. A tag outside the
    // range opens no chooser, but the reload below still runs.
    if (tag >= IceLaunch && tag <= SkyLaunch)
        choosePathInto(ctx_, *launchPaths_[tag - 1], keys[tag - 1]);
    // The chooser may have replaced the picture file the web cam shows; it is read
    // again however the chooser ended.
    host_.forceReloadFromDiskForLocalFile();
}

// Rebuilds the list from the host and selects the first rule, so an earlier selection is not kept.
void AlertsPane::kickBrowser() {
    alertBrowser_->clear();
    // Row numbers are later passed to the host as rule numbers, so the rows must stay in the order
    // of ruleNames(); sorting the widget would edit or delete the wrong rule.
    alertBrowser_->addItems(host_.ruleNames());
    if (alertBrowser_->count() > 0) alertBrowser_->setCurrentRow(0);
    // Called directly so that the buttons are right even when no row signal arrives, as when an
    // empty list stays empty.
    updateRuleButtons();
}

void AlertsPane::updateRuleButtons() {
    // Without a selected rule there is nothing to edit or delete.
    const bool selected = alertBrowser_->currentRow() >= 0;
    editRuleButton_->setEnabled(selected);
    deleteRuleButton_->setEnabled(selected);
}

void AlertsPane::addRule() {
    host_.newRule();
}

// Reached by the button and by a double-click; the row is checked here because it is -1 when
// nothing is current.
void AlertsPane::editRule() {
    const int row = alertBrowser_->currentRow();
    if (row >= 0) host_.editSelectedRule(row);
}

void AlertsPane::deleteRule() {
    const int row = alertBrowser_->currentRow();
    if (row < 0) return;
    // Copied out of the item, which kickBrowser() destroys when it clears the list.
    const QString name = alertBrowser_->item(row)->text();
    if (!ctx_.dialogs.ask(tr("Delete Custom Alert Check"),
                          tr("Sure you want to delete the custom alert '%1'?").arg(name), tr("Yes"),
                          tr("No"), true))
        return;
    // The rules' owner pauses the alert cycle around the change itself.
    const Status deleted = host_.deleteRule(row);
    // Runs on success and on failure, and before the message, so that the list already shows the
    // rules the host now has while the dialog is open.
    kickBrowser();
    if (!deleted.ok()) {
        ctx_.log(deleted.message());
        ctx_.dialogs.inform(tr("Delete Custom Alert Check"), deleted.message(), true);
    }
}

}  // namespace qnd::prefs
