/*
 * Builds the window that edits one alert rule and moves a RuleForm between its widgets and
 * RuleEditorModel. setWidgets() writes a form out and remembers it in shown_; formFromWidgets()
 * reads one back, taking from shown_ a code its menu could not show. Opening a rule, the OK button
 * and the tester all rely on this pair, and the model decides the outcome of OK. A menu choice in
 * a clause or between clauses refreshes the enabling and the unit labels. The window hooks itself
 * into the rule store and the tester while it lives.
 */
#include "alerts/windows/RuleEditorWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "alerts/rules/TovrinRulesController.h"
#include "alerts/windows/RuleTesterWindow.h"

namespace {

// Texts are looked up under the context "TovrinRulesController", not this window's class; a
// translation filed under another context would not be found.
QString uiText(const char* text) {
    return QCoreApplication::translate("TovrinRulesController", text);
}

// Item i of each menu is the code i.
QStringList variableItems() {
    // The position is the code, so new items belong at the end: inserting one before "Humidity"
    // would turn its code 11 into 12.
    return {uiText("Current Conditions"), uiText("Temperature"), uiText("Dew Point"),
            uiText("Wind Speed"),         uiText("Pressure"),    uiText("Inside Temperature"),
            uiText("Heat Index"),         uiText("Rain Rate"),   uiText("Daily Rain"),
            uiText("Solar Radiation"),    uiText("UV Index"),    uiText("Humidity")};
}

QStringList conditionItems() {
    return {uiText("has the word"),
            uiText("does not have the word"),
            uiText("is"),
            uiText("is not"),
            uiText("is above"),
            uiText("is below"),
            uiText("has risen by more than"),
            uiText("has fallen by more than")};
}

QStringList logicItems() {
    return {uiText("(no more)"), uiText("AND"), uiText("OR")};
}

// The index plus 1 is a set of bits, with 1, 2 and 4 for locations 1, 2 and 3: item 4 gives 5,
// which is 1 + 4, locations 1 and 3.
QStringList locationItems() {
    return {uiText("Location 1"),         uiText("Location 2"),        uiText("Locations 1 and 2"),
            uiText("Location 3"),         uiText("Locations 1 and 3"), uiText("Locations 2 and 3"),
            uiText("All three locations")};
}

QComboBox* menu(const QStringList& items, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->addItems(items);
    return combo;
}

/// A code the menu has an item for is shown; another leaves the menu empty.
void select(QComboBox* combo, int code) {
    combo->setCurrentIndex(code >= 0 && code < combo->count() ? code : -1);
}

/// The menu's item, or the code it was given when no item showed it.
int selected(const QComboBox* combo, int shownCode) {
    // Keeps a code the menu cannot show from being lost: if a rule holds variable 12, past the
    // last item 11, the menu is empty with index -1, and reading it back still yields 12 until the
    // user picks an item.
    return combo->currentIndex() >= 0 ? combo->currentIndex() : shownCode;
}

}  // namespace

// Creates the widgets first, then the connections and hooks, and fills the form last, because
// setWidgets() writes to the input fields and also reads them back. The widgets have this window
// as their ancestor, so Qt deletes them with it.
RuleEditorWindow::RuleEditorWindow(TovrinRulesController& store, AlertHost& host,
                                   RuleTesterWindow& tester, QWidget* parent)
    : QWidget(parent, Qt::Window), store_(store), host_(host), tester_(tester), model_(store) {
    setObjectName(QStringLiteral("RuleEditorWindow"));
    setWindowTitle(RuleEditorModel::newRuleTitle());
    auto* layout = new QVBoxLayout(this);

    auto* nameRow = new QFormLayout;
    ruleName_ = new QLineEdit(this);
    nameRow->addRow(uiText("Name:"), ruleName_);
    layout->addLayout(nameRow);

    auto* conditions = new QGroupBox(uiText("Alert when"), this);
    auto* grid = new QGridLayout(conditions);
    for (int i = 0; i < 3; ++i) {
        const size_t c = size_t(i);
        varMenu_[c] = menu(variableItems(), conditions);
        conditionMenu_[c] = menu(conditionItems(), conditions);
        conditionVariable_[c] = new QLineEdit(conditions);
        units_[c] = new QLabel(conditions);
        units_[c]->setMinimumWidth(60);
        // Clauses take rows 0, 2 and 4, which leaves rows 1 and 3 for the AND/OR menus that join
        // them.
        const int row = i * 2;
        grid->addWidget(varMenu_[c], row, 0);
        grid->addWidget(conditionMenu_[c], row, 1);
        grid->addWidget(conditionVariable_[c], row, 2);
        grid->addWidget(units_[c], row, 3);
    }
    logical1Menu_ = menu(logicItems(), conditions);
    logical2Menu_ = menu(logicItems(), conditions);
    grid->addWidget(logical1Menu_, 1, 0);
    grid->addWidget(logical2Menu_, 3, 0);
    layout->addWidget(conditions);

    auto* locationRow = new QFormLayout;
    locationMenu_ = menu(locationItems(), this);
    locationRow->addRow(uiText("At:"), locationMenu_);
    layout->addLayout(locationRow);

    auto* triggered = new QGroupBox(uiText("When the alert triggers"), this);
    auto* triggeredLayout = new QGridLayout(triggered);
    emailCheckBox_ = new QCheckBox(uiText("Send e-mail:"), triggered);
    emailTextView_ = new QTextEdit(triggered);
    // Pasted formatting is dropped, in keeping with formFromWidgets(), which reads the text back
    // as plain text.
    emailTextView_->setAcceptRichText(false);
    smsCheckBox_ = new QCheckBox(uiText("Send SMS"), triggered);
    launchCheckBox_ = new QCheckBox(uiText("Open:"), triggered);
    launchPath_ = new QLineEdit(triggered);
    chooseLaunch_ = new QPushButton(uiText("Choose..."), triggered);
    triggeredLayout->addWidget(emailCheckBox_, 0, 0, 1, 3);
    triggeredLayout->addWidget(emailTextView_, 1, 0, 1, 3);
    triggeredLayout->addWidget(smsCheckBox_, 2, 0, 1, 3);
    triggeredLayout->addWidget(launchCheckBox_, 3, 0);
    triggeredLayout->addWidget(launchPath_, 3, 1);
    triggeredLayout->addWidget(chooseLaunch_, 3, 2);
    triggeredLayout->setColumnStretch(1, 1);
    launchPath_->setMinimumWidth(160);

    auto* cleared = new QGroupBox(uiText("When the alert clears"), this);
    auto* clearedLayout = new QGridLayout(cleared);
    auto* minutesRow = new QHBoxLayout;
    minutesRow->addWidget(new QLabel(uiText("Clear after the rule has been false for"), cleared));
    alertClearMinutes_ = new QLineEdit(cleared);
    minutesRow->addWidget(alertClearMinutes_);
    minutesRow->addWidget(new QLabel(uiText("minutes"), cleared));
    emailClearCheckBox_ = new QCheckBox(uiText("Send e-mail:"), cleared);
    emailClearTextView_ = new QTextEdit(cleared);
    emailClearTextView_->setAcceptRichText(false);
    smsClearCheckBox_ = new QCheckBox(uiText("Send SMS"), cleared);
    launchClearCheckBox_ = new QCheckBox(uiText("Open:"), cleared);
    launchClearPath_ = new QLineEdit(cleared);
    chooseClearLaunch_ = new QPushButton(uiText("Choose..."), cleared);
    clearedLayout->addLayout(minutesRow, 0, 0, 1, 3);
    clearedLayout->addWidget(emailClearCheckBox_, 1, 0, 1, 3);
    clearedLayout->addWidget(emailClearTextView_, 2, 0, 1, 3);
    clearedLayout->addWidget(smsClearCheckBox_, 3, 0, 1, 3);
    clearedLayout->addWidget(launchClearCheckBox_, 4, 0);
    clearedLayout->addWidget(launchClearPath_, 4, 1);
    clearedLayout->addWidget(chooseClearLaunch_, 4, 2);
    clearedLayout->setColumnStretch(1, 1);
    launchClearPath_->setMinimumWidth(160);

    auto* actions = new QHBoxLayout;
    // Both columns as wide, so the path fields stay readable.
    actions->addWidget(triggered, 1);
    actions->addWidget(cleared, 1);
    layout->addLayout(actions);

    auto* buttons = new QHBoxLayout;
    testButton_ = new QPushButton(uiText("Test"), this);
    cancelButton_ = new QPushButton(uiText("Cancel"), this);
    okButton_ = new QPushButton(uiText("OK"), this);
    okButton_->setDefault(true);
    buttons->addWidget(testButton_);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton_);
    buttons->addWidget(okButton_);
    layout->addLayout(buttons);

    for (QComboBox* combo : {logical1Menu_, logical2Menu_, varMenu_[0], varMenu_[1], varMenu_[2],
                             conditionMenu_[0], conditionMenu_[1], conditionMenu_[2]}) {
        // activated comes only from a choice by the user, not from setCurrentIndex(), so the
        // select() calls in setWidgets() and ruleAction() do not start another ruleAction(). The
        // location menu is not connected, as neither the enabling nor the unit labels take it into
        // account.
        connect(combo, &QComboBox::activated, this, [this, combo] { ruleAction(combo); });
    }
    connect(okButton_, &QPushButton::clicked, this, [this] { ruleOK(); });
    connect(cancelButton_, &QPushButton::clicked, this, [this] { ruleCancel(); });
    connect(testButton_, &QPushButton::clicked, this, [this] { ruleTest(); });
    connect(chooseLaunch_, &QPushButton::clicked, this, [this] { ruleSelectPathToLaunch(); });
    connect(chooseClearLaunch_, &QPushButton::clicked, this,
            [this] { ruleClearSelectPathToLaunch(); });

    tester_.setUpdateRequest([this] { requestUpdateCurrentRuleSettingsForTest(); });
    store_.setRuleDeletedHandler([this](int index) { ruleDeletedCheckWindow(index); });
    setWidgets(formForNewRule());
}

RuleEditorWindow::~RuleEditorWindow() {
    // Both hooks capture this window, and the store and tester are only referenced, so leaving
    // them set would let a later rule deletion or update request call into a destroyed window.
    store_.setRuleDeletedHandler({});
    tester_.setUpdateRequest({});
}

void RuleEditorWindow::newRule() {
    const RuleForm form = model_.newRule();
    setWindowTitle(RuleEditorModel::newRuleTitle());
    show();
    raise();
    setWidgets(form);
}

void RuleEditorWindow::editSelectedRule(int index) {
    const std::optional<RuleForm> form = model_.editSelectedRule(index);
    // With no form to edit, the title, the fields and the visibility stay as they were.
    if (!form) return;
    setWindowTitle(RuleEditorModel::editRuleTitle(form->ruleName));
    setWidgets(*form);
    show();
    raise();
}

void RuleEditorWindow::ruleDeletedCheckWindow(int index) {
    // The model answers whether the deletion at this index ends the editing; if so, the window
    // closes without reading its fields, and unsaved edits are not stored.
    if (model_.ruleDeletedCheckWindow(index)) closeEditor();
}

void RuleEditorWindow::ruleOK() {
    const RuleForm form = formFromWidgets();
    // Only the Stored outcome closes the window. The other two leave it open with the fields
    // untouched, so the user can correct the form or press OK again.
    const RuleEditorModel::OkOutcome outcome = model_.ruleOK(form);
    switch (outcome.kind) {
        case RuleEditorModel::OkOutcome::Kind::Stored:
            closeEditor();
            break;
        case RuleEditorModel::OkOutcome::Kind::Invalid:
            showMessage(uiText("Rule Error"), outcome.message);
            break;
        case RuleEditorModel::OkOutcome::Kind::NotSaved:
            // The rule is in the list now; the editor goes on editing it there.
            setWindowTitle(RuleEditorModel::editRuleTitle(form.ruleName));
            showMessage(uiText("Custom Alert Not Saved"), outcome.message);
            break;
    }
}

void RuleEditorWindow::ruleCancel() {
    model_.ruleCancel();
    closeEditor();
}

void RuleEditorWindow::ruleTest() {
    requestUpdateCurrentRuleSettingsForTest();
}

void RuleEditorWindow::requestUpdateCurrentRuleSettingsForTest() {
    // Takes the fields as they stand, before any OK, so the tester gets unsaved edits.
    tester_.testRule(createRuleDictionary(formFromWidgets()));
}

void RuleEditorWindow::ruleAction(QComboBox* sender) {
    RuleForm form = formFromWidgets();
    for (int i = 0; i < 3; ++i) {
        const size_t c = size_t(i);
        // applyRuleAction() may change either code of the clause, so both menus are set from its
        // result and not just the one used. The AND/OR menus match no clause and go straight to
        // the refresh below.
        if (sender == varMenu_[c] || sender == conditionMenu_[c]) {
            applyRuleAction(form,
                            sender == varMenu_[c] ? RulePopUp::Variable : RulePopUp::Condition, i);
            select(varMenu_[c], form.clauses[c].variable);
            select(conditionMenu_[c], form.clauses[c].condition);
            // shown_ has to follow the menus: when a new code has no item the menu goes empty, and
            // selected() would otherwise hand back the code of the form shown before.
            shown_.clauses[c].variable = form.clauses[c].variable;
            shown_.clauses[c].condition = form.clauses[c].condition;
        }
    }
    applyClauseEnabling();
    setRuleUnits();
}

void RuleEditorWindow::ruleSelectPathToLaunch() {
    choosePath(launchPath_);
}

void RuleEditorWindow::ruleClearSelectPathToLaunch() {
    choosePath(launchClearPath_);
}

// Field texts are copied as typed, with no trimming or number check; the minutes stay text too.
// Disabled clauses are read like the others, so their contents remain in the form.
RuleForm RuleEditorWindow::formFromWidgets() const {
    RuleForm form;
    form.ruleName = ruleName_->text();
    for (size_t c = 0; c < 3; ++c) {
        form.clauses[c].variable = selected(varMenu_[c], shown_.clauses[c].variable);
        form.clauses[c].condition = selected(conditionMenu_[c], shown_.clauses[c].condition);
        form.clauses[c].text = conditionVariable_[c]->text();
    }
    form.logical1Menu = selected(logical1Menu_, shown_.logical1Menu);
    form.logical2Menu = selected(logical2Menu_, shown_.logical2Menu);
    form.locationMenu = selected(locationMenu_, shown_.locationMenu);
    form.emailCheckBox = emailCheckBox_->isChecked();
    form.emailTextView = emailTextView_->toPlainText();
    form.SMSCheckBox = smsCheckBox_->isChecked();
    form.launchCheckBox = launchCheckBox_->isChecked();
    form.launchPath = launchPath_->text();
    form.alertClearMinutes = alertClearMinutes_->text();
    form.emailClearCheckBox = emailClearCheckBox_->isChecked();
    form.emailClearTextView = emailClearTextView_->toPlainText();
    form.SMSClearCheckBox = smsClearCheckBox_->isChecked();
    form.launchClearCheckBox = launchClearCheckBox_->isChecked();
    form.launchClearPath = launchClearPath_->text();
    return form;
}

void RuleEditorWindow::setWidgets(const RuleForm& form) {
    // Must come before the two refresh calls at the end. They read the form back through
    // selected(), which would fall back on the previous rule's codes for menus left empty.
    shown_ = form;
    ruleName_->setText(form.ruleName);
    for (size_t c = 0; c < 3; ++c) {
        select(varMenu_[c], form.clauses[c].variable);
        select(conditionMenu_[c], form.clauses[c].condition);
        conditionVariable_[c]->setText(form.clauses[c].text);
    }
    select(logical1Menu_, form.logical1Menu);
    select(logical2Menu_, form.logical2Menu);
    select(locationMenu_, form.locationMenu);
    emailCheckBox_->setChecked(form.emailCheckBox);
    emailTextView_->setPlainText(form.emailTextView);
    smsCheckBox_->setChecked(form.SMSCheckBox);
    launchCheckBox_->setChecked(form.launchCheckBox);
    launchPath_->setText(form.launchPath);
    alertClearMinutes_->setText(form.alertClearMinutes);
    emailClearCheckBox_->setChecked(form.emailClearCheckBox);
    emailClearTextView_->setPlainText(form.emailClearTextView);
    smsClearCheckBox_->setChecked(form.SMSClearCheckBox);
    launchClearCheckBox_->setChecked(form.launchClearCheckBox);
    launchClearPath_->setText(form.launchClearPath);
    applyClauseEnabling();
    setRuleUnits();
}

void RuleEditorWindow::applyClauseEnabling() {
    const RuleForm form = formFromWidgets();
    // The AND/OR choices decide which later clauses can be edited. The first clause and the first
    // AND/OR menu are not touched here, so they stay enabled.
    const ClauseEnabling enabling = clauseEnabling(form.logical1Menu, form.logical2Menu);
    logical2Menu_->setEnabled(enabling.logical2Menu);
    // The casts give the braced list one element type, which the loop needs to deduce it; a combo
    // box pointer and a line edit pointer would not agree.
    for (QWidget* w : {static_cast<QWidget*>(varMenu_[1]), static_cast<QWidget*>(conditionMenu_[1]),
                       static_cast<QWidget*>(conditionVariable_[1])}) {
        w->setEnabled(enabling.clause2);
    }
    for (QWidget* w : {static_cast<QWidget*>(varMenu_[2]), static_cast<QWidget*>(conditionMenu_[2]),
                       static_cast<QWidget*>(conditionVariable_[2])}) {
        w->setEnabled(enabling.clause3);
    }
}

void RuleEditorWindow::setRuleUnits() {
    const RuleForm form = formFromWidgets();
    for (size_t c = 0; c < 3; ++c) {
        // The unit depends on the condition as well as the variable, so a change of either menu
        // must lead here. Disabled clauses get their labels too.
        units_[c]->setText(
            ruleUnitLabel(host_, form.clauses[c].variable, form.clauses[c].condition));
    }
}

void RuleEditorWindow::showMessage(const QString& title, const QString& text) {
    if (QMessageBox* shown = message_) shown->close();
    auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::NoButton, this);
    QPushButton* ok = box->addButton(uiText("OK"), QMessageBox::AcceptRole);
    box->setDefaultButton(ok);
    // The box is created without standard buttons so that its one button carries a translated
    // label; that button then has to be named for both Enter and Escape.
    box->setEscapeButton(ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    message_ = box;
    // open() returns at once, unlike exec(), so ruleOK() ends while the message is still up. The
    // box deletes itself when closed.
    box->open();
}

void RuleEditorWindow::choosePath(QLineEdit* target) {
    if (QFileDialog* shown = fileDialog_) shown->close();
    auto* dialog = new QFileDialog(this);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // fileSelected comes only when a file is accepted, so cancelling keeps the old path. Passing
    // target as context drops the connection if the field is destroyed first.
    connect(dialog, &QFileDialog::fileSelected, target,
            [target](const QString& path) { target->setText(path); });
    fileDialog_ = dialog;
    dialog->open();
}

void RuleEditorWindow::closeEditor() {
    // Dialogs left open would otherwise outlast the editing they belong to; rejecting the file
    // dialog leaves the path field alone. The window is hidden, not destroyed, so the next rule
    // reuses the same widgets.
    if (message_) message_->close();
    if (QFileDialog* dialog = fileDialog_) dialog->reject();
    hide();
}
