#pragma once
// The controller's side of the graph control panels: the one scroll position all
// built-in graphs and keys share, the panels' scroll, scale, smoothing, location
// and date actions, and the date and title the panels show for the position.
//
// The panels store their settings before they report, so an action here only moves
// the position and asks for the redraws: the graph windows alone after a scroll or
// a typed date, everything after a change of scale, smoothing or locations.
//
// Thread-safety: main thread, except scrollIndex(), which any thread may read.

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

#include "gauges/graphs/control/ControlPanelActions.h"
#include "gauges/graphs/control/GraphControl.h"
#include "gauges/graphs/control/GraphControlHost.h"

class GraphPanelsView;

namespace qnd {
class Defaults;
}

class GraphScrolling final : public GraphControlHost, public ControlPanelActions {
public:
    struct Collaborators {
        std::function<bool(int location)> isLocationInUse;
        /// The sample index of a location's oldest stored minute; 0 without a store.
        std::function<int(int location)> oldestIndex;
        /// The time of a location's newest stored sample; 0 without one.
        std::function<double(int location)> dateOfLastSample;
        /// The time of the minute a sample index designates on a location's store.
        std::function<double(int location, int index)> dateFromIndex;
        /// The sample index of a date on the station location's store; none without it.
        std::function<std::optional<int>(double date_s)> indexFromDate;
        /// The fifteen graph windows draw afresh at the new position.
        std::function<void()> redrawGraphs;
        /// Every display draws afresh (the controller's force_redraw with NO).
        std::function<void()> redrawAll;
    };

    GraphScrolling(Collaborators with, qnd::Defaults& defaults);

    /// The panels, once made; null leaves them out.
    void setPanels(GraphPanelsView* panels) { panels_ = panels; }
    GraphControl& control() { return control_; }
    /// Minutes before the newest stored minute that the graphs end at.
    unsigned scrollIndex() const { return shownIndex_.load(); }

    // What the scroll control asks.
    int getOldestindex() override;
    double get_date_of_last_sample(int location) override;
    double dateFromIndex(int location, int index) override;
    void changeFwdButtonsStatus(bool enabled) override;
    void changeBackButtonsStatus(bool enabled) override;
    void updateDateOfLastSample() override;

    // What the panels report.
    void scrollAction(int tag) override;
    void scaleChanged(bool redraw) override;
    void filterChanged() override;
    void graphsShownChanged() override;
    void viewDate(double date_s) override;

    /// The text of the scrolled date: "d MMM y HH:mm" with 24-hour times, else
    /// "d MMM y h:mm a"; empty when no location in use has a sample.
    QString scrolledDateText() const;

private:
    void positionChanged();

    Collaborators with_;
    qnd::Defaults& defaults_;
    GraphControl control_;
    GraphPanelsView* panels_ = nullptr;
    std::atomic<unsigned> shownIndex_{0};
};
