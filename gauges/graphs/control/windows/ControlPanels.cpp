/*
 * Keeps up to two control panels showing the same settings and passes their controls on to the
 * program. A panel is made on first demand, so the loops over both skip one that does not exist
 * yet. A user's change goes from the control to the other panel, then into the settings, and last
 * to the actions, which can then read the stored value. In the other direction, showing a panel
 * writes the stored settings into the controls. Switching layouts cross-fades two visible panels,
 * driven by a timer that exists only during the fade.
 */
#include "gauges/graphs/control/windows/ControlPanels.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QSignalBlocker>
#include <QSlider>
#include <algorithm>

#include "gauges/graphs/control/DateEntry.h"
#include "gauges/graphs/control/windows/KeyViewWidget.h"
#include "platform/Clock.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

namespace {

// Looks the text up in the panel's own translation context; a text without a translation comes
// back unchanged.
QString panelText(const char* text) {
    return QCoreApplication::translate("QNDControlPanel", text);
}

}  // namespace

ControlPanels::ControlPanels(ControlPanelActions& actions, KeyHost& keys, qnd::Defaults& defaults,
                             qnd::Clock& clock, std::function<void(QNDControlPanel&)> made)
    : actions_(actions), keys_(keys), defaults_(defaults), clock_(clock), made_(std::move(made)) {}

ControlPanels::~ControlPanels() {
    // The timer's callback holds this object, so it must not fire once the object is gone.
    if (fadeTimer_) fadeTimer_->cancel();
}

// The handlers capture this object, so a panel must not call them after it is gone. made_ runs
// before h_ or v_ holds the panel: it has to work on its argument, since horizontal() or
// vertical() would still find none and start another.
QNDControlPanel* ControlPanels::make(QNDControlPanel::Layout layout) {
    QNDControlPanel::Handlers handlers;
    handlers.scroll = [this](QNDControlPanel*, int tag) { actions_.scrollAction(tag); };
    handlers.scale = [this](QNDControlPanel* p) { scaleSliderIn(p); };
    handlers.filter = [this](QNDControlPanel* p) { externalFilterAction(p); };
    handlers.graphButton = [this](QNDControlPanel* p) { externalGraphButtonAction(p); };
    handlers.date = [this](QNDControlPanel* p) { dateAction(p); };
    auto* panel = new QNDControlPanel(layout, keys_, defaults_, std::move(handlers));
    if (made_) made_(*panel);
    return panel;
}

QNDControlPanel* ControlPanels::horizontal() {
    if (!h_) h_.reset(make(QNDControlPanel::Layout::Horizontal));
    return h_.get();
}

QNDControlPanel* ControlPanels::vertical() {
    if (!v_) v_.reset(make(QNDControlPanel::Layout::Vertical));
    return v_.get();
}

// Null for a layout not made yet; unlike horizontal() and vertical(), asking does not make it.
QNDControlPanel* ControlPanels::existing(QNDControlPanel::Layout layout) const {
    return layout == QNDControlPanel::Layout::Horizontal ? h_.get() : v_.get();
}

QNDControlPanel* ControlPanels::other(QNDControlPanel* panel) const {
    if (panel == h_.get()) return v_.get();
    if (panel == v_.get()) return h_.get();
    return nullptr;
}

// Stops run from the longest period at 0 to one day at 4. A Scale without a stop of its own, such
// as 10, shows at 0, the stop that scaleForStop() reads as 50.
int ControlPanels::stopForScale(int scale) {
    switch (scale) {
        case 1:
            return 4;
        case 7:
            return 3;
        case 14:
            return 2;
        case 28:
            return 1;
        default:
            return 0;
    }
}

int ControlPanels::scaleForStop(int stop) {
    switch (stop) {
        case 0:
            return 50;
        case 1:
            return 28;
        case 2:
            return 14;
        case 3:
            return 7;
        default:
            return 1;
    }
}

// ---- the controls' actions ----

void ControlPanels::scaleSliderIn(QNDControlPanel* panel) {
    const int stop = panel->scaleSliderOut()->value();
    if (QNDControlPanel* o = other(panel)) {
        // Without the blocker the other slider's change could come back as a second user action,
        // storing and redrawing again.
        const QSignalBlocker quiet(o->scaleSliderOut());
        o->scaleSliderOut()->setValue(stop);
    }
    defaults_.set(qnd::setting::Scale, scaleForStop(stop));
    actions_.scaleChanged(true);
}

void ControlPanels::showFilterValue(float value) {
    // Shown at ten times the stored value, in the user's number format with up to four significant
    // digits: 0.25 reads as 2.5.
    const QString text = QLocale().toString(static_cast<double>(value) * 10.0, 'g', 4);
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (p) p->filterValueOutlet()->setText(text);
    }
}

void ControlPanels::externalFilterAction(QNDControlPanel* panel) {
    const float value = panel->filterValue();
    if (QNDControlPanel* o = other(panel)) {
        const QSignalBlocker quiet(o->filterOutlet());
        o->setFilterValue(value);
    }
    showFilterValue(value);
    defaults_.set(qnd::setting::filter1, value);
    actions_.filterChanged();
}

void ControlPanels::externalGraphButtonAction(QNDControlPanel* panel) {
    QNDControlPanel* o = other(panel);
    // Whichever box was pressed, all three are copied and stored before the single call that
    // redraws.
    for (int n = 1; n <= 3; ++n) {
        const bool on = panel->showGraph(n)->isChecked();
        if (o) o->showGraph(n)->setChecked(on);
        defaults_.set(qnd::setting::showGraph(n), on);
    }
    actions_.graphsShownChanged();
}

void ControlPanels::dateAction(QNDControlPanel* panel) {
    viewDate(panel->dateStringOutlet()->text());
}

bool ControlPanels::viewDate(const QString& text) {
    // Both fields take the text before it is read, so a date handed over from elsewhere shows too,
    // and an unreadable one stays beside its message.
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (p) p->dateStringOutlet()->setText(text);
    }
    const qnd::Result<double> date = dateentry::parse(text, clock_.now());
    if (!date.ok()) {
        qWarning().noquote() << "Graph control:" << date.status.message();
        setStatusText(date.status.message());
        return false;
    }
    actions_.viewDate(date.value);
    forceKeyRedraw();
    // GraphControl sets the buttons only in do_scroll(), so a jump to a date enables the newer
    // ones here.
    changeFwdButtonsStatus(true);
    return true;
}

// ---- set from the settings ----

void ControlPanels::setUpGraphButtons() {
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (!p) continue;
        for (int n = 1; n <= 3; ++n) {
            p->showGraph(n)->setChecked(defaults_.get(qnd::setting::showGraph(n)));
        }
    }
}

void ControlPanels::set_graph_scale() {
    const int stop = stopForScale(defaults_.get(qnd::setting::Scale));
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (!p) continue;
        // Blocked because a Scale of 10 puts the slider at stop 0, and its signal could make
        // scaleSliderIn() store 50 over the 10.
        const QSignalBlocker quiet(p->scaleSliderOut());
        p->scaleSliderOut()->setValue(stop);
    }
    actions_.scaleChanged(false);
}

void ControlPanels::setUpFilterSlider() {
    // Only the slider gets the clamped value; the text shows the stored one. A filter1 of 1.5 puts
    // the slider at 1 and reads 15.
    const float value = std::clamp(defaults_.get(qnd::setting::filter1), 0.0f, 1.0f);
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (!p) continue;
        const QSignalBlocker quiet(p->filterOutlet());
        p->setFilterValue(value);
    }
    showFilterValue(defaults_.get(qnd::setting::filter1));
}

// ---- shown by the program ----

void ControlPanels::changeFwdButtonsStatus(bool enabled) {
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (p) p->changeFwdButtonsStatus(enabled);
    }
}

void ControlPanels::changeBackButtonsStatus(bool enabled) {
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (p) p->changeBackButtonsStatus(enabled);
    }
}

void ControlPanels::showScrolledDate(const QString& dateText, bool historical) {
    const QString title =
        historical ? panelText("Historical Conditions") : panelText("Current Conditions");
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (!p) continue;
        p->dateStringOutlet()->setText(dateText);
        p->currHistText()->setText(title);
    }
}

void ControlPanels::setStatusText(const QString& text) {
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (p) p->buildText()->setText(text);
    }
}

void ControlPanels::setLookupBusy(int location, bool busy) {
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (p) p->setLookupBusy(location, busy);
    }
}

void ControlPanels::forceKeyRedraw() {
    // The key is redrawn after a location changed: a renamed one shows its new name
    // on the panels' boxes as well.
    for (QNDControlPanel* p : {h_.get(), v_.get()}) {
        if (!p) continue;
        p->refreshLocationNames();
        p->myKeyView()->force_redraw();
    }
}

KeyViewWidget* ControlPanels::getKeyView() {
    // An existing vertical panel comes first, even when the horizontal one is on screen; with
    // neither made, the vertical one is made for its key.
    if (v_) return v_->myKeyView();
    if (h_) return h_->myKeyView();
    return vertical()->myKeyView();
}

// ---- showing, hiding and switching ----

void ControlPanels::showPanel(QNDControlPanel* panel) {
    panel->show();
    defaults_.set(qnd::setting::controllerWinOpen, true);
    // Fills the controls of a panel just made, or left hidden while settings changed. The scale is
    // passed on without a redraw, as opening a panel changes no graph.
    setUpGraphButtons();
    set_graph_scale();
    setUpFilterSlider();
    actions_.updateDateOfLastSample();
    panel->raise();
    panel->activateWindow();
}

void ControlPanels::showHControlPanel() {
    showPanel(horizontal());
}
void ControlPanels::showVControlPanel() {
    showPanel(vertical());
}
void ControlPanels::hideHControlPanel() {
    if (h_) h_->hide();
}
void ControlPanels::hideVControlPanel() {
    if (v_) v_->hide();
}

void ControlPanels::showVController() {
    switchTo(QNDControlPanel::Layout::Vertical);
}
void ControlPanels::showHController() {
    switchTo(QNDControlPanel::Layout::Horizontal);
}

void ControlPanels::switchTo(QNDControlPanel::Layout layout) {
    const bool toVertical = layout == QNDControlPanel::Layout::Vertical;
    QNDControlPanel* shown = existing(layout);
    // A request for the panel already fading in does not return here: it goes on and ends the fade
    // at once.
    if (defaults_.get(qnd::setting::VControlPanel) == toVertical && shown && shown->isVisible() &&
        !isFading()) {
        return;
    }
    // Has to come before the new panel is shown: the old fade's outgoing panel may be the one
    // wanted now, and finishing hides it.
    finishFade();
    defaults_.set(qnd::setting::VControlPanel, toVertical);
    QNDControlPanel* in = toVertical ? vertical() : horizontal();
    QNDControlPanel* out = other(in);
    // Made transparent before it is shown, so that it does not flash up at full strength ahead of
    // the fade.
    in->setWindowOpacity(0.0);
    showPanel(in);
    // With nothing on screen to fade from, the panel appears at once.
    if (!out || !out->isVisible()) {
        in->setWindowOpacity(1.0);
        if (out) out->hide();
        return;
    }
    fadeIn_ = in;
    fadeOut_ = out;
    fadeStart_s_ = clock_.now();
    fadeTimer_ = clock_.startTimer(kFadeStep_s, kFadeStep_s, [this] { fadeStep(); });
}

void ControlPanels::fadeStep() {
    // After the fade has ended both panel pointers are null, so a late step must stop here.
    if (!fadeTimer_) return;
    // The share of the fade is taken from the clock, so a late step catches up.
    const double share = (clock_.now() - fadeStart_s_) / kFade_s;
    // Written as a negation so that a share that is not a number ends the fade too.
    if (!(share < 1.0)) {
        finishFade();
        return;
    }
    // A share of 0.25 gives opacities of 0.25 and 0.75. A clock set back makes the share negative,
    // which is held at 0.
    fadeIn_->setWindowOpacity(std::max(share, 0.0));
    fadeOut_->setWindowOpacity(1.0 - std::max(share, 0.0));
}

void ControlPanels::finishFade() {
    // Callable at any time: without a fade it does nothing, during one it jumps to the end state.
    if (!fadeTimer_) return;
    fadeTimer_->cancel();
    fadeTimer_.reset();
    fadeIn_->setWindowOpacity(1.0);
    fadeOut_->hide();
    // Shown again later without a fade (the Window menu), it must not stay see-through.
    fadeOut_->setWindowOpacity(1.0);
    fadeIn_ = fadeOut_ = nullptr;
}
