/*
 * Turns typed readings into a CurrentAlertData and either evaluates the held rule against them or
 * passes both to the sender. Each button press runs the update request first, which can replace
 * the held rule through testRule(), then reads the boxes, then acts on the rule now held. Until a
 * rule has been handed over, a press only rewrites the number boxes. The host supplies the unit
 * texts and receives the trace lines of the evaluation.
 */
#include "alerts/windows/RuleTesterWindow.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "alerts/AlertServices.h"
#include "alerts/rules/RuleEditorModel.h"
#include "alerts/rules/RuleEvaluation.h"
#include "alerts/windows/RuleTestSender.h"

namespace {

QString uiText(const char* text) {
    return QCoreApplication::translate("TestRuleController", text);
}

// The quantity whose unit each row shows.
constexpr DataTypeCode kRowUnit[RuleTesterWindow::kRows] = {
    DataType::Temperature, DataType::Dewpoint,    DataType::WindSpeed,
    DataType::Pressure,    DataType::Temperature, DataType::Temperature};

// Only marked for translation here; the lookup happens in uiText() when the window is built, under
// the same context name. The order must follow the Row enum, as must kRowUnit, because both are
// indexed by row.
const char* const kRowName[RuleTesterWindow::kRows] = {
    QT_TRANSLATE_NOOP("TestRuleController", "Temperature:"),
    QT_TRANSLATE_NOOP("TestRuleController", "Dew point:"),
    QT_TRANSLATE_NOOP("TestRuleController", "Wind speed:"),
    QT_TRANSLATE_NOOP("TestRuleController", "Pressure:"),
    QT_TRANSLATE_NOOP("TestRuleController", "Inside temperature:"),
    QT_TRANSLATE_NOOP("TestRuleController", "Heat index:")};

// Returns the number parsed from the original text, so any rounding in testerNumberText() can
// reach the value only on the next press, when the rewritten text is read.
float readAndRewrite(QLineEdit* box) {
    const float value = readTesterNumber(box->text());
    box->setText(testerNumberText(value));
    return value;
}

}  // namespace

RuleTesterWindow::RuleTesterWindow(AlertHost& host, RuleTestSender* sender, QWidget* parent)
    : QWidget(parent, Qt::Window), host_(host), sender_(sender) {
    setObjectName(QStringLiteral("TestRuleWindow"));
    setWindowTitle(uiText("Test Custom Alert"));

    auto* layout = new QVBoxLayout(this);
    auto* conditionsRow = new QHBoxLayout;
    conditionsRow->addWidget(new QLabel(uiText("Current conditions:"), this));
    conditions_ = new QLineEdit(this);
    conditionsRow->addWidget(conditions_, 1);
    layout->addLayout(conditionsRow);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(uiText("Current value"), this), 0, 1);
    grid->addWidget(new QLabel(uiText("Change in the last hour"), this), 0, 3);
    // Grid row 0 holds the headings, so each quantity sits one row lower: Pressure is row 3 and
    // lands in grid row 4. The unit labels stay blank until setUnits() runs.
    for (int row = 0; row < kRows; ++row) {
        grid->addWidget(new QLabel(uiText(kRowName[row]), this), row + 1, 0);
        current_[row] = new QLineEdit(QStringLiteral("0"), this);
        units_[row] = new QLabel(this);
        change_[row] = new QLineEdit(QStringLiteral("0"), this);
        changeUnits_[row] = new QLabel(this);
        grid->addWidget(current_[row], row + 1, 1);
        grid->addWidget(units_[row], row + 1, 2);
        grid->addWidget(change_[row], row + 1, 3);
        grid->addWidget(changeUnits_[row], row + 1, 4);
    }
    layout->addLayout(grid);

    result_ = new QLabel(this);
    layout->addWidget(result_);

    auto* buttons = new QHBoxLayout;
    sendButton_ = new QPushButton(uiText("Send Test E-mail and SMS"), this);
    sendButton_->setEnabled(sender_ != nullptr);
    testButton_ = new QPushButton(uiText("Test"), this);
    testButton_->setDefault(true);
    buttons->addWidget(sendButton_);
    buttons->addStretch(1);
    buttons->addWidget(testButton_);
    layout->addLayout(buttons);

    connect(testButton_, &QPushButton::clicked, this, [this] { testButton(); });
    connect(sendButton_, &QPushButton::clicked, this, [this] { testEmail(); });
}

RuleTesterWindow::~RuleTesterWindow() = default;

void RuleTesterWindow::setUpdateRequest(std::function<void()> request) {
    updateRequest_ = std::move(request);
}

// Keeps a copy, so later edits reach the tester only through another call. As the hand-over before
// a test can come through here too, the title and units are then refreshed as well.
void RuleTesterWindow::testRule(const RuleDictionary& rule) {
    ruleUnderTest_ = rule;
    show();
    setWindowTitle(uiText("Test Custom Alert '%1'").arg(rule.ruleName));
    setUnits();
}

void RuleTesterWindow::testButton() {
    // Must precede the use of ruleUnderTest_, since the request may replace it during this call.
    handOver();
    const CurrentAlertData data = readBoxes();
    if (!ruleUnderTest_) return;
    result_->setText(testResultText(testRuleWithDict(
        *ruleUnderTest_, data, [this](const QString& line) { host_.consoleTrace(line); })));
}

void RuleTesterWindow::testEmail() {
    handOver();
    const CurrentAlertData data = readBoxes();
    // The disabled button does not cover direct calls to this public method, so the sender is
    // checked again.
    if (!ruleUnderTest_ || !sender_) return;
    sender_->sendTest(*ruleUnderTest_, data);
}

// Changes labels only: a 20 already typed stays 20 when the unit text changes.
void RuleTesterWindow::setUnits() {
    for (int row = 0; row < kRows; ++row) {
        units_[row]->setText(host_.getUnitsString(kRowUnit[row]));
        changeUnits_[row]->setText(host_.getUnitsDeltaString(kRowUnit[row]));
    }
}

CurrentAlertData RuleTesterWindow::readBoxes() {
    CurrentAlertData data;
    data.currentConditionsStr = conditions_->text();
    data.currentTemperature = readAndRewrite(current_[Temperature]);
    data.currentDewpoint = readAndRewrite(current_[Dewpoint]);
    data.currentWindspeed = readAndRewrite(current_[WindSpeed]);
    data.currentPressure = readAndRewrite(current_[Pressure]);
    data.currentInternalTemperature = readAndRewrite(current_[InsideTemperature]);
    data.currentHeatIndex = readAndRewrite(current_[HeatIndex]);
    data.deltaTemperature = readAndRewrite(change_[Temperature]);
    data.deltaDewpoint = readAndRewrite(change_[Dewpoint]);
    data.deltaWindspeed = readAndRewrite(change_[WindSpeed]);
    data.deltaPressure = readAndRewrite(change_[Pressure]);
    data.deltaInternalTemperature = readAndRewrite(change_[InsideTemperature]);
    data.deltaHeatIndex = readAndRewrite(change_[HeatIndex]);
    data.currentWinddirection = 0.0f;
    return data;
}

void RuleTesterWindow::handOver() {
    // Calling an empty std::function would throw; with no request set, the rule already held is
    // used.
    if (updateRequest_) updateRequest_();
}
