/*
 * Builds the settings window and carries each user action into the shared state, then redraws from
 * that state. Edits to the rules follow one path: take a copy of the list, change it, hand it back
 * with setRules(), then save and call kickBrowser(). Factory defaults skip the save until the
 * window closes. The override controls write straight to the state, and kickBrowser() also notices
 * when the override has ended elsewhere. Closing saves the list whichever way it happens, so
 * Cancel has to reload the file before it closes.
 */
#include "plugins/nowcaster/window/CCSetupWindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableView>
#include <QVBoxLayout>
#include <cmath>

#include "plugins/api/AppPlugInManagerAPI.h"
#include "plugins/nowcaster/NowcasterSheetLogic.h"
#include "plugins/nowcaster/NowcasterState.h"
#include "plugins/nowcaster/window/RuleDetailsSheet.h"
#include "plugins/nowcaster/window/RulesTableModel.h"

namespace {

constexpr int kDefaultOverrideHours = 2;
constexpr double kSecondsPerHour = 3600.0;

// Blocks until the box is answered. Only a click on Yes gives true; leaving the box in another way
// counts as a refusal.
bool askCritical(QWidget* parent, const QString& title, const QString& message) {
    QMessageBox box(QMessageBox::Critical, title, message, QMessageBox::NoButton, parent);
    QPushButton* yes = box.addButton(QObject::tr("Yes"), QMessageBox::YesRole);
    box.addButton(QObject::tr("No"), QMessageBox::NoRole);
    box.setDefaultButton(yes);
    box.exec();
    return box.clickedButton() == yes;
}

}  // namespace

CCSetupWindow::CCSetupWindow(Nowcaster& plugIn, QWidget* parent)
    : QWidget(parent),
      plugIn_(plugIn),
      confirm_([this](const QString& title, const QString& message) {
          return askCritical(this, title, message);
      }),
      model_(new RulesTableModel(
          [this](const NowcasterRules& moved) {
              // The moved list goes into the state first, because saveAndKick() writes and redraws
              // what the state holds, not what the model shows.
              state().setRules(moved);
              saveAndKick();
          },
          this)),
      ruleBrowser_(new QTableView(this)),
      resultString_(new QLabel(this)),
      problem_(new QLabel(this)),
      overrideBox_(new QCheckBox(tr("Manual override"), this)),
      overrideText_(new QLineEdit(this)),
      hours_(new QSpinBox(this)),
      dateString_(new QLabel(this)) {
    setWindowTitle(tr("Nowcaster"));
    setObjectName(QStringLiteral("CCSetupWindow"));

    ruleBrowser_->setModel(model_);
    ruleBrowser_->setSelectionBehavior(QAbstractItemView::SelectRows);
    ruleBrowser_->setSelectionMode(QAbstractItemView::SingleSelection);
    ruleBrowser_->setDragEnabled(true);
    ruleBrowser_->setAcceptDrops(true);
    ruleBrowser_->setDropIndicatorShown(true);
    ruleBrowser_->setDragDropMode(QAbstractItemView::DragDrop);
    ruleBrowser_->setDefaultDropAction(Qt::MoveAction);
    // With overwriting off, a drop is aimed at the gap between rows instead of replacing the row
    // under the pointer.
    ruleBrowser_->setDragDropOverwriteMode(false);
    ruleBrowser_->horizontalHeader()->setStretchLastSection(true);
    connect(ruleBrowser_, &QTableView::doubleClicked, this, [this] { editRule(); });

    problem_->setWordWrap(true);
    // Set before valueChanged is connected below: raising the minimum moves the spin box from 0 to
    // 1, which would otherwise run hoursClickerAction() and set an expiry while the window is
    // being built.
    hours_->setRange(1, 48);

    auto* newButton = new QPushButton(tr("New"), this);
    auto* deleteButton = new QPushButton(tr("Delete"), this);
    auto* editButton = new QPushButton(tr("Edit"), this);
    auto* defaultsButton = new QPushButton(tr("Factory Defaults"), this);
    auto* okButton = new QPushButton(tr("OK"), this);
    auto* cancelButton = new QPushButton(tr("Cancel"), this);
    connect(newButton, &QPushButton::clicked, this, [this] { newRule(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteRule(); });
    connect(editButton, &QPushButton::clicked, this, [this] { editRule(); });
    connect(defaultsButton, &QPushButton::clicked, this, [this] { factoryDefaults(); });
    connect(okButton, &QPushButton::clicked, this, [this] { handle_OK(); });
    connect(cancelButton, &QPushButton::clicked, this, [this] { handle_Cancel(); });
    // Uses clicked, which only the user's action emits, so the setChecked(false) in kickBrowser()
    // does not run this handler.
    connect(overrideBox_, &QCheckBox::clicked, this, [this] { ManualOverrideCheckboxHit(); });
    connect(hours_, &QSpinBox::valueChanged, this, [this] { hoursClickerAction(); });
    // Each keystroke reaches the state at once, so an active override changes its text while the
    // user types. The result line follows at the next kickBrowser().
    connect(overrideText_, &QLineEdit::textChanged, this,
            [this](const QString& text) { state().setOverrideString(text); });

    auto* ruleButtons = new QHBoxLayout;
    ruleButtons->addWidget(newButton);
    ruleButtons->addWidget(deleteButton);
    ruleButtons->addWidget(editButton);
    ruleButtons->addStretch();
    ruleButtons->addWidget(defaultsButton);
    auto* overrideRow = new QHBoxLayout;
    overrideRow->addWidget(overrideBox_);
    overrideRow->addWidget(overrideText_);
    overrideRow->addWidget(hours_);
    overrideRow->addWidget(new QLabel(tr("hours"), this));
    auto* closeButtons = new QHBoxLayout;
    closeButtons->addStretch();
    closeButtons->addWidget(cancelButton);
    closeButtons->addWidget(okButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(problem_);
    layout->addWidget(ruleBrowser_);
    layout->addLayout(ruleButtons);
    layout->addWidget(resultString_);
    layout->addLayout(overrideRow);
    layout->addWidget(dateString_);
    layout->addLayout(closeButtons);

    // The override starts off at every opening of the layout.
    state().setManualOverride(false, state().getExpiry());
    setOverrideControlsEnabled(false);
    dateString_->clear();
    kickBrowser();
}

CCSetupWindow::~CCSetupWindow() = default;

// The plug-in must hold a state for as long as the window is used; the pointer is not checked
// here.
NowcasterState& CCSetupWindow::state() const {
    return *plugIn_.state();
}

void CCSetupWindow::show() {
    QWidget::show();
    raise();
    activateWindow();
}

void CCSetupWindow::kickBrowser() {
    // Remembered by row number before the model takes the new list. After a deletion the selection
    // therefore lands on the rule that moved up into that row, and it is not restored when the
    // last row was the one deleted.
    const int selected = selectedRow();
    model_->setRules(state().getCurrentRules());
    if (selected >= 0 && selected < model_->rowCount()) ruleBrowser_->selectRow(selected);
    // The expiry first, so that the result line never shows an override that has ended.
    if (state().periodicUpdate() || !state().getManualOverride()) {
        // Switched off here or by the station thread's check.
        if (overrideBox_->isChecked()) {
            // The state is already off at this point; only the widgets have to catch up.
            overrideBox_->setChecked(false);
            setOverrideControlsEnabled(false);
        }
    }
    resultString_->setText(plugIn_.getCC1());
    problem_->setText(state().problem());
    problem_->setVisible(!problem_->text().isEmpty());
}

int CCSetupWindow::selectedRow() const {
    const QModelIndexList rows = ruleBrowser_->selectionModel()
                                     ? ruleBrowser_->selectionModel()->selectedRows()
                                     : QModelIndexList{};
    // Gives -1 when nothing is selected, which callers must test before they index the list.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void CCSetupWindow::saveAndKick() {
    // The result is not checked here: a failed write is logged by the state, and the window goes
    // on with the list in memory.
    state().saveRulesArray();
    kickBrowser();
}

void CCSetupWindow::newRule() {
    NowcasterRules rules = state().getCurrentRules();
    rules.append(NowcasterRuleLogic::newRule(*plugIn_.getAPIController()));
    state().setRules(rules);
    // The model must show the new rule before its row can be selected. With four rules before, the
    // list has five and row 4 is selected, which is the row editRule() then opens.
    saveAndKick();
    ruleBrowser_->selectRow(static_cast<int>(rules.size()) - 1);
    kickBrowser();
    editRule();
}

void CCSetupWindow::deleteRule() {
    const int row = selectedRow();
    NowcasterRules rules = state().getCurrentRules();
    // Covers an empty selection as well as a list that has become shorter than the table still
    // shows.
    if (row < 0 || row >= rules.size()) return;
    if (!confirm_(tr("Delete Current Conditions Rule Check"),
                  tr("Sure you want to delete the rule '%1'?").arg(rules.at(row).rule_name))) {
        return;
    }
    rules.removeAt(row);
    state().setRules(rules);
    saveAndKick();
}

void CCSetupWindow::factoryDefaults() {
    if (!confirm_(tr("Revert To Factory Defaults"),
                  tr("Sure you want to restore the factory default rules?"))) {
        return;
    }
    // Written when the window is confirmed or closed; Cancel brings the file's back.
    state().setRules(NowcasterRuleLogic::createDefaultRules(*plugIn_.getAPIController()));
    kickBrowser();
}

void CCSetupWindow::editRule() {
    const int row = selectedRow();
    const NowcasterRules rules = state().getCurrentRules();
    if (row < 0 || row >= rules.size()) return;
    // Made at the first edit and reused afterwards; the window is its parent and deletes it.
    if (!sheet_) sheet_ = new RuleDetailsSheet(*plugIn_.getAPIController(), this);
    sheet_->setWindowFlag(Qt::Sheet);
    // The list is fetched again when the sheet reports back, since it may have changed meanwhile;
    // the captured row decides which rule is replaced, and the edit is dropped if that row is
    // gone. With ok false the rule still enters the list but is not written here, so a later save
    // would include it.
    sheet_->showDetails(rules.at(row), [this, row](const NowcasterRule& rule, bool ok) {
        NowcasterRules now = state().getCurrentRules();
        if (row >= now.size()) return;
        now[row] = rule;
        state().setRules(now);
        if (ok) {
            saveAndKick();
        } else {
            kickBrowser();
        }
    });
}

void CCSetupWindow::handle_OK() {
    state().saveRulesArray();
    close();
}

void CCSetupWindow::handle_Cancel() {
    // Must come before close(): closeEvent() saves whatever list the state holds, and without the
    // reload it would write the very edits being cancelled.
    state().initRulesArray();
    kickBrowser();
    close();
}

void CCSetupWindow::closeEvent(QCloseEvent* event) {
    // Runs for the title bar's close button as well as for OK and Cancel, so edits not yet
    // written, such as restored defaults, reach the file.
    state().saveRulesArray();
    QWidget::closeEvent(event);
}

void CCSetupWindow::setOverrideControlsEnabled(bool on) {
    hours_->setEnabled(on);
    overrideText_->setEnabled(on);
}

void CCSetupWindow::showExpiry(double expiry_s, int hours) {
    const QDateTime expiry =
        QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(expiry_s * 1000.0)));
    dateString_->setText(NowcasterSheetLogic::expiryLine(expiry.toLocalTime(), hours));
}

void CCSetupWindow::ManualOverrideCheckboxHit() {
    if (overrideBox_->isChecked()) {
        // Two hours from now, that is 7200 seconds added to the current time.
        const double expiry = state().now() + kDefaultOverrideHours * kSecondsPerHour;
        // The text goes in before the override is switched on, so the station thread cannot pick
        // up an outdated text in between.
        state().setOverrideString(overrideText_->text());
        state().setManualOverride(true, expiry);
        {
            // Without the block, a changed value would run hoursClickerAction(), which would set
            // the expiry a second time and log it.
            const QSignalBlocker block(hours_);
            hours_->setValue(kDefaultOverrideHours);
        }
        showExpiry(expiry, kDefaultOverrideHours);
        setOverrideControlsEnabled(true);
    } else {
        // Only the switch changes; the old expiry is passed back in because the setter replaces
        // both values.
        state().setManualOverride(false, state().getExpiry());
        setOverrideControlsEnabled(false);
    }
    resultString_->setText(plugIn_.getCC1());
}

void CCSetupWindow::hoursClickerAction() {
    const int hours = hours_->value();
    // Counted from the moment of the change, not from when the override began: choosing 5 an hour
    // after switching on gives five more hours, 18000 seconds from now.
    const double expiry = state().now() + hours * kSecondsPerHour;
    state().setExpiry(expiry);
    qInfo("%s",
          qPrintable(
              QStringLiteral("Conditions Expiry Time=%1")
                  .arg(QDateTime::fromSecsSinceEpoch(std::llround(expiry)).toString(Qt::ISODate))));
    showExpiry(expiry, hours);
}
