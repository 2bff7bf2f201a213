/*
 * Builds one panel window and links its controls to the owner's handlers. A signal passes the
 * panel itself to the matching handler, plus the tag for a scroll button, and the handler reads
 * the new value back through the accessors. An empty handler is skipped. The widgets are created
 * first and then arranged by layout, so both layouts hold the same controls and differ in where
 * the key sits. Values come back in through the setters; the settings are read here for location
 * names and written on closing.
 */
#include "gauges/graphs/control/windows/QNDControlPanel.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>

#include "gauges/graphs/control/windows/KeyViewWidget.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

// The symbol is shown as it stands, while the tip is only marked for translation here and
// translated by panelText when the button is made.
struct ButtonText {
    const char* text;
    const char* tip;
};
// Tags 1 to 6: older by one step, by two, oldest; newer by one, by two, newest.
constexpr ButtonText kButtons[6] = {
    {"\u2039", QT_TRANSLATE_NOOP("QNDControlPanel", "Back one step")},
    {"\u00ab", QT_TRANSLATE_NOOP("QNDControlPanel", "Back two steps")},
    {"\u21e4", QT_TRANSLATE_NOOP("QNDControlPanel", "Oldest")},
    {"\u203a", QT_TRANSLATE_NOOP("QNDControlPanel", "Forward one step")},
    {"\u00bb", QT_TRANSLATE_NOOP("QNDControlPanel", "Forward two steps")},
    {"\u21e5", QT_TRANSLATE_NOOP("QNDControlPanel", "Newest")},
};

// The context must equal the one given to QT_TRANSLATE_NOOP above, or the marked tips would not be
// found in a translation.
QString panelText(const char* text) {
    return QCoreApplication::translate("QNDControlPanel", text);
}

}  // namespace

QNDControlPanel::QNDControlPanel(Layout layout, KeyHost& keys, qnd::Defaults& defaults,
                                 Handlers handlers)
    : QWidget(nullptr, Qt::Window),
      layout_(layout),
      defaults_(defaults),
      handlers_(std::move(handlers)) {
    setWindowTitle(panelText("Graph Controls"));

    for (int tag = 1; tag <= 6; ++tag) {
        auto* b = new QPushButton(QString::fromUtf8(kButtons[tag - 1].text), this);
        b->setToolTip(panelText(kButtons[tag - 1].tip));
        b->setProperty("tag", tag);
        b->setAutoDefault(false);
        // The tag is captured by value because the loop variable is gone by the time a click
        // arrives.
        connect(b, &QPushButton::clicked, this, [this, tag] {
            if (handlers_.scroll) handlers_.scroll(this, tag);
        });
        scroll_[static_cast<std::size_t>(tag - 1)] = b;
    }

    scaleSlider_ = new QSlider(Qt::Horizontal, this);
    scaleSlider_->setRange(0, 4);
    scaleSlider_->setPageStep(1);
    scaleSlider_->setTickPosition(QSlider::TicksBelow);
    scaleSlider_->setTickInterval(1);
    scaleSlider_->setToolTip(panelText("Days shown: 50, 28, 14, 7 or 1"));
    // valueChanged also fires when code moves the slider to another stop, so setting it from the
    // program reaches the handler as well; setting the stop it already has does not.
    connect(scaleSlider_, &QSlider::valueChanged, this, [this] {
        if (handlers_.scale) handlers_.scale(this);
    });

    filterSlider_ = new QSlider(Qt::Horizontal, this);
    filterSlider_->setRange(0, kFilterSteps);
    filterSlider_->setToolTip(panelText("Smoothing"));
    connect(filterSlider_, &QSlider::valueChanged, this, [this] {
        if (handlers_.filter) handlers_.filter(this);
    });
    filterValue_ = new QLineEdit(this);
    filterValue_->setReadOnly(true);
    filterValue_->setMaximumWidth(60);

    for (int n = 1; n <= 3; ++n) {
        auto* box = new QCheckBox(defaults_.get(qnd::setting::Location(n)), this);
        // clicked comes from the user's click and not from setChecked, so ticking a box from code
        // does not report back.
        connect(box, &QCheckBox::clicked, this, [this] {
            if (handlers_.graphButton) handlers_.graphButton(this);
        });
        showGraph_[static_cast<std::size_t>(n - 1)] = box;
        auto* busy = new QProgressBar(this);
        // An empty range makes the bar a moving busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setMaximumSize(40, 10);
        QSizePolicy keep = busy->sizePolicy();
        // Keeps the bar's place in the grid while it is hidden, so the panel does not shift when a
        // lookup starts or ends.
        keep.setRetainSizeWhenHidden(true);
        busy->setSizePolicy(keep);
        busy->hide();  // an idle indicator costs nothing while hidden
        lookup_[static_cast<std::size_t>(n - 1)] = busy;
    }

    dateField_ = new QLineEdit(this);
    dateField_->setPlaceholderText(panelText("5 Mar 2024 14:30, today, yesterday 9:00 ..."));
    // Reported on Return only, so a half-typed date is not read.
    connect(dateField_, &QLineEdit::returnPressed, this, [this] {
        if (handlers_.date) handlers_.date(this);
    });
    title_ = new QLabel(panelText("Current Conditions"), this);
    QFont big = title_->font();
    big.setBold(true);
    title_->setFont(big);
    status_ = new QLabel(this);
    status_->setWordWrap(true);
    key_ = new KeyViewWidget(keys, defaults_, this);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : scroll_) buttons->addWidget(b);
    auto* scaleRow = new QHBoxLayout;
    scaleRow->addWidget(new QLabel(panelText("Days"), this));
    scaleRow->addWidget(scaleSlider_);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(panelText("Smoothing"), this));
    filterRow->addWidget(filterSlider_);
    filterRow->addWidget(filterValue_);
    auto* boxes = new QGridLayout;
    for (int n = 0; n < 3; ++n) {
        boxes->addWidget(showGraph_[static_cast<std::size_t>(n)], n, 0);
        boxes->addWidget(lookup_[static_cast<std::size_t>(n)], n, 1);
    }

    auto* controls = new QVBoxLayout;
    controls->addWidget(title_);
    controls->addLayout(buttons);
    controls->addWidget(dateField_);
    controls->addLayout(scaleRow);
    controls->addLayout(filterRow);
    controls->addLayout(boxes);
    controls->addWidget(status_);
    // Takes up the spare height, which keeps the controls together at the top.
    controls->addStretch();

    if (layout_ == Layout::Horizontal) {
        // The key wide enough to put the locations side by side.
        key_->setMinimumSize(600, 120);
        auto* row = new QHBoxLayout(this);
        row->addLayout(controls);
        row->addWidget(key_, 1);
    } else {
        // Narrower than 300 points: the key stacks the locations.
        key_->setMinimumSize(260, 360);
        // Holds the key in its stacked form even when the user widens the window.
        key_->setMaximumWidth(299);
        auto* column = new QVBoxLayout(this);
        column->addLayout(controls);
        column->addWidget(key_, 1);
    }
}

QNDControlPanel::~QNDControlPanel() = default;

QString QNDControlPanel::frameKey() const {
    return layout_ == Layout::Horizontal ? qnd::setting::hControllerWin.name()
                                         : qnd::setting::vControllerWin.name();
}

// The cast makes this a float division: position 250 of 1000 gives 0.25, where integers would give
// 0.
float QNDControlPanel::filterValue() const {
    return static_cast<float>(filterSlider_->value()) / kFilterSteps;
}

// Rounds to the nearest step, so 0.1234 becomes position 123 and reads back as 0.123. The slider
// clamps what lies outside its range: 1.2 asks for 1200 and gets 1000.
void QNDControlPanel::setFilterValue(float value) {
    filterSlider_->setValue(qRound(value * kFilterSteps));
}

void QNDControlPanel::changeFwdButtonsStatus(bool enabled) {
    for (int tag = 4; tag <= 6; ++tag) scrollButton(tag)->setEnabled(enabled);
}

void QNDControlPanel::changeBackButtonsStatus(bool enabled) {
    for (int tag = 1; tag <= 3; ++tag) scrollButton(tag)->setEnabled(enabled);
}

// Boxes count from 1 like the location settings, their array from 0. A box whose name is unchanged
// is left alone.
void QNDControlPanel::refreshLocationNames() {
    for (int n = 1; n <= 3; ++n) {
        QCheckBox* box = showGraph_[static_cast<std::size_t>(n - 1)];
        const QString name = defaults_.get(qnd::setting::Location(n));
        if (box->text() != name) box->setText(name);
    }
}

// Locations count from 0 here, unlike the check boxes and button tags; an index outside 0 to 2 is
// ignored.
void QNDControlPanel::setLookupBusy(int location, bool busy) {
    if (location < 0 || location > 2) return;
    lookup_[static_cast<std::size_t>(location)]->setVisible(busy);
}

QPushButton* QNDControlPanel::scrollButton(int tag) const {
    if (tag < 1 || tag > 6) return nullptr;
    return scroll_[static_cast<std::size_t>(tag - 1)];
}

// Runs for a close event, not for hide(), so a panel that is merely hidden leaves the setting as
// it was. The setting is written before the handler is called, so the handler already finds it
// false.
void QNDControlPanel::closeEvent(QCloseEvent* event) {
    // Closed by the user: not reopened at the next start.
    defaults_.set(qnd::setting::controllerWinOpen, false);
    if (handlers_.closed) handlers_.closed(this);
    event->accept();
}
