/*
 * Holds the scroll position in one control and passes its changes on to the graphs and the panels.
 * A panel action moves the control first, then positionChanged() publishes the index and asks for
 * the graph redraw. The control calls back here for the sample dates and ranges it needs, and to
 * update the buttons and the date.
 */
#include "core/controller/GraphScrolling.h"

#include <algorithm>

#include "core/controller/ControllerWindows.h"
#include "platform/DateFormat.h"
#include "platform/Defaults.h"
#include "platform/SettingsCatalogue.h"

GraphScrolling::GraphScrolling(Collaborators with, qnd::Defaults& defaults)
    : with_(std::move(with)), defaults_(defaults), control_(*this, defaults) {}

int GraphScrolling::getOldestindex() {
    // The furthest reach among the locations in use counts: oldest indexes of 500 and 1200 give
    // 1200. With no location in use it stays 0.
    int oldest = 0;
    for (int location = 0; location < 3; ++location) {
        if (with_.isLocationInUse(location)) oldest = std::max(oldest, with_.oldestIndex(location));
    }
    return oldest;
}

double GraphScrolling::get_date_of_last_sample(int location) {
    return with_.dateOfLastSample(location);
}

double GraphScrolling::dateFromIndex(int location, int index) {
    return with_.dateFromIndex(location, index);
}

void GraphScrolling::changeFwdButtonsStatus(bool enabled) {
    if (panels_) panels_->changeFwdButtonsStatus(enabled);
}

void GraphScrolling::changeBackButtonsStatus(bool enabled) {
    if (panels_) panels_->changeBackButtonsStatus(enabled);
}

QString GraphScrolling::scrolledDateText() const {
    const std::optional<double> date = control_.getScrolledDateFromSampleDate();
    if (!date) return {};
    const bool hours24 = defaults_.get(qnd::setting::timeUnitsMenu) == 1;
    return qnd::formatDate(
        *date, hours24 ? QStringLiteral("d MMM y HH:mm") : QStringLiteral("d MMM y h:mm a"));
}

void GraphScrolling::updateDateOfLastSample() {
    if (panels_) panels_->showScrolledDate(scrolledDateText(), control_.getScrollIndex() != 0);
}

void GraphScrolling::positionChanged() {
    // Stored before the redraw, so that graphs reading scrollIndex() while they draw get the new
    // position.
    shownIndex_.store(control_.getScrollIndex());
    if (with_.redrawGraphs) with_.redrawGraphs();
}

void GraphScrolling::scrollAction(int tag) {
    control_.do_scroll(tag);
    positionChanged();
    if (panels_) panels_->forceKeyRedraw();
}

void GraphScrolling::scaleChanged(bool redraw) {
    // The display length follows the scale even when no redraw is asked for.
    control_.set_display_length();
    if (redraw && with_.redrawAll) with_.redrawAll();
}

void GraphScrolling::filterChanged() {
    if (with_.redrawAll) with_.redrawAll();
}

void GraphScrolling::graphsShownChanged() {
    if (with_.redrawAll) with_.redrawAll();
}

void GraphScrolling::viewDate(double date_s) {
    // The position is counted on the station's location, whose minutes every
    // location's store lays out alike.
    const std::optional<int> index = with_.indexFromDate(date_s);
    // Without an index the position stays where it was and nothing is redrawn.
    if (!index) return;
    control_.setScrollIndex(*index);
    positionChanged();
}
